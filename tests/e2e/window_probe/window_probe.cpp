/*
 * Writes the picture once and leaves the pixels alone; the motion comes from sliding a 255-colour
 * stretch along one prebuilt sequence, an entry per frame.
 */
#include "window_probe.h"

#include "support/keyboard.h"
#include "support/program.h"
#include "support/screen.h"

namespace window_probe {

std::uint8_t pattern(int x, int y) {
  if (x < 8) return 0;
  // The remainder plus one stays in 1..255, so no pixel here uses colour 0, which the upload
  // skips: (8, 0) gives 56 + 1 = 57.
  return static_cast<std::uint8_t>((x * 7 + y * 13) % 255 + 1);
}

const std::vector<std::uint8_t>& colour_sequence() {
  static const std::vector<std::uint8_t> sequence = [] {
    std::vector<std::uint8_t> s;
    // The last stretch, at frame 255, reads entries 255 to 509, so the table must run past 255
    // entries.
    for (int k = 0; k < 255 + kFrames; ++k) {
      s.push_back(static_cast<std::uint8_t>(k & 63));
      s.push_back(static_cast<std::uint8_t>((k * 5 / 2) & 63));
      // Goes negative from k = 22, where the mask wraps -3 to 61.
      s.push_back(static_cast<std::uint8_t>((63 - k * 3) & 63));
    }
    return s;
  }();
  return sequence;
}

int run(pc::Machine& machine, const std::vector<std::string>& args) {
  return support::run_program(machine, [&](support::Run& run) {
    if (!args.empty()) {
      // Like the effects' usage lines: written in text mode, no window.
      machine.console() << "WINDOW_PROBE takes no arguments\n";
      return 0;
    }
    support::set_graphics_mode(run);
    std::uint8_t* vram = machine.video_memory();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) vram[y * 320 + x] = pattern(x, y);
    int frame = 0;
    for (;;) {
      support::wait_in_retrace(run);
      support::upload_colours(run, 1, 255, colour_sequence().data() + 3 * frame);
      frame = (frame + 1) % kFrames;
      if (support::console_input_ready(run)) break;
    }
    support::text_mode(run);
    return 0;
  });
}

}  // namespace window_probe
