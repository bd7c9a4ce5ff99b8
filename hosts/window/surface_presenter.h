#pragma once
// The window drawn by the CPU: our FrameScaler writes the picture straight
// into SDL's window surface, which SDL hands to the display server (on X11
// as shared memory). A frame that changed redraws the picture alone; the
// black bars are drawn when the surface is new or lost.

#include <SDL.h>

#include "display/frame_scaler.h"
#include "hosts/window/window_presenter.h"

namespace window {

// Whether a new frame goes to the display server as the whole window
// surface rather than the picture's rectangle: when the picture covers at
// least three quarters of the window, or the window is full screen. An X
// server copies a whole shared-memory image with one memcpy a row run but a
// part of one through a slower general copy, which costs it more than the
// bars' extra bytes.
bool sends_whole_surface(const display::FrameScaler::Rect& picture, int width, int height, bool fullscreen);

class SurfacePresenter : public WindowPresenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  ~SurfacePresenter() override;
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;

  bool show(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) override;
  const char* name() const override { return "surface"; }
  std::string description() const override { return "the CPU scales into SDL's window surface"; }

 private:
  SDL_Surface* target_for(SDL_Surface* surface);

  SDL_Window* window_;
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit
  display::FrameScaler scaler_;
  int scaler_width_ = -1, scaler_height_ = -1;
  // The surface last drawn whole; another one (SDL makes a new one on a
  // resize) has no bars yet.
  const SDL_Surface* drawn_surface_ = nullptr;
  int drawn_pitch_ = 0;
};

}  // namespace window
