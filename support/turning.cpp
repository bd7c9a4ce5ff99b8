/*
 * Brackets a turning program: what take_screen_buffer leaves held on success, hand_back_screen
 * frees.
 */
#include "support/turning.h"

#include <ostream>

#include "support/screen.h"

namespace support {

bool take_screen_buffer(Run& run, std::string_view failure_line, Segment& screen_buffer, BlockAddress& picture) {
  screen_buffer = alloc_segment(run, kTurningBufferBytes);
  if (screen_buffer != 0 && !picture.is_nil()) return true;
  run.machine.console() << failure_line << "\n";
  // Either one may be the missing one; both go to their free calls without a test.
  free_segment(run, screen_buffer);
  free_block(run, picture);
  return false;
}

void hand_back_screen(Run& run, BlockAddress& picture, Segment& screen_buffer) {
  text_mode(run);
  free_block(run, picture);
  free_segment(run, screen_buffer);
}

}  // namespace support
