#pragma once
// Watches a program run on the headless machine: every video mode set with
// what the console held at that moment, and the frame on screen when the
// display went back to text mode.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pc_keys.h"

namespace testing_support {

struct ModeSet {
  std::uint8_t mode;
  std::string console_before;  // what the program had written when it set the mode
};

class RunRecorder {
 public:
  // console_text reads the console the program writes to.
  template <typename ConsoleText>
  RunRecorder(pc::Machine& machine, ConsoleText console_text)
      : watching_(machine.on_video_mode_change([this, &machine, console_text](std::uint8_t mode) {
          mode_sets.push_back({mode, console_text()});
          if (mode == pc::kTextMode) {
            const std::uint8_t* vram = machine.video_memory();
            last_frame.assign(vram, vram + pc::kScreenBytes);
          }
        })) {}

  std::vector<ModeSet> mode_sets;
  std::vector<std::uint8_t> last_frame;  // video memory when text mode was set
  std::uint8_t pixel(int x, int y) const {
    return last_frame.at(static_cast<std::size_t>(y) * pc::kScreenWidth + x);
  }

 private:
  pc::Subscription watching_;
};

inline pc::InputEvent key_down(const char* name) { return pc::press_event(*pc::find_pc_key(name)); }
inline pc::InputEvent key_up(const char* name) { return pc::InputEvent::up(pc::find_pc_key(name)->make); }

}  // namespace testing_support
