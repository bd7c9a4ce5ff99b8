#include "hosts/window/x_foreign_window.h"

#include <SDL_syswm.h>

#include <atomic>

namespace window {

namespace {
std::atomic<std::uint64_t> watched{0};
std::atomic<bool> gone{false};
std::atomic<bool> maybe_gone{false};
XErrorHandler earlier_handler = nullptr;

// A window that does not exist, while we draw into someone else's: it is
// ours (gone), or one SDL asked about around it as the daemon took its
// windows away (the focus, a parent), which says ours may be gone too.
// Every other error goes on to the handler that was there before (one
// process has one handler).
// Once it has gone, what was made for it could not be: those errors say
// nothing more.
int on_x_error(Display* display, XErrorEvent* error) {
  const std::uint64_t id = watched;
  if (id != 0 && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    (error->resourceid == id ? gone : maybe_gone) = true;
    return 0;
  }
  // A GC that could not be made on the window (SDL's own handler may have
  // taken that error): the window may have gone.
  if (id != 0 && error->error_code == BadGC) {
    maybe_gone = true;
    return 0;
  }
  if (id != 0 && gone) return 0;
  return earlier_handler ? earlier_handler(display, error) : 0;
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

std::optional<std::uint64_t> x_root_window(const char* display_name) {
  Display* x = XOpenDisplay(display_name);
  if (!x) return std::nullopt;
  const std::uint64_t root = DefaultRootWindow(x);
  XCloseDisplay(x);
  return root;
}

bool x_window_exists(const char* display_name, std::uint64_t window) {
  Display* x = XOpenDisplay(display_name);
  if (!x) return false;
  const XErrorHandler before = XSetErrorHandler(ignore_x_error);
  XWindowAttributes attributes{};
  const bool exists = XGetWindowAttributes(x, static_cast<Window>(window), &attributes) != 0;
  XSync(x, False);
  XSetErrorHandler(before);
  XCloseDisplay(x);
  return exists;
}

void follow_foreign_window(SDL_Window* window, std::uint64_t id) {
  watched = id;
  gone = false;
  maybe_gone = false;
  if (const XErrorHandler current = XSetErrorHandler(on_x_error); current != on_x_error) earlier_handler = current;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
    gone = true;  // already: no event about it will ever come
    return;
  }
  // Added to what SDL selected already: events for each client are its own.
  XSelectInput(info.info.x11.display, info.info.x11.window,
               attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  XFlush(info.info.x11.display);
}

bool foreign_window_gone(const char* display_name) {
  if (maybe_gone.exchange(false) && !x_window_exists(display_name, watched)) gone = true;
  return gone;
}

void destroy_foreign_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Display* display = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.display
                                                                                          : nullptr;
  SDL_DestroyWindow(window);
  if (display) XSync(display, False);
}

bool ends_foreign_window(const SDL_SysWMmsg& message, std::uint64_t id) {
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = message.msg.x11.event;
  if (e.type == DestroyNotify) return e.xdestroywindow.window == id;
  if (e.type == UnmapNotify) return e.xunmap.window == id;
  return false;
}

}  // namespace window
