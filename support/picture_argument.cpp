/*
 * Lets a loader run only once args is known to hold something, so args[0] can be read.
 */
#include "support/picture_argument.h"

#include <ostream>

namespace support {

bool usage_check(Run& run, const std::vector<std::string>& args, std::string_view usage_line) {
  if (!args.empty()) return true;
  run.machine.console() << usage_line << "\n";
  return false;
}

bool load_picture_argument(Run& run, const std::vector<std::string>& args,
                           std::string_view usage_line, PictureLoader load, BlockAddress& picture,
                           Palette& palette) {
  if (!usage_check(run, args, usage_line)) return false;
  // A nil picture still gives true, so the caller has to test the block itself.
  picture = load(run, args[0], palette);
  return true;
}

}  // namespace support
