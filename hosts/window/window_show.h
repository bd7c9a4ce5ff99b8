#pragma once
// Showing a window that was made hidden, with a limit on the wait: a window
// manager that never maps the window must not keep the program waiting for
// ever.

#include <SDL.h>

#include <chrono>

namespace window {

// Shows window; false when the window system had not shown it within limit
// (the window is then still hidden).
bool show_window_within(SDL_Window* window, std::chrono::milliseconds limit);

}  // namespace window
