#pragma once
// gyrate3's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace gyrate3 {

inline constexpr programs::Recipe kRecipe{
    .name = "gyrate3",
    .usage_line = "GYRATE ImageName.PCX",
    .input = programs::Input::pcx,
    .failure_line = "Allocation error.",
    .description = "a PCX picture turning and zooming in two phases, the steps fixed per frame",
    .ending = programs::Ending::two_phases,
};

}  // namespace gyrate3
