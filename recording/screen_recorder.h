#pragma once
// What the window's hotkeys work on, apart from the window itself: every
// frame the window shows, a screenshot of the one on screen, and a
// recording of them (the keys of recording/window_keys.h). It knows nothing of SDL, so it can be
// driven and tested on the headless machine.

#include <cstdint>
#include <string>

#include "machine/clock.h"

namespace recording {

class ScreenRecorder {
 public:
  virtual ~ScreenRecorder() = default;

  // The window showed video memory through the DAC at time at.
  virtual void frame_shown(const std::uint8_t* vram, const std::uint8_t* dac, pc::Dots at) = 0;
  // The frame on screen, as a file. Must not keep the program waiting.
  virtual void take_screenshot() = 0;
  // Starts a recording, or stops the one under way, at time now.
  virtual void toggle_recording(pc::Dots now) = 0;
  // Stops the recording under way, if any (the window is closing).
  virtual void stop_recording(pc::Dots now) = 0;
  // What the window's title shows beside the program's name while it
  // records ("recording NAME-0001.mp4"); empty otherwise.
  virtual std::string status() const = 0;
  // What became of a screenshot or recording since the last call, in a few
  // words for the window to show ("saved gyrate1-0001.png"); empty: nothing new.
  virtual std::string take_notice() { return {}; }
  // The files are named after this (the effect on screen) from now on.
  virtual void name_files_after(std::string) {}
};

}  // namespace recording
