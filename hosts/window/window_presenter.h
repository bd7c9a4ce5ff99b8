#pragma once
// How the window puts a frame on screen: drawn by the CPU into SDL's window
// surface (SurfacePresenter), or uploaded as a 320x200 texture and scaled by
// the GPU (GpuPresenter). Either way 4:3 between black bars and sharp.

#include <cstdint>
#include <string>

namespace window {

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;
  // Shows video memory through the DAC (6-bit values). whole: the window
  // has lost what it showed (a new size, an expose) and is drawn entirely;
  // otherwise only the frame is new. False when nothing could be drawn
  // (no surface yet): the next call draws the window whole.
  virtual bool show(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) = 0;
  // "surface" or "gpu", as MODE13_RENDERER names them.
  virtual const char* name() const = 0;
  // How it draws, in words, for MODE13_SHOW_RENDERER's line.
  virtual std::string description() const = 0;
  // A line drawn over each frame from now on (-fps), by every presenter;
  // empty: none.
  void set_overlay(std::string text) { overlay_ = std::move(text); }
  // A notice drawn over each frame's bottom-left corner from now on (what
  // became of a screenshot or recording), likewise; empty: none.
  void set_notice(std::string text) { notice_ = std::move(text); }

 protected:
  std::string overlay_;
  std::string notice_;
};

}  // namespace window
