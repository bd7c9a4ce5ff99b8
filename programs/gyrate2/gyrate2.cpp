// Start-up, the frame loop and the end.
#include "programs/gyrate2/gyrate2.h"

#include <cstring>

#include "programs/gyrate2/recipe.h"
#include "support/keyboard.h"
#include "support/pcx.h"
#include "support/picture_argument.h"
#include "support/program.h"
#include "support/screen.h"
#include "support/turning.h"

namespace gyrate2 {

bool load_picture_argument(State& s, const std::vector<std::string>& args) {
  return support::load_picture_argument(s.run, args, kRecipe.usage_line, support::load_pcx,
                                        s.picture, s.palette);
}

void advance_motion(State& s) { support::turn_and_drift(s.angle, s.origin_x, s.origin_y); }

void animate(State& s) {
  s.origin_x = 0;
  s.origin_y = 0;
  s.angle = 191;
  for (;;) {
    advance_motion(s);
    s.top_length = 640;
    s.side_length = 400;
    frame_geometry(s);
    draw_frame(s);
    support::wait_retrace(s.run);
    support::copy_to_screen(s.run, s.screen_buffer);
    if (support::key_pressed(s.run)) break;  // the key stays in the buffer
  }
}

int run(pc::Machine& machine, const std::vector<std::string>& args) { return run(machine, args, {}); }

int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch) {
  return support::run_program<State>(machine, [&](State& s) {
    if (!load_picture_argument(s, args)) return 0;
    if (!support::take_screen_buffer(s.run, kRecipe.failure_line, s.screen_buffer, s.picture))
      return support::kFailureExitCode;
    // gyrate1 and gyrate2 start from a black buffer and build their tables
    // in graphics mode; gyrate3 and gyrate4 do neither.
    std::memset(support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes), 0,
                support::kScreenBytes);
    support::init_graphics(s.run, s.palette);
    build_tables(s);
    animate(s);
    support::hand_back_screen(s.run, s.picture, s.screen_buffer);
    return 0;
  }, watch);
}

}  // namespace gyrate2
