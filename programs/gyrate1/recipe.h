#pragma once
// gyrate1's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace gyrate1 {

inline constexpr programs::Recipe kRecipe{
    .name = "gyrate1",
    .usage_line = "GYRATE ImageName.PCX",
    .input = programs::Input::pcx,
    .failure_line = "Allocation error.",
    .description = "a PCX picture turning over a tiled screen, in floating point",
    .ending = programs::Ending::any_key,
};

}  // namespace gyrate1
