#pragma once
// ripples's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace ripples {

inline constexpr programs::Recipe kRecipe{
    .name = "ripples",
    .usage_line = "RIPPLES FileName.PCX",
    .input = programs::Input::pcx,
    .failure_line = "Not enough memory",
    .description = "rings rippling outward from the centre of a picture",
    .ending = programs::Ending::escape,
};

}  // namespace ripples
