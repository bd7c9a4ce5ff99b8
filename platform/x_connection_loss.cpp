#include "platform/x_connection_loss.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>

namespace pc {

namespace {
// Made beforehand: the handler allocates nothing.
std::string lost_line;
std::atomic<bool> lost{false};

int on_lost_connection(Display*) {
  lost = true;
  ssize_t written = write(STDERR_FILENO, lost_line.data(), lost_line.size());
  (void)written;  // nowhere left to say it
  std::exit(1);
}
}  // namespace

void watch_the_x_connection(const std::string& program, const std::string& display) {
  lost_line = program + ": lost the connection to the X display " + display + "\n";
  XSetIOErrorHandler(on_lost_connection);
}

bool x_connection_lost() { return lost; }

}  // namespace pc
