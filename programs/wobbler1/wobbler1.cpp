// Start-up, the frame loop and the end.
#include "programs/wobbler1/wobbler1.h"

#include <ostream>

#include "programs/wobbler1/recipe.h"
#include "support/keyboard.h"
#include "support/pcx.h"
#include "support/picture_argument.h"
#include "support/program.h"
#include "support/screen.h"

namespace wobbler1 {

bool prepare_wobbler(State& s, const std::string& file_name) {
  s.screen_buffer = support::alloc_segment(s.run, support::kScreenBytes);
  s.squeeze_buffer = support::alloc_segment(s.run, support::kScreenBytes);
  s.picture = support::load_pcx(s.run, file_name, s.palette);
  // One message for every cause, an unreadable picture file included.
  if (s.picture.is_nil() || s.screen_buffer == 0 || s.squeeze_buffer == 0) {
    release_wobbler(s);
    support::text_mode(s.run);
    s.run.machine.console() << kRecipe.failure_line << "\n";
    return false;
  }
  return true;
}

void run_wobbler(State& s) {
  do {
    compute_margins(s);
    for (int y = 0; y < support::kScreenHeight; ++y) squeeze_row(s, y);
    squeeze_columns(s);
    support::wait_retrace(s.run);
    support::copy_to_screen(s.run, s.screen_buffer);
  } while (!support::escape_pressed(s.run));
}

void release_wobbler(State& s) {
  // Freeing what was never obtained fails harmlessly.
  support::free_block(s.run, s.picture);
  support::free_segment(s.run, s.screen_buffer);
  support::free_segment(s.run, s.squeeze_buffer);
}

int run(pc::Machine& machine, const std::vector<std::string>& args) { return run(machine, args, {}); }

int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch) {
  return support::run_program<State>(machine, [&](State& s) {
    // The picture is loaded only after the buffers are taken (prepare_wobbler).
    if (!support::usage_check(s.run, args, kRecipe.usage_line)) return 0;
    if (!prepare_wobbler(s, args[0])) return support::kFailureExitCode;
    support::init_graphics(s.run, s.palette);
    run_wobbler(s);
    support::text_mode(s.run);
    release_wobbler(s);
    return 0;
  }, watch);
}

}  // namespace wobbler1
