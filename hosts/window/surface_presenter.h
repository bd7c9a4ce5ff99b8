#pragma once
// The window drawn by the CPU: our FrameScaler writes the picture straight
// into SDL's window surface, which SDL hands to the display server (on X11
// as shared memory). A frame that changed redraws and sends the picture
// alone; the black bars are drawn when the surface is new or lost.

#include <SDL.h>

#include "display/frame_scaler.h"
#include "hosts/window/window_presenter.h"

namespace pc {

class SurfacePresenter : public WindowPresenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  ~SurfacePresenter() override;
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;

  bool show(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) override;
  const char* name() const override { return "surface"; }

 private:
  SDL_Surface* target_for(SDL_Surface* surface);

  SDL_Window* window_;
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit
  FrameScaler scaler_;
  int scaler_width_ = -1, scaler_height_ = -1;
  // The surface last drawn whole; another one (SDL makes a new one on a
  // resize) has no bars yet.
  const SDL_Surface* drawn_surface_ = nullptr;
  int drawn_pitch_ = 0;
};

}  // namespace pc
