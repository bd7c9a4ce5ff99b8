#include "hosts/window/window_show.h"

#include <SDL_syswm.h>

#include <thread>

namespace window {

namespace {
constexpr auto kMapCheckInterval = std::chrono::milliseconds(5);

bool is_mapped(Display* display, ::Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}
}  // namespace

bool show_window_within(SDL_Window* window, std::chrono::milliseconds limit) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    // SDL's own show step on X11 maps the window and then waits for its
    // MapNotify with no limit. Mapped here first, with a bounded wait, the
    // window is already mapped when SDL looks, and SDL does not wait.
    Display* display = info.info.x11.display;
    ::Window x_window = info.info.x11.window;
    XMapRaised(display, x_window);
    auto until = std::chrono::steady_clock::now() + limit;
    while (!is_mapped(display, x_window)) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(kMapCheckInterval);
    }
  }
  SDL_ShowWindow(window);
  return true;
}

}  // namespace window
