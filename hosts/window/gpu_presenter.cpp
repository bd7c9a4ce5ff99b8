#include "hosts/window/gpu_presenter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "display/dac_colour.h"
#include "display/frame_scaler.h"
#include "machine/hardware.h"

namespace window {

namespace {
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, for glGetString
using GlGetString = const unsigned char* (*)(unsigned);

// The name of the current GL context's renderer ("Mesa Intel(R) ...",
// "llvmpipe (LLVM 15.0.6, 256 bits)"); empty when there is none.
std::string current_gl_renderer() {
  // A renderer that does not use OpenGL may leave no current context; the empty name then matches
  // no software driver, so create() accepts it on its flags and name alone.
  if (!SDL_GL_GetCurrentContext()) return {};
  auto get_string = reinterpret_cast<GlGetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return {};
  const unsigned char* name = get_string(kGlRenderer);
  return name ? reinterpret_cast<const char*>(name) : "";
}

int whole_multiple_covering(int length, int unit, int largest) {
  // Rounds up, then the texture limit caps it: length 1000 over unit 320 gives 4, but with largest
  // 1024 it gives 3. A largest of 0 sets no cap, and the result is at least 1.
  int k = std::max(1, (length + unit - 1) / unit);
  if (largest > 0) k = std::max(1, std::min(k, largest / unit));
  return k;
}
}  // namespace

bool is_software_gl_renderer(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa's CPU drivers, Google's, and the one Windows gives a virtual machine.
  for (const char* software :
       {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "basic render driver"})
    if (lower.find(software) != std::string::npos) return true;
  return false;
}

std::unique_ptr<GpuPresenter> GpuPresenter::create(SDL_Window* window, bool accept_software,
                                                   std::string& why) {
  // No vsync: the machine's own clock paces the frames at 70.086 Hz.
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) {
    why = std::string("no GPU renderer (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::string description = info.name ? info.name : "?";
  std::string gl = current_gl_renderer();
  if (!gl.empty()) description += ": " + gl;
  auto refuse = [&](const std::string& reason) {
    why = reason;
    SDL_DestroyRenderer(renderer);
    return nullptr;
  };
  if (!(info.flags & SDL_RENDERER_ACCELERATED) || !(info.flags & SDL_RENDERER_TARGETTEXTURE) ||
      std::strcmp(info.name ? info.name : "", "software") == 0)
    return refuse("no GPU renderer (only " + description + ")");
  if (!accept_software && is_software_gl_renderer(gl))
    return refuse("the GPU renderer draws in software (" + description + ")");
  SDL_Texture* frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, pc::kScreenWidth, pc::kScreenHeight);
  if (!frame) return refuse(std::string("no streaming texture (") + SDL_GetError() + ")");
  SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
  std::unique_ptr<GpuPresenter> presenter(new GpuPresenter(renderer, frame, description));
  presenter->max_texture_w_ = info.max_texture_width;
  presenter->max_texture_h_ = info.max_texture_height;
  return presenter;
}

GpuPresenter::GpuPresenter(SDL_Renderer* renderer, SDL_Texture* frame, std::string description)
    : renderer_(renderer), frame_(frame), description_(std::move(description)) {}

GpuPresenter::~GpuPresenter() {
  for (TextBox* box : {&top_left_, &bottom_left_})
    if (box->texture) SDL_DestroyTexture(box->texture);
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  SDL_DestroyTexture(frame_);
  SDL_DestroyRenderer(renderer_);
}

bool GpuPresenter::upload(const std::uint8_t* vram, const std::uint8_t* dac) {
  const auto colour = display::dac_colours(dac, [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
  });
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) return false;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                 std::ptrdiff_t{y} * pitch);
    const std::uint8_t* src = vram + y * pc::kScreenWidth;
    for (int x = 0; x < pc::kScreenWidth; ++x) row[x] = colour[src[x]];
  }
  SDL_UnlockTexture(frame_);
  return true;
}

// The enlarged texture: the smallest whole multiple of 320x200 that covers
// the picture (within the GPU's largest texture), so the fit shrinks it by
// less than half and blends only across block edges.
bool GpuPresenter::fit_enlarged(int picture_w, int picture_h) {
  int w = pc::kScreenWidth * whole_multiple_covering(picture_w, pc::kScreenWidth, max_texture_w_);
  int h = pc::kScreenHeight * whole_multiple_covering(picture_h, pc::kScreenHeight, max_texture_h_);
  if (enlarged_ && w == enlarged_w_ && h == enlarged_h_) return true;
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!enlarged_) return false;
  SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  enlarged_w_ = w;
  enlarged_h_ = h;
  return true;
}

// The text drawn by the CPU into a box of its own, as the surface draws it
// into the window, and laid over the picture: never in the frame's texture.
void GpuPresenter::draw_text(const display::FrameScaler::Rect& picture, const std::string& text, OverlayCorner corner,
                             TextBox& box) {
  const display::FrameScaler::Rect at = overlay_box(picture, text, corner);
  if (at.w <= 0 || at.h <= 0) return;
  if (!box.texture || box.w != at.w || box.h != at.h) {
    if (box.texture) SDL_DestroyTexture(box.texture);
    box.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, at.w, at.h);
    box.w = at.w;
    box.h = at.h;
    box.text.clear();
    if (!box.texture) return;
  }
  if (box.text != text) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(at.w) * at.h);
    const display::FrameScaler::Rect moved{picture.x - at.x, picture.y - at.y, picture.w, picture.h};
    draw_overlay_text(pixels.data(), at.w * 4, moved, text, 0xFFFFFFFFu, 0xFF000000u, corner);
    if (SDL_UpdateTexture(box.texture, nullptr, pixels.data(), at.w * 4) != 0) return;
    box.text = text;
  }
  SDL_Rect where{at.x, at.y, at.w, at.h};
  SDL_RenderCopy(renderer_, box.texture, nullptr, &where);
}

bool GpuPresenter::show(const std::uint8_t* vram, const std::uint8_t* dac, bool) {
  // The whole window is rendered every time; a GPU redraws it for next to
  // nothing, so an expose needs nothing more than a new frame does.
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  display::FrameScaler::Rect p = display::FrameScaler::fit(width, height);
  if (!upload(vram, dac)) return false;
  const bool picture = p.w > 0 && p.h > 0;
  if (picture) {
    if (!fit_enlarged(p.w, p.h)) return false;
    SDL_SetRenderTarget(renderer_, enlarged_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture) {
    SDL_Rect where{p.x, p.y, p.w, p.h};
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &where);
    draw_text(p, overlay_, OverlayCorner::top_left, top_left_);
    draw_text(p, notice_, OverlayCorner::bottom_left, bottom_left_);
  }
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace window
