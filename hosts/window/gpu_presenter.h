#pragma once
// The window drawn by the GPU through an SDL renderer: each new frame goes
// up as a 320x200 streaming texture; the GPU enlarges it by whole numbers
// (each source pixel an even block) into a texture at least as big as the
// picture, and fits that into the window with linear filtering, so only
// the edges between blocks are blended: sharp, and rows of even height.
// The CPU's share is the colour look-up of 64000 pixels a frame, and the
// text of -fps or a notice, drawn into a small texture laid over the picture.

#include <SDL.h>

#include <memory>
#include <string>

#include "display/frame_scaler.h"
#include "hosts/window/fps_overlay.h"
#include "hosts/window/window_presenter.h"

namespace window {

class GpuPresenter : public WindowPresenter {
 public:
  // A renderer on window (made with SDL_WINDOW_OPENGL), or null with why
  // filled in. With accept_software false, a renderer that draws in
  // software (Mesa's llvmpipe, which a virtual X server such as Xvfb
  // gives) is refused too: there the surface costs less.
  static std::unique_ptr<GpuPresenter> create(SDL_Window* window, bool accept_software,
                                              std::string& why);
  ~GpuPresenter() override;
  GpuPresenter(const GpuPresenter&) = delete;
  GpuPresenter& operator=(const GpuPresenter&) = delete;

  bool show(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) override;
  const char* name() const override { return "gpu"; }
  // The SDL renderer and, for OpenGL ones, the GL renderer's name.
  std::string description() const override { return description_; }

 private:
  GpuPresenter(SDL_Renderer* renderer, SDL_Texture* frame, std::string description);
  bool upload(const std::uint8_t* vram, const std::uint8_t* dac);
  bool fit_enlarged(int picture_w, int picture_h);
  // A line of text over the picture (-fps, a notice), in a texture of its own.
  struct TextBox {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::string text;  // what the texture holds
  };
  void draw_text(const display::FrameScaler::Rect& picture, const std::string& text, OverlayCorner corner, TextBox& box);

  SDL_Renderer* renderer_;
  SDL_Texture* frame_;               // 320x200, streaming, nearest
  SDL_Texture* enlarged_ = nullptr;  // whole multiples of 320x200, linear
  int enlarged_w_ = 0, enlarged_h_ = 0;
  int max_texture_w_ = 0, max_texture_h_ = 0;
  std::string description_;
  TextBox top_left_, bottom_left_;
};

// Whether a GL renderer's name is one that draws on the CPU.
bool is_software_gl_renderer(const std::string& name);

}  // namespace window
