/*
 * Checks the arguments before loading, so with none the loader is not called and picture and
 * palette stay as they were.
 */
#include "support/picture_argument.h"

#include <ostream>

#include "support/run_context.h"

namespace support {

bool usage_check(const std::vector<std::string>& args, std::string_view usage_line) {
  if (!args.empty()) return true;
  running_machine().console() << usage_line << "\n";
  return false;
}

bool load_picture_argument(const std::vector<std::string>& args, std::string_view usage_line,
                           PictureLoader load, BlockAddress& picture, Palette& palette) {
  if (!usage_check(args, usage_line)) return false;
  picture = load(args[0], palette);
  // True even when the loader returned nil, so the caller has to test picture.
  return true;
}

}  // namespace support
