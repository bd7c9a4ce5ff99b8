#include "virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>

namespace e2e {

using namespace std::chrono_literals;

testing_support::ChildOptions on_display(const std::string& display,
                                         const std::vector<std::pair<std::string, std::string>>& env) {
  testing_support::ChildOptions options;
  options.unset = {"WAYLAND_DISPLAY", "MODE13_RENDERER", "MODE13_SHOW_RENDERER"};
  if (display.empty())
    options.unset.push_back("DISPLAY");
  else
    options.env.emplace_back("DISPLAY", display);
#ifdef MODE13_LSAN_SUPPRESSIONS
  options.env.emplace_back("LSAN_OPTIONS", "print_suppressions=0:suppressions=" MODE13_LSAN_SUPPRESSIONS);
#endif
  options.env.insert(options.env.end(), env.begin(), env.end());
  return options;
}

namespace {
// Xlib's own handler ends the process on any error, so a window that changed
// or went between two of the test's requests would end every test in it
// with no word of which check it was in. An error here is one line instead,
// and the test goes on: its checks, which look again or fail, decide.
int report_x_error(Display* x, XErrorEvent* error) {
  char text[160] = "";
  XGetErrorText(x, error->error_code, text, sizeof text);
  std::cerr << "X error in the test's own requests: " << text << " (request " << int{error->request_code}
            << ", resource 0x" << std::hex << error->resourceid << std::dec << ")\n";
  return 0;
}
}  // namespace

VirtualDisplay& VirtualDisplay::with(Manager manager) {
  static std::map<Manager, std::unique_ptr<VirtualDisplay>> started;
  std::unique_ptr<VirtualDisplay>& display = started[manager];
  if (!display) display.reset(new VirtualDisplay(manager));
  return *display;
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
  if (server_) {
    // A server that does not end on SIGTERM within seconds is made to (by
    // its Child's end).
    server_->signal(SIGTERM);
    server_->wait_for_end(5s);
  }
  server_.reset();
}

void VirtualDisplay::start_server() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    why_not_ = "no pipe";
    return;
  }
  // The server writes its display's number to descriptor 3 once it serves it.
  testing_support::ChildOptions options;
  options.pass_fd = fds[1];
  const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  server_ = std::make_unique<testing_support::Child>(
      std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
      std::filesystem::current_path(), options);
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
  // Handlers a test sets for a moment put this one back after them.
  static const XErrorHandler installed [[maybe_unused]] = XSetErrorHandler(report_x_error);
  if (!x_) {
    why_not_ = "cannot connect to Xvfb at " + name_;
    name_.clear();
  }
}

void VirtualDisplay::start_openbox() {
  if (!testing_support::have_command("openbox")) return;
  window_manager_ = std::make_unique<testing_support::Child>(std::vector<std::string>{"openbox", "--sm-disable"},
                                                             std::filesystem::current_path(), on_display(name_));
  // The limit only guards against a hang: a busy machine must not leave the
  // display without its manager (and the tests that need one unchecked).
  if (window_manager_answers(60s)) return;
  window_manager_.reset();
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
  if (window_manager_) {
    window_manager_->signal(SIGTERM);
    window_manager_->wait_for_end(testing_support::kChildHangGuard);
    window_manager_.reset();
  }
  if (never_mapping_wm_) XCloseDisplay(never_mapping_wm_);
  end_server();
}

std::vector<std::string> VirtualDisplay::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::istringstream out(testing_support::Child(argv, std::filesystem::current_path(), on_display(name_)).wait().out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

std::vector<Window> VirtualDisplay::visible_windows(const std::string& title_pattern) const {
  std::vector<Window> windows;
  for (const std::string& id : xdotool({"search", "--onlyvisible", "--name", title_pattern}))
    windows.push_back(static_cast<Window>(std::stoul(id)));
  return windows;
}

void VirtualDisplay::type_key(Window w, const std::string& key) const {
  xdotool({"windowfocus", "--sync", std::to_string(w)});
  xdotool({"key", key});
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
