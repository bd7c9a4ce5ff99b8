/*
 * Pairs the turning programs' screen buffer with the picture loaded before it, at start-up and at
 * the end.
 */
#include "support/turning.h"

#include <ostream>

#include "support/run_context.h"
#include "support/screen.h"

namespace support {

bool take_screen_buffer(Segment& screen_buffer, BlockAddress& picture) {
  screen_buffer = alloc_segment(kTurningBufferBytes);
  if (screen_buffer != 0 && !picture.is_nil()) return true;
  running_machine().console() << "Allocation error.\n";
  // Either one may be missing here; free_block refuses segment 0, so neither call needs a test.
  free_segment(screen_buffer);
  free_block(picture);
  return false;
}

void hand_back_screen(BlockAddress& picture, Segment& screen_buffer) {
  text_mode();
  free_block(picture);
  free_segment(screen_buffer);
}

}  // namespace support
