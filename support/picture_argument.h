#pragma once
// The first step of every program that shows a picture: with no argument it
// writes its usage line and the program ends; otherwise the first argument
// names the picture (further arguments are ignored).

#include <string>
#include <string_view>
#include <vector>

#include "support/memblock.h"
#include "support/run.h"
#include "support/types.h"

namespace support {

// load_pcx, or another loader of that form: the picture block (nil when it
// cannot load) and its colours in palette.
using PictureLoader = BlockAddress (*)(Run& run, const std::string& name, Palette& palette);

// The usage check alone: false after writing usage_line (and a line end)
// when args is empty, true otherwise. For programs that take memory before
// they load the picture.
bool usage_check(Run& run, const std::vector<std::string>& args, std::string_view usage_line);

// The usage check, then picture := load(run, args[0], palette) and true.
bool load_picture_argument(Run& run, const std::vector<std::string>& args,
                           std::string_view usage_line, PictureLoader load, BlockAddress& picture,
                           Palette& palette);

}  // namespace support
