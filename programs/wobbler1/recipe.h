#pragma once
// wobbler1's facts, declared once: the program table, capture, the web page and
// the README take them from here.

#include "programs/recipe.h"

namespace wobbler1 {

inline constexpr programs::Recipe kRecipe{
    .name = "wobbler1",
    .usage_line = "WOBBLER1 FileName.PCX",
    .input = programs::Input::pcx,
    .failure_line = "Not enough memory",
    .description = "a picture squeezed between four moving sine margins",
    .ending = programs::Ending::escape,
};

}  // namespace wobbler1
