#pragma once
// A virtual X server (Xvfb) of the test process's own, with a window manager
// that is ready before any program runs on it.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace e2e {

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
  bool has_window_manager() const { return wm_pid_ > 0; }

  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

 private:
  explicit VirtualDisplay(Manager manager);
  void start_server();
  void start_openbox();
  bool window_manager_answers(std::chrono::milliseconds limit);
  void start_never_mapping_manager();

  pid_t pid_ = -1;
  pid_t wm_pid_ = -1;
  std::string name_, why_not_;
  Display* x_ = nullptr;
  Display* never_mapping_wm_ = nullptr;
};

// What a window manager sends window w when its close button is clicked.
void click_close_button(Display* x, Window w);

}  // namespace e2e
