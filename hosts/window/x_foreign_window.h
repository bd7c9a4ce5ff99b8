#pragma once
// An X window someone else made, for a screensaver that draws into it: the
// display's root window, and the window's changes of size, which SDL does
// not ask the X server for on a window it did not make. Such a window can
// go at any moment (the daemon destroys or unmaps it, or closes its
// connection, which destroys it): that ends the screensaver quietly, so an
// X error about the window is noted rather than ending the process.

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace window {

// nullopt when the display cannot be opened.
std::optional<std::uint64_t> x_root_window(const char* display_name);

// Whether the display has a window of that number (asked on a connection
// of its own, so a missing window is an answer, not an X error).
bool x_window_exists(const char* display_name, std::uint64_t window);

// Has the X server tell SDL when window (made by SDL_CreateWindowFrom) is
// resized or exposed, as it does for SDL's own windows, and when it is
// destroyed or unmapped; from now on an X error that a window does not
// exist (BadWindow, BadDrawable) is noted instead of ending the process.
void follow_foreign_window(SDL_Window* window, std::uint64_t id);

// Whether an X error said the window has gone (after an error about
// another window, the display is asked whether it still has it).
bool foreign_window_gone(const char* display_name);

// SDL_DestroyWindow on such a window, with what X answers about it (a GC
// freed for a window that has gone) taken now, while the handler that
// notes those errors is in place: SDL puts back the handler it found when
// its video ends, and an error that arrived then would end the process.
void destroy_foreign_window(SDL_Window* window);

// Whether the X event SDL passed on (SDL_SYSWMEVENT) says the window has
// gone: destroyed or unmapped.
bool ends_foreign_window(const SDL_SysWMmsg& message, std::uint64_t id);

}  // namespace window
