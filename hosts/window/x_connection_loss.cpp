/*
 * Keeps the line, the callback and the flag in file-wide state, because Xlib hands its handler
 * nothing but the display.
 */
#include "hosts/window/x_connection_loss.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>

namespace pc {

namespace {
// Made beforehand: the handler allocates nothing.
std::string lost_line;
std::function<void()> before_exit;
std::atomic<bool> lost{false};

int on_lost_connection(Display*) {
  // Set first, so that before_exit and the destructors run by exit() already see the loss.
  lost = true;
  ssize_t written = write(STDERR_FILENO, lost_line.data(), lost_line.size());
  (void)written;  // nowhere left to say it
  if (before_exit) before_exit();
  std::exit(1);
}
}  // namespace

void watch_the_x_connection(const std::string& program, const std::string& display,
                            std::function<void()> on_loss) {
  lost_line = program + ": lost the connection to the X display " + display + "\n";
  before_exit = std::move(on_loss);
  // Installed last: the handler then finds its line and callback in place.
  XSetIOErrorHandler(on_lost_connection);
}

void forget_before_exit() { before_exit = nullptr; }

bool x_connection_lost() { return lost; }

}  // namespace pc
