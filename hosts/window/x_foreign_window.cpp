/*
 * Asks Xlib directly about windows: the root's id over a brief connection, a window's events over
 * SDL's own.
 */
#include "hosts/window/x_foreign_window.h"

#include <SDL_syswm.h>

namespace pc {

std::optional<std::uint64_t> x_root_window(const char* display_name) {
  Display* x = XOpenDisplay(display_name);
  if (!x) return std::nullopt;
  const std::uint64_t root = DefaultRootWindow(x);
  XCloseDisplay(x);
  return root;
}

void follow_foreign_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes attributes{};
  // XSelectInput replaces this connection's mask, so the present one is read first and kept.
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
  // Added to what SDL selected already: events for each client are its own.
  XSelectInput(info.info.x11.display, info.info.x11.window,
               attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  // The request may otherwise sit in Xlib's output buffer.
  XFlush(info.info.x11.display);
}

}  // namespace pc
