#pragma once
// gyrate4's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace gyrate4 {

inline constexpr programs::Recipe kRecipe{
    .name = "gyrate4",
    .usage_line = "GYRATE4 ImageName.TGA",
    .input = programs::Input::tga,
    .failure_line = "Allocation error.",
    .description = "a 256×256 TGA texture in 8.8 fixed point, driven by a fast timer tick",
    .ending = programs::Ending::two_phases,
};

}  // namespace gyrate4
