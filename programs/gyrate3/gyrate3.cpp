#include "programs/gyrate3/gyrate3.h"

#include <cmath>

#include "programs/gyrate3/recipe.h"
#include "programs/gyrate3/walk.h"
#include "support/keyboard.h"
#include "support/pcx.h"
#include "support/picture_argument.h"
#include "support/program.h"
#include "support/screen.h"
#include "support/turning.h"

namespace gyrate3 {

namespace {

// 32-bit register arithmetic, wrapping as the registers do.
std::int32_t wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The product formed in 64 bits, shifted right arithmetically by 8 (a floor
// division by 256), low 32 bits kept.
std::int32_t scaled(std::int32_t length, std::int32_t entry) {
  return wrap32((std::int64_t{length} * entry) >> 8);
}

// A whole-pixel difference as a 16.16 step over n screen pixels.
std::int32_t step(std::int32_t difference, std::int32_t n) {
  return wrap32(std::int64_t{difference} * 65536) / n;
}

// Shows the frame just drawn; true when a key ends the phase (the key is
// read and dropped).
bool show_frame_and_check_key(const State& s) {
  support::wait_retrace(s.run);
  support::copy_to_screen(s.run, s.screen_buffer);
  if (!support::key_pressed(s.run)) return false;
  support::read_key(s.run);
  return true;
}

}  // namespace

bool load_picture_argument(State& s, const std::vector<std::string>& args) {
  return support::load_picture_argument(s.run, args, kRecipe.usage_line, support::load_pcx,
                                        s.picture, s.palette);
}

void build_tables(State& s) {
  support::fill_turn_tables(s.sin_table, s.cos_table);
}

Steps frame_geometry(State& s) {
  const std::uint8_t a = s.angle;
  const std::uint8_t b = static_cast<std::uint8_t>(a + 64);
  s.bottom_left_x = wrap32(std::int64_t{scaled(s.side_length, s.cos_table[a])} + s.origin_x);
  s.bottom_left_y = wrap32(std::int64_t{s.origin_y} - scaled(s.side_length, s.sin_table[a]));
  s.top_right_x = wrap32(std::int64_t{scaled(s.top_length, s.cos_table[b])} + s.origin_x);
  s.top_right_y = wrap32(std::int64_t{s.origin_y} - scaled(s.top_length, s.sin_table[b]));
  return Steps{
      step(wrap32(std::int64_t{s.top_right_x} - s.origin_x), 320),
      step(wrap32(std::int64_t{s.top_right_y} - s.origin_y), 320),
      step(wrap32(std::int64_t{s.bottom_left_x} - s.origin_x), 200),
      step(wrap32(std::int64_t{s.bottom_left_y} - s.origin_y), 200),
  };
}

void draw_frame(State& s) {
  const Steps steps = frame_geometry(s);
  walk_frame(support::block_bytes(s.run, s.picture, support::kPictureBytes),
             support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes),
             wrap32(std::int64_t{s.origin_x} * 65536), wrap32(std::int64_t{s.origin_y} * 65536),
             steps.du_pixel, steps.dv_pixel, steps.du_row, steps.dv_row);
}

void animate(State& s) {
  s.angle = 191;
  Real wave = 0.0;
  Real zoom;

  // Phase 1: the origin on an ellipse, one scale swinging near and far.
  do {
    s.angle = static_cast<std::uint8_t>(s.angle + 1);
    s.origin_x = s.cos_table[s.angle] * 500 / 256;
    s.origin_y = s.sin_table[s.angle] * 300 / 256;
    support::wrap_origin(s.origin_x, s.origin_y);
    wave = wave + 0.034906;
    zoom = std::sin(wave) * 1.5 + 2.0;
    s.top_length = static_cast<std::int32_t>(std::trunc(320.0 * zoom));
    s.side_length = static_cast<std::int32_t>(std::trunc(200.0 * zoom));
    draw_frame(s);
  } while (!show_frame_and_check_key(s));

  // Phase 2: the other way round a circle, the two scales swinging apart.
  do {
    s.angle = static_cast<std::uint8_t>(s.angle - 1);
    s.origin_x = s.cos_table[s.angle] * 400 / 256;
    s.origin_y = s.sin_table[s.angle] * 400 / 256;
    support::wrap_origin(s.origin_x, s.origin_y);
    wave = wave + 0.018;
    zoom = std::sin(wave) * 1.5 + 4.0;
    const std::int32_t top_base = s.sin_table[s.angle] * 200 / 256 + 256;
    const std::int32_t side_base = s.cos_table[s.angle] * 200 / 256 + 256;
    s.top_length = static_cast<std::int32_t>(std::trunc(Real(top_base) * zoom));
    s.side_length = static_cast<std::int32_t>(std::trunc(Real(side_base) * zoom));
    draw_frame(s);
  } while (!show_frame_and_check_key(s));
}

int run(pc::Machine& machine, const std::vector<std::string>& args) { return run(machine, args, {}); }

int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch) {
  return support::run_program<State>(machine, [&](State& s) {
    if (!load_picture_argument(s, args)) return 0;
    if (!support::take_screen_buffer(s.run, kRecipe.failure_line, s.screen_buffer, s.picture))
      return support::kFailureExitCode;
    // Unlike gyrate1 and gyrate2: the buffer is not cleared (every frame
    // covers it), and the tables are built before the mode set.
    build_tables(s);
    support::init_graphics(s.run, s.palette);
    animate(s);
    support::hand_back_screen(s.run, s.picture, s.screen_buffer);
    return 0;
  }, watch);
}

}  // namespace gyrate3
