#include "virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>

namespace e2e {

using namespace std::chrono_literals;

namespace {
// Quiet: the server's and the window manager's chatter is not the test's.
void output_to_null() {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
}
}  // namespace

VirtualDisplay& VirtualDisplay::with(Manager manager) {
  if (manager == Manager::never_maps) {
    static VirtualDisplay display(Manager::never_maps);
    return display;
  }
  static VirtualDisplay display(Manager::openbox);
  return display;
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::of_its_own() {
  return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(Manager::none));
}

VirtualDisplay::VirtualDisplay(Manager manager) {
  start_server();
  if (!ok()) return;
  if (manager == Manager::openbox)
    start_openbox();
  else if (manager == Manager::never_maps)
    start_never_mapping_manager();
}

void VirtualDisplay::end_server() {
  if (x_) XCloseDisplay(x_);  // first: Xlib would end this process on the lost connection
  x_ = nullptr;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // A server that does not end on SIGTERM within seconds is made to.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  pid_ = -1;
}

void VirtualDisplay::start_server() {
  int fds[2];
  if (pipe(fds) != 0) {
    why_not_ = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    output_to_null();
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    why_not_ = "Xvfb did not start (is it installed?)";
    return;
  }
  name_ = ":" + number;
  x_ = XOpenDisplay(name_.c_str());
  if (!x_) {
    why_not_ = "cannot connect to Xvfb at " + name_;
    name_.clear();
  }
}

void VirtualDisplay::start_openbox() {
  if (std::system("command -v openbox >/dev/null 2>&1") != 0) return;
  wm_pid_ = fork();
  if (wm_pid_ == 0) {
    output_to_null();
    setenv("DISPLAY", name_.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The limit only guards against a hang: a busy machine must not leave the
  // display without its manager (and the tests that need one unchecked).
  if (window_manager_answers(60s)) return;
  kill(wm_pid_, SIGTERM);
  waitpid(wm_pid_, nullptr, 0);
  wm_pid_ = -1;
}

// Openbox announces itself on the root window before its event loop runs,
// and a window mapped in that gap is never handled: the program would wait
// for its map for ever. So the manager counts as ready only once it has
// answered a request from its loop: _NET_FRAME_EXTENTS set on a probe window
// of our own. The request is sent again every 10 ms, since one sent in the
// gap is lost as well.
bool VirtualDisplay::window_manager_answers(std::chrono::milliseconds limit) {
  Window root = DefaultRootWindow(x_);
  Window probe = XCreateSimpleWindow(x_, root, 0, 0, 1, 1, 0, 0, 0);
  Atom request = XInternAtom(x_, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom extents = XInternAtom(x_, "_NET_FRAME_EXTENTS", False);
  bool answered = false;
  auto until = std::chrono::steady_clock::now() + limit;
  while (!answered && std::chrono::steady_clock::now() < until) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(x_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(x_, False);
    std::this_thread::sleep_for(10ms);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success && data) {
      answered = count == 4;
      XFree(data);
    }
  }
  XDestroyWindow(x_, probe);
  XSync(x_, False);
  return answered;
}

// Holding the root's substructure redirect makes every map request of
// another client come here, where it is never answered: the window stays
// unmapped, as under a window manager that has stopped working.
void VirtualDisplay::start_never_mapping_manager() {
  never_mapping_wm_ = XOpenDisplay(name_.c_str());
  if (!never_mapping_wm_) {
    why_not_ = "cannot connect to Xvfb at " + name_;
    name_.clear();
    return;
  }
  XSelectInput(never_mapping_wm_, DefaultRootWindow(never_mapping_wm_), SubstructureRedirectMask);
  XSync(never_mapping_wm_, False);
}

VirtualDisplay::~VirtualDisplay() {
  if (wm_pid_ > 0) {
    kill(wm_pid_, SIGTERM);
    waitpid(wm_pid_, nullptr, 0);
  }
  if (never_mapping_wm_) XCloseDisplay(never_mapping_wm_);
  end_server();
}

void click_close_button(Display* x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &e);
  XFlush(x);
}

}  // namespace e2e
