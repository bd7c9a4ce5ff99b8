// The window's peer in scripts/bench-window: a plain SDL2 program drawing
// the way a typical one does. A 320x200 8-bit surface with a DAC-style
// palette, SDL_BlitSurface to a 32-bit surface, SDL_BlitScaled to the
// whole window surface, SDL_UpdateWindowSurface, 70 frames a second paced
// by SDL_Delay and SDL_GetTicks; a changing plasma-like picture. Alt+Enter
// toggles full screen, as in the project's window. Nothing of the project
// is used, so it costs what such a program costs.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr double kFramesPerSecond = 70.0;

std::uint8_t dac_to_8bit(int v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

void set_palette(SDL_Surface* frame) {
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    // 6-bit DAC values, a smooth cycle through red, green and blue.
    const double a = i * 2 * M_PI / 256;
    const int r = static_cast<int>(31.5 + 31.5 * std::sin(a));
    const int g = static_cast<int>(31.5 + 31.5 * std::sin(a + 2 * M_PI / 3));
    const int b = static_cast<int>(31.5 + 31.5 * std::sin(a + 4 * M_PI / 3));
    colours[i] = SDL_Color{dac_to_8bit(r), dac_to_8bit(g), dac_to_8bit(b), 255};
  }
  SDL_SetPaletteColors(frame->format->palette, colours, 0, 256);
}

void draw_plasma(SDL_Surface* frame, const std::uint8_t* wave, unsigned t) {
  auto* rows = static_cast<std::uint8_t*>(frame->pixels);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = rows + y * frame->pitch;
    const std::uint8_t ry = static_cast<std::uint8_t>(wave[(y * 2 + t) & 255] + wave[(y + 3 * t) & 255]);
    for (int x = 0; x < kWidth; ++x)
      row[x] = static_cast<std::uint8_t>(ry + wave[(x + 2 * t) & 255] + wave[(x * 3 + y - t) & 255]);
  }
}
}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("window_peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        960, 720, SDL_WINDOW_RESIZABLE);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (!window || !frame || !rgb) {
    std::fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    return 1;
  }
  set_palette(frame);
  std::uint8_t wave[256];
  for (int i = 0; i < 256; ++i) wave[i] = static_cast<std::uint8_t>(32 + 31 * std::sin(i * 2 * M_PI / 256));

  const Uint32 start = SDL_GetTicks();
  for (unsigned n = 0;; ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        SDL_Quit();
        return 0;
      }
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
        const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
    }
    draw_plasma(frame, wave, n);
    SDL_BlitSurface(frame, nullptr, rgb, nullptr);
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
      SDL_BlitScaled(rgb, nullptr, surface, nullptr);
      SDL_UpdateWindowSurface(window);
    }
    const Uint32 due = start + static_cast<Uint32>((n + 1) * 1000.0 / kFramesPerSecond);
    const Uint32 now = SDL_GetTicks();
    if (static_cast<Sint32>(due - now) > 0) SDL_Delay(due - now);
  }
}
