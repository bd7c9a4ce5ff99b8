#pragma once
// The X session the end to end tests run programs in: a virtual X server
// (Xvfb, its display number chosen by the server itself through
// -displayfd, so that parallel tests never collide) of the test process's
// own, with a window manager (openbox) that is ready before any program
// runs on it; xdotool to find windows and type into them; and the programs
// started on it with the test harness's Child.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace e2e {

// What a program under test gets on display (none when it is empty):
// DISPLAY and no WAYLAND_DISPLAY; the window's renderer settings
// (MODE13_RENDERER, MODE13_SHOW_RENDERER) are those of env alone, never the
// test's own; env has the last word on the others.
testing_support::ChildOptions on_display(const std::string& display,
                                         const std::vector<std::pair<std::string, std::string>>& env = {});

// A command started on a display, in folder dir (see testing_support::Child).
class Child : public testing_support::Child {
 public:
  Child(const std::vector<std::string>& argv, const std::filesystem::path& dir, const std::string& display,
        const std::vector<std::pair<std::string, std::string>>& env = {})
      : testing_support::Child(argv, dir, on_display(display, env)) {}
};

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

class VirtualDisplay {
 public:
  enum class Manager {
    openbox,     // when installed; otherwise no window manager at all
    never_maps,  // takes every map request and ignores it
    none,        // windows are mapped as they ask
  };

  // One server per kind and process, started on first use.
  static VirtualDisplay& with(Manager manager);
  // A server of the caller's own, with no window manager, which it may end.
  static std::unique_ptr<VirtualDisplay> of_its_own();
  // Ends the server, as when a session ends under its programs.
  void end_server();

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  const std::string& why_not() const { return why_not_; }
  Display* x() const { return x_; }
  // Full screen needs a working window manager (SDL asks it through
  // _NET_WM_STATE): openbox, once it has answered.
  bool has_window_manager() const { return window_manager_ != nullptr; }

  // xdotool run on this display: the lines it wrote.
  std::vector<std::string> xdotool(const std::vector<std::string>& args) const;
  // The visible windows whose titles match (xdotool's --name pattern).
  std::vector<Window> visible_windows(const std::string& title_pattern) const;
  // A key (as xdotool names it: "space", "ctrl+c") typed into window w,
  // once w has the focus.
  void type_key(Window w, const std::string& key) const;

  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

 private:
  explicit VirtualDisplay(Manager manager);
  void start_server();
  void start_openbox();
  bool window_manager_answers(std::chrono::milliseconds limit);
  void start_never_mapping_manager();

  std::unique_ptr<testing_support::Child> server_, window_manager_;
  std::string name_, why_not_;
  Display* x_ = nullptr;
  Display* never_mapping_wm_ = nullptr;
};

// For its scope, X errors on connection x are taken in silence: a window the
// test asks about may change or go between two requests, and the refused
// call says so by its result (a null image, a zero status), which the caller
// looks at. Pending requests are flushed through before and after, so that
// no error of another's lands inside or outside it.
class XErrorsTaken {
 public:
  explicit XErrorsTaken(Display* x) : x_(x) {
    XSync(x_, False);
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XErrorsTaken() {
    XSync(x_, False);
    XSetErrorHandler(previous_);
  }
  XErrorsTaken(const XErrorsTaken&) = delete;
  XErrorsTaken& operator=(const XErrorsTaken&) = delete;

 private:
  Display* x_;
  XErrorHandler previous_ = nullptr;
};

// What a window manager sends window w when its close button is clicked.
void click_close_button(Display* x, Window w);

}  // namespace e2e
