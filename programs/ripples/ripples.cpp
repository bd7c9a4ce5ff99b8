// Start-up, the frame loop and the end.
#include "programs/ripples/ripples.h"

#include <ostream>

#include "platform/machine.h"
#include "programs/ripples/recipe.h"
#include "support/pcx.h"
#include "support/picture_argument.h"
#include "support/program.h"
#include "support/keyboard.h"
#include "support/screen.h"

namespace ripples {

State& state() {
  static State s;
  return s;
}

bool prepare_ripples(const std::string& file_name) {
  State& s = state();
  s.screen_buffer = support::alloc_segment(support::kScreenBytes);
  s.distance_table = support::alloc_segment(kDistanceTableBytes);
  s.picture = support::load_pcx(file_name, s.palette);
  // One message for every cause, an unreadable picture file included.
  if (s.picture.is_nil() || s.screen_buffer == 0 || s.distance_table == 0) {
    release_ripples();
    support::text_mode();
    pc::machine().console() << "Not enough memory\n";
    return false;
  }
  build_sine_table();
  return true;
}

void run_ripples() {
  State& s = state();
  build_distance_table();  // the screen shows black meanwhile
  do {
    build_wave_table();
    draw_ripples();
    support::wait_retrace();
    support::copy_to_screen(s.screen_buffer);
  } while (!support::escape_pressed());
}

void release_ripples() {
  State& s = state();
  // Freeing what was never obtained fails harmlessly.
  support::free_block(s.picture);
  support::free_segment(s.screen_buffer);
  support::free_segment(s.distance_table);
}

int run(const std::vector<std::string>& args) {
  return support::run_program([&] {
    support::start_fresh(state());
    // The picture is loaded only after the buffers are taken (prepare_ripples).
    if (!support::usage_check(args, kRecipe.usage_line)) return 0;
    if (!prepare_ripples(args[0])) return support::kFailureExitCode;
    support::init_graphics(state().palette);
    run_ripples();
    support::text_mode();
    release_ripples();
    return 0;
  });
}

}  // namespace ripples
