/*
 * Draws a frame on the CPU into the window's surface and sends to the display only as much as is
 * needed. Each call fetches the surface, picks the pixels to write to, scales the frame, lays the
 * texts over it, converts if necessary and then sends. The size, surface and pitch remembered from
 * earlier calls decide whether the black bars must be drawn again.
 */
#include "hosts/window/surface_presenter.h"

#include "display/dac_colour.h"
#include "hosts/window/fps_overlay.h"

namespace window {

// A 960x720 picture in a 1280x720 window is exactly three quarters and counts as whole. The
// products are 64-bit so that large windows do not overflow.
bool sends_whole_surface(const display::FrameScaler::Rect& picture, int width, int height, bool fullscreen) {
  if (fullscreen) return true;
  const long long covered = static_cast<long long>(picture.w) * picture.h;
  return 4 * covered >= 3 * static_cast<long long>(width) * height;
}

// Only the staging surface is owned here; the window's surface belongs to SDL.
SurfacePresenter::~SurfacePresenter() {
  if (staging_) SDL_FreeSurface(staging_);
}

// Null when the staging surface cannot be made; the next call tries again.
SDL_Surface* SurfacePresenter::target_for(SDL_Surface* surface) {
  // Our scaler writes 32-bit pixels of 8-bit channels; any other window
  // format gets them through a staging surface and SDL's conversion.
  if (surface->format->BytesPerPixel == 4) return surface;
  if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
  }
  return staging_;
}

bool SurfacePresenter::show(const std::uint8_t* vram, const std::uint8_t* dac, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  SDL_Surface* target = target_for(surface);
  if (!target) return false;
  if (target->w != scaler_width_ || target->h != scaler_height_) {
    scaler_.set_target(target->w, target->h);
    scaler_width_ = target->w;
    scaler_height_ = target->h;
    whole = true;
  }
  if (surface != drawn_surface_ || surface->pitch != drawn_pitch_) whole = true;
  const auto colour = display::dac_colours(
      dac, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return SDL_MapRGB(target->format, r, g, b); });
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  auto* pixels = static_cast<std::uint32_t*>(target->pixels);
  if (whole)
    scaler_.draw(vram, colour.data(), SDL_MapRGB(target->format, 0, 0, 0), pixels, target->pitch);
  else
    scaler_.draw_picture(vram, colour.data(), pixels, target->pitch);
  // The texts go on after the scaler, which would otherwise paint over them.
  draw_overlay_text(pixels, target->pitch, scaler_.picture(), overlay_, SDL_MapRGB(target->format, 255, 255, 255),
                    SDL_MapRGB(target->format, 0, 0, 0));
  draw_overlay_text(pixels, target->pitch, scaler_.picture(), notice_, SDL_MapRGB(target->format, 255, 255, 255),
                    SDL_MapRGB(target->format, 0, 0, 0), OverlayCorner::bottom_left);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

  const display::FrameScaler::Rect& p = scaler_.picture();
  SDL_Rect picture{p.x, p.y, p.w, p.h};
  // On a partial frame the bars are already in the window's surface, so only the picture is
  // converted.
  if (target != surface) {
    SDL_Rect to = picture;  // SDL clips it in place
    SDL_BlitSurface(target, whole ? nullptr : &picture, surface, whole ? nullptr : &to);
  }
  const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  if (whole || sends_whole_surface(p, surface->w, surface->h, fullscreen)) {
    if (SDL_UpdateWindowSurface(window_) != 0) return false;
    // Recorded only after a successful send, so a new surface that failed to go out is drawn whole
    // next time.
    drawn_surface_ = surface;
    drawn_pitch_ = surface->pitch;
  } else if (p.w > 0 && p.h > 0) {
    SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
  }
  return true;
}

}  // namespace window
