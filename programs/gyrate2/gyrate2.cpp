// Start-up, the frame loop and the end.
#include "programs/gyrate2/gyrate2.h"

#include <cstring>
#include <ostream>

#include "platform/machine.h"
#include "support/pcx.h"
#include "support/program.h"
#include "support/screen.h"
#include "support/turning.h"

namespace gyrate2 {

State& state() {
  static State s;
  return s;
}

bool load_picture_argument(const std::vector<std::string>& args) {
  if (args.empty()) {
    pc::machine().console() << "GYRATE ImageName.PCX\n";
    return false;
  }
  state().picture = support::load_pcx(args[0], state().palette);
  return true;
}

void advance_motion() {
  State& s = state();
  s.angle = static_cast<std::uint8_t>(s.angle + 2);
  s.origin_x += 10;
  s.origin_y -= 6;
  support::wrap_origin(s.origin_x, s.origin_y);
}

void animate() {
  State& s = state();
  s.origin_x = 0;
  s.origin_y = 0;
  s.angle = 191;
  for (;;) {
    advance_motion();
    s.top_length = 640;
    s.side_length = 400;
    frame_geometry();
    draw_frame();
    support::wait_retrace();
    support::copy_to_screen(s.screen_buffer);
    if (support::key_pressed()) break;  // the key stays in the buffer
  }
}

int run(const std::vector<std::string>& args) {
  return support::run_program([&] {
    state() = State{};
    State& s = state();
    if (!load_picture_argument(args)) return 0;
    s.screen_buffer = support::alloc_segment(64016);
    if (s.screen_buffer == 0 || s.picture.is_nil()) {
      pc::machine().console() << "Allocation error.\n";
      support::free_segment(s.screen_buffer);
      support::free_block(s.picture);
      return support::kFailureExitCode;
    }
    std::memset(support::segment_bytes(s.screen_buffer, support::kScreenBytes), 0,
                support::kScreenBytes);
    support::init_graphics(s.palette);
    build_tables();
    animate();
    support::text_mode();
    support::free_block(s.picture);
    support::free_segment(s.screen_buffer);
    return 0;
  });
}

}  // namespace gyrate2
