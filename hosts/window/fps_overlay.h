#pragma once
// The frame rate a screensaver shows with -fps, as other hacks do: counted
// from the frames the window draws and written, once a second, in small
// white figures on a black box at the top-left corner of the picture. It is
// drawn into the window's pixels after the frame, by the window alone:
// never into the machine's video memory, so never into a screenshot or a
// recording. Inside the picture, so that a frame's send carries it and the
// next frame's picture covers the old figures.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/frame_scaler.h"

namespace window {

class FrameRate {
 public:
  // One frame drawn at t; true when the text changed (once a second).
  bool frame_drawn(std::chrono::steady_clock::time_point t);
  // "12.3 fps", empty before the first whole second.
  const std::string& text() const { return text_; }

 private:
  std::chrono::steady_clock::time_point since_{};
  int frames_ = -1;  // -1: no frame yet
  std::string text_;
};

enum class OverlayCorner { top_left, bottom_left };

// The box the text takes at that corner of picture, clipped to it; empty
// (w or h 0) for no text.
display::FrameScaler::Rect overlay_box(const display::FrameScaler::Rect& picture, std::string_view text, OverlayCorner corner);

// Writes text (letters in capitals, digits and the usual punctuation of a
// file name or a message; others blank) into 32-bit pixels (pitch in bytes)
// at a corner of picture, on a box of paper, clipped to it.
void draw_overlay_text(std::uint32_t* pixels, int pitch, const display::FrameScaler::Rect& picture, std::string_view text,
                       std::uint32_t ink, std::uint32_t paper, OverlayCorner corner = OverlayCorner::top_left);

}  // namespace window
