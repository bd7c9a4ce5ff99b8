#pragma once
// An X window someone else made, for a screensaver that draws into it: the
// display's root window, and the window's changes of size, which SDL does
// not ask the X server for on a window it did not make.

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace pc {

// nullopt when the display cannot be opened.
std::optional<std::uint64_t> x_root_window(const char* display_name);

// Has the X server tell SDL when window (made by SDL_CreateWindowFrom) is
// resized or exposed, as it does for SDL's own windows.
void follow_foreign_window(SDL_Window* window);

}  // namespace pc
