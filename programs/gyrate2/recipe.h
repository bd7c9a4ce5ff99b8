#pragma once
// gyrate2's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace gyrate2 {

inline constexpr programs::Recipe kRecipe{
    .name = "gyrate2",
    .usage_line = "GYRATE ImageName.PCX",
    .input = programs::Input::pcx,
    .failure_line = "Allocation error.",
    .description = "gyrate1's turning tiled picture in 16.16 fixed point",
    .ending = programs::Ending::any_key,
};

}  // namespace gyrate2
