/*
 * Keeps what Xlib's I/O error handler needs in file-level state, since the handler is passed
 * nothing but the display. watch_the_x_connection fills that state before it installs the handler.
 */
#include "hosts/window/x_connection_loss.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>

namespace window {

namespace {
// Made beforehand: the handler allocates nothing.
std::string lost_line;
std::function<void()> before_exit;
std::atomic<bool> lost{false};
int exit_code = 1;

int on_lost_connection(Display*) {
  // Set before anything else, so that before_exit and the destructors run by std::exit already see
  // x_connection_lost() return true.
  lost = true;
  if (!lost_line.empty()) {
    ssize_t written = write(STDERR_FILENO, lost_line.data(), lost_line.size());
    (void)written;  // nowhere left to say it
  }
  if (before_exit) before_exit();
  std::exit(exit_code);
}
}  // namespace

void watch_the_x_connection(const std::string& program, const std::string& display,
                            std::function<void()> on_loss, bool quietly) {
  lost_line = quietly ? std::string() : program + ": lost the connection to the X display " + display + "\n";
  exit_code = quietly ? 0 : 1;
  before_exit = std::move(on_loss);
  XSetIOErrorHandler(on_lost_connection);
}

void forget_before_exit() { before_exit = nullptr; }

bool x_connection_lost() { return lost; }

}  // namespace window
