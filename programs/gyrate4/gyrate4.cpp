#include "programs/gyrate4/gyrate4.h"

#include <cmath>

#include "programs/gyrate4/recipe.h"
#include "programs/gyrate4/tga.h"
#include "programs/gyrate4/timer.h"
#include "support/keyboard.h"
#include "support/picture_argument.h"
#include "support/program.h"
#include "support/screen.h"
#include "support/turning.h"

namespace gyrate4 {

namespace {

// The product of a length and a table entry in 32 bits, shifted right
// arithmetically by 8: its floor division by 256.
std::int32_t scaled(std::int16_t length, std::int16_t entry) {
  return (std::int32_t{length} * entry) >> 8;
}

// Low 16 bits, as the 16-bit registers keep them.
std::int16_t low16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// An 8.8 step from a 16-bit corner difference over n screen pixels.
std::int16_t step(std::int32_t difference, std::int32_t n) {
  return low16(std::int32_t{low16(difference)} * 256 / n);
}

// The turn and the zoom as the ticks have left them: angle atomically,
// wave whole (the tick is held off while it is copied).
struct Motion {
  std::uint8_t angle;
  Real wave;
};
Motion read_motion(const State& s) {
  const std::uint8_t a = s.angle.load();
  auto hold = s.run.machine.hold_ticks();
  return Motion{a, s.wave};
}

// Shows the frame just drawn; true when a key is waiting.
bool show_frame_and_check_key(State& s) {
  support::wait_retrace(s.run);
  support::copy_to_screen(s.run, s.screen_buffer);
  return support::key_pressed(s.run);
}

}  // namespace

bool load_picture_argument(State& s, const std::vector<std::string>& args) {
  return support::load_picture_argument(s.run, args, kRecipe.usage_line, tga::load_tga, s.texture,
                                        s.palette);
}

void build_tables(State& s) {
  support::fill_turn_tables(s.sin_table, s.cos_table);
}

Steps frame_geometry(State& s, const std::uint8_t a) {
  const auto b = static_cast<std::uint8_t>(a + 64);
  s.bottom_left_x = low16(scaled(s.side_length, s.cos_table[a]) + s.origin_x);
  s.bottom_left_y = low16(s.origin_y - scaled(s.side_length, s.sin_table[a]));
  s.top_right_x = low16(scaled(s.top_length, s.cos_table[b]) + s.origin_x);
  s.top_right_y = low16(s.origin_y - scaled(s.top_length, s.sin_table[b]));
  return Steps{step(s.top_right_x - s.origin_x, 320), step(s.top_right_y - s.origin_y, 320),
               step(s.bottom_left_x - s.origin_x, 200), step(s.bottom_left_y - s.origin_y, 200)};
}

void draw_frame(State& s, const std::uint8_t a) {
  const Steps steps = frame_geometry(s, a);
  // The walk starts on a texel, at the low bytes of the origin.
  const auto row_u = static_cast<std::uint16_t>((s.origin_x & 255) * 256);
  const auto row_v = static_cast<std::uint16_t>((s.origin_y & 255) * 256);
  walk_frame(support::block_bytes(s.run, s.texture, tga::kTextureBytes),
             support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes), row_u, row_v,
             steps);
}

void set_up_phase1_frame(State& s, const std::uint8_t a, const Real wave) {
  s.origin_x = low16(s.cos_table[a] * 700 / 256);
  s.origin_y = low16(s.sin_table[a] * 500 / 256);
  s.zoom = std::sin(wave) * 1.5 + 2.0;
  s.top_length = static_cast<std::int16_t>(std::trunc(256.0 * s.zoom));
  s.side_length = static_cast<std::int16_t>(std::trunc(256.0 * s.zoom));
}

void set_up_phase2_frame(State& s, const std::uint8_t a, const Real wave) {
  s.origin_x = low16(s.cos_table[a] * 320 / 256);
  s.origin_y = low16(s.sin_table[a] * 200 / 256);
  s.zoom = std::sin(wave) * 1.5 + 2.0;
  s.top_base = low16(s.sin_table[a] * 200 / 256 + 400);
  s.side_base = low16(s.cos_table[a] * 200 / 256 + 400);
  s.top_length = static_cast<std::int16_t>(std::trunc(Real(s.top_base) * s.zoom));
  s.side_length = static_cast<std::int16_t>(std::trunc(Real(s.side_base) * s.zoom));
}

void animate(State& s) {
  const TickInstall tick(s);
  {
    auto hold = s.run.machine.hold_ticks();
    s.angle = 191;
    s.wave = 0.0;
  }
  // Phase 1: the origin on an ellipse, one scale for both directions.
  do {
    const Motion now = read_motion(s);
    set_up_phase1_frame(s, now.angle, now.wave);
    draw_frame(s, now.angle);
  } while (!show_frame_and_check_key(s));
  support::read_key(s.run);
  // Phase 2: a smaller ellipse, the two scales swinging apart with the angle.
  do {
    const Motion now = read_motion(s);
    set_up_phase2_frame(s, now.angle, now.wave);
    draw_frame(s, now.angle);
  } while (!show_frame_and_check_key(s));
  support::read_key(s.run);
}

int run(pc::Machine& machine, const std::vector<std::string>& args) { return run(machine, args, {}); }

int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch) {
  return support::run_program<State>(machine, [&](State& s) {
    if (!load_picture_argument(s, args)) return 0;
    if (!support::take_screen_buffer(s.run, kRecipe.failure_line, s.screen_buffer, s.texture))
      return support::kFailureExitCode;
    // As gyrate3: the buffer is not cleared, the tables come before the mode set.
    build_tables(s);
    support::init_graphics(s.run, s.palette);
    animate(s);
    support::hand_back_screen(s.run, s.texture, s.screen_buffer);
    return 0;
  }, watch);
}

}  // namespace gyrate4
