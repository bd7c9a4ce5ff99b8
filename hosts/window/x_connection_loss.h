#pragma once
// When the X server goes away under a running window (the session ends, the
// server is killed), Xlib calls its I/O error handler, which must not return.
// Its default ends the process with exit(), whose destructors then ask SDL to
// close the window over the dead connection, and SDL waits for an answer for
// ever: a process spinning on a core, with nothing on screen. Ours says what
// happened in one line and notes the loss, so that the window's teardown
// leaves SDL alone, then ends the process the same way (a recording under
// way still finishes).

#include <functional>
#include <string>

namespace window {

// From now on, losing the X connection ends the process with exit code 1
// and the line "PROGRAM: lost the connection to the X display DISPLAY",
// after before_exit (which finishes a recording under way: the process ends
// from inside Xlib, and nothing on the stack is unwound). quietly: a
// screensaver's, whose session ended; no line, exit code 0.
void watch_the_x_connection(const std::string& program, const std::string& display,
                            std::function<void()> before_exit, bool quietly = false);

// before_exit is no longer to be called (what it finishes has gone).
void forget_before_exit();

// Whether the connection was lost: nothing may be asked of SDL's video any
// more.
bool x_connection_lost();

}  // namespace window
