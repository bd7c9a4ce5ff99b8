#pragma once
// plasma's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace plasma {

inline constexpr programs::Recipe kRecipe{
    .name = "plasma",
    .usage_line = "",  // it takes no argument, so it has no usage line
    .input = programs::Input::plasma_data,
    .failure_line = "Cannot load file PLASMA.DAT. Generate it first with BREW progs.",
    .description = "a palette-cycling plasma played from plasma.dat",
    .ending = programs::Ending::any_key,
};

}  // namespace plasma
