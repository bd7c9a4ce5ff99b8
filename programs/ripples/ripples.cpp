// Start-up, the frame loop and the end.
#include "programs/ripples/ripples.h"

#include <ostream>

#include "programs/ripples/recipe.h"
#include "support/keyboard.h"
#include "support/pcx.h"
#include "support/picture_argument.h"
#include "support/program.h"
#include "support/screen.h"

namespace ripples {

bool prepare_ripples(State& s, const std::string& file_name) {
  s.screen_buffer = support::alloc_segment(s.run, support::kScreenBytes);
  s.distance_table = support::alloc_segment(s.run, kDistanceTableBytes);
  s.picture = support::load_pcx(s.run, file_name, s.palette);
  // One message for every cause, an unreadable picture file included.
  if (s.picture.is_nil() || s.screen_buffer == 0 || s.distance_table == 0) {
    release_ripples(s);
    support::text_mode(s.run);
    s.run.machine.console() << kRecipe.failure_line << "\n";
    return false;
  }
  build_sine_table(s);
  return true;
}

void run_ripples(State& s) {
  build_distance_table(s);  // the screen shows black meanwhile
  do {
    build_wave_table(s);
    draw_ripples(s);
    support::wait_retrace(s.run);
    support::copy_to_screen(s.run, s.screen_buffer);
  } while (!support::escape_pressed(s.run));
}

void release_ripples(State& s) {
  // Freeing what was never obtained fails harmlessly.
  support::free_block(s.run, s.picture);
  support::free_segment(s.run, s.screen_buffer);
  support::free_segment(s.run, s.distance_table);
}

int run(pc::Machine& machine, const std::vector<std::string>& args) { return run(machine, args, {}); }

int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch) {
  return support::run_program<State>(machine, [&](State& s) {
    // The picture is loaded only after the buffers are taken (prepare_ripples).
    if (!support::usage_check(s.run, args, kRecipe.usage_line)) return 0;
    if (!prepare_ripples(s, args[0])) return support::kFailureExitCode;
    support::init_graphics(s.run, s.palette);
    run_ripples(s);
    support::text_mode(s.run);
    release_ripples(s);
    return 0;
  }, watch);
}

}  // namespace ripples
