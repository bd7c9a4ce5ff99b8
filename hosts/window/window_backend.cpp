#include "hosts/window/window_backend.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "hosts/window/fps_overlay.h"
#include "hosts/window/gpu_presenter.h"
#include "hosts/window/window_keymap.h"
#include "hosts/window/window_show.h"
#include "hosts/window/x_connection_loss.h"
#include "hosts/window/x_foreign_window.h"
#include "hosts/window/x_shm_presenter.h"
#include "machine/program.h"
#include "recording/window_keys.h"

namespace window {

namespace {
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
// Events are fetched from the display server at most this often; the
// machine asks at every port read of a retrace wait.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);
// read_key's wait wakes this often to look for a signal.
constexpr int kWaitSliceMs = 20;
// How long a notice stays on the picture, by the window's clock.
constexpr auto kNoticeTime = std::chrono::seconds(2);
// A window manager maps a new window within milliseconds; one that has not
// after this long never will.
constexpr int kShowTimeoutSeconds = 5;

// The renderer of a window whose X server went away: never destroyed, since
// that would wait for the dead server or crash on it; held here, so it is
// not a leak.
WindowPresenter* abandoned_presenter = nullptr;

bool is_enter(SDL_Scancode s) { return s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER; }

// The key of the window's table a scancode is, whatever the modifiers.
std::optional<recording::WindowKeyBase> key_base(SDL_Scancode s) {
  if (is_enter(s)) return recording::WindowKeyBase::enter;
  if (s == SDL_SCANCODE_F5) return recording::WindowKeyBase::f5;
  return std::nullopt;
}
}  // namespace

WindowBackend::WindowBackend(std::string name, std::unique_ptr<recording::ScreenRecorder> recorder, WindowOptions options)
    : name_(name),
      title_(std::move(name)),
      options_(options),
      epoch_(std::chrono::steady_clock::now()),
      recorder_(std::move(recorder)) {}

WindowBackend::~WindowBackend() {
  forget_before_exit();
  close_window();
  if (x_connection_lost()) return;  // SDL would wait for the dead server
  if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void WindowBackend::video_mode_changed(std::uint8_t mode) {
  if (mode == pc::kGraphicsMode && !window_) open_window();
  if (mode != pc::kGraphicsMode && !options_.stays_open) close_window();
}

void WindowBackend::name_files_after(std::string name) {
  if (recorder_) recorder_->name_files_after(std::move(name));
}

void WindowBackend::set_title(std::string title) {
  title_ = std::move(title);
  if (!window_ || options_.foreign_window || options_.root_window) return;
  if (recorder_) {
    show_recording_in_title();
  } else if (title_ != shown_title_) {
    SDL_SetWindowTitle(window_, title_.c_str());
    shown_title_ = title_;
  }
}

// Full screen hides the pointer, which would sit over the picture.
void WindowBackend::set_fullscreen(bool full) {
  SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  draw_frame(true);
}

void WindowBackend::open_window() {
  auto fail = [this](const std::string& cause) {
    std::cerr << name_ << ": cannot open a window: " << cause << "\n" << std::flush;
    throw pc::ProgramExit{1};
  };
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  bool x = x_display && *x_display;
  bool wayland = wayland_display && *wayland_display;
  // Without a display server SDL would settle for an off-screen video
  // driver (a window nobody sees) or wait on devices: end at once instead.
  if (!x && !wayland) fail("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
  if (!video_ready_) {
    // Only the display servers named in the environment, so that a server
    // that cannot be reached is an error and not an invisible window.
    std::string drivers = x && wayland ? "x11,wayland" : x ? "x11" : "wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // Signals are ours (they carry exit codes); the window surface is
    // filled by our own scaler and must not go through a software renderer.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::string where = x ? std::string("X display ") + x_display
                            : std::string("Wayland display ") + wayland_display;
      fail("cannot connect to the " + where + " (" + SDL_GetError() + ")");
    }
    video_ready_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // A screensaver's display closing is its session's end: nothing to say.
    if (x && driver && std::strcmp(driver, "x11") == 0)
      watch_the_x_connection(name_, x_display, [this] { recorder_.reset(); },
                             options_.foreign_window || options_.root_window);
  }
  if (options_.root_window && !options_.foreign_window) {
    if (std::optional<std::uint64_t> root = x_root_window(x_display)) options_.foreign_window = *root;
  }
  if (options_.foreign_window || options_.root_window) {
    if (!x) fail("a window to draw into is an X window, and DISPLAY is not set");
    if (!x_window_exists(x_display, options_.foreign_window)) {
      char id[32];
      std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(options_.foreign_window));
      fail(std::string("there is no X window ") + id + " to draw into");
    }
    wrap_foreign_window();
    if (!window_) fail("cannot draw into X window " + std::to_string(options_.foreign_window) + " (" + SDL_GetError() + ")");
    have_frame_ = false;
    frame_shown_ = false;
    return;
  }
  choose_presenter(x);
  if (!window_) fail(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  if (!show_window_within(window_, std::chrono::seconds(kShowTimeoutSeconds))) {
    close_window();
    fail("the window manager did not show it within " + std::to_string(kShowTimeoutSeconds) +
         " seconds");
  }
  SDL_StopTextInput();  // keys only: no input method
  have_frame_ = false;
  shown_title_ = title_;
  frame_shown_ = false;
  if (options_.fullscreen) set_fullscreen(true);
}

SDL_Window* WindowBackend::create_window(bool for_gpu) {
  // Made hidden: showing it is the step that can wait for ever.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | (for_gpu ? SDL_WINDOW_OPENGL : 0);
  return SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          kDefaultWidth, kDefaultHeight, flags);
}

// The foreign window is drawn by the CPU (the surface renderer): a GL context would
// have to suit a visual chosen by whoever made the window.
void WindowBackend::wrap_foreign_window() {
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(options_.foreign_window)));
  if (!window_) return;
  follow_foreign_window(window_, options_.foreign_window);
  SDL_ShowCursor(SDL_DISABLE);
  presenter_ = make_cpu_presenter(window_);
  shown_title_ = title_;
}

// The GPU where the plan says to try it and a renderer comes up; otherwise
// the surface, in a window of its own (one made for GL may not suit it).
void WindowBackend::choose_presenter(bool x11) {
  if (!renderer_plan_) {
    std::optional<bool> direct;
    if (x11) direct = x_server_offers_direct_rendering(std::getenv("DISPLAY"));
    renderer_plan_ = plan_renderer(std::getenv("MODE13_RENDERER"), direct);
    if (!renderer_plan_->warning.empty())
      std::cerr << name_ << ": " << renderer_plan_->warning << "\n" << std::flush;
  }
  RendererPlan& plan = *renderer_plan_;
  const bool say_which = renderer_line_wanted(std::getenv("MODE13_SHOW_RENDERER"));
  std::string why_surface = plan.why_surface;
  if (plan.try_gpu) {
    window_ = create_window(true);
    if (!window_) return;
    std::string why;
    if (auto gpu = GpuPresenter::create(window_, plan.forced, why)) {
      if (say_which)
        std::cerr << name_ << ": the window is drawn by the gpu renderer (" << gpu->description()
                  << ")\n" << std::flush;
      presenter_ = std::move(gpu);
      return;
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    plan.try_gpu = false;
    plan.why_surface = why_surface = why;
    if (plan.forced)
      std::cerr << name_ << ": MODE13_RENDERER=gpu: " << why << "; drawing by the surface instead\n"
                << std::flush;
  }
  window_ = create_window(false);
  if (!window_) return;
  presenter_ = make_cpu_presenter(window_);
  presenter_->set_notice(notice_);
  if (say_which)
    std::cerr << name_ << ": the window is drawn by the surface renderer (" << presenter_->description()
              << "; " << why_surface << ")\n" << std::flush;
}

void WindowBackend::close_window() {
  if (!window_) return;
  if (recorder_) recorder_->stop_recording(now());  // the program is leaving the screen
  if (x_connection_lost()) {
    // The process is ending; the window and its renderer stay as they are.
    abandoned_presenter = presenter_.release();
    window_ = nullptr;
    return;
  }
  presenter_.reset();  // its renderer or staging surface goes before the window
  if (options_.foreign_window)
    destroy_foreign_window(window_);
  else
    SDL_DestroyWindow(window_);
  window_ = nullptr;
  swallowed_ = {};
}

void WindowBackend::present(const std::uint8_t* vram, const std::uint8_t* dac) {
  take_notice();
  // A frame the window already shows needs no drawing: a program that
  // waits for retraces without changing anything costs next to nothing.
  if (frame_shown_ && std::memcmp(vram_.data(), vram, vram_.size()) == 0 &&
      std::memcmp(dac_.data(), dac, dac_.size()) == 0)
    return;
  std::memcpy(vram_.data(), vram, vram_.size());
  std::memcpy(dac_.data(), dac, dac_.size());
  have_frame_ = true;
  if (recorder_) {
    recorder_->frame_shown(vram, dac, now());
    show_recording_in_title();  // a recording that failed leaves the title
  }
  draw_frame(false);
  if (options_.show_fps && frame_shown_ && presenter_ && frame_rate_.frame_drawn(std::chrono::steady_clock::now()))
    presenter_->set_overlay(frame_rate_.text());
}

// A key of the window's own table, done here and never passed on; its
// release is swallowed too.
bool WindowBackend::window_key(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  const std::optional<recording::WindowKeyBase> base = key_base(key.scancode);
  if (!base) return false;
  const recording::WindowKey* found = recording::find_window_key(*base, key.mod & KMOD_CTRL, key.mod & KMOD_ALT,
                                                                 key.mod & KMOD_SHIFT);
  if (!found) return false;
  swallowed_[static_cast<std::size_t>(*base)] = true;
  if (event.repeat) return true;
  switch (found->action) {
    case recording::WindowKeyAction::full_screen:
      set_fullscreen(!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN));
      break;
    case recording::WindowKeyAction::screenshot:
      if (recorder_) recorder_->take_screenshot();
      break;
    case recording::WindowKeyAction::record:
      if (recorder_) recorder_->toggle_recording(now());
      break;
  }
  if (recorder_) {
    show_recording_in_title();
    take_notice();
  }
  return true;
}

void WindowBackend::take_notice() {
  if (!recorder_) return;
  const auto t = std::chrono::steady_clock::now();
  std::string notice = recorder_->take_notice();
  if (!notice.empty()) {
    notice_ = std::move(notice);
    notice_until_ = t + kNoticeTime;
  } else if (notice_.empty() || t < notice_until_) {
    return;
  } else {
    notice_.clear();
  }
  if (!presenter_) return;
  presenter_->set_notice(notice_);
  draw_frame(false);  // the notice is in the picture: shown, or covered again
}

void WindowBackend::show_recording_in_title() {
  std::string status = recorder_->status();
  std::string title = status.empty() ? title_ : title_ + " - " + status;
  if (title == shown_title_ || !window_ || options_.foreign_window || options_.root_window) return;
  SDL_SetWindowTitle(window_, title.c_str());
  shown_title_ = title;
}

void WindowBackend::draw_frame(bool whole) {
  frame_shown_ = false;
  if (!window_ || !presenter_ || !have_frame_ || foreign_window_went()) return;
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
  frame_shown_ = presenter_->show(vram_.data(), dac_.data(), whole);
}

pc::Dots WindowBackend::now() {
  auto elapsed = std::chrono::steady_clock::now() - epoch_;
  return pc::dots_from_nanoseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void WindowBackend::sleep_until(pc::Dots t) {
  std::this_thread::sleep_until(epoch_ + std::chrono::nanoseconds(pc::nanoseconds_from_dots(t)));
}

bool WindowBackend::foreign_window_went() {
  return (options_.foreign_window || options_.root_window) && window_ && foreign_window_gone(std::getenv("DISPLAY"));
}

// The window's going is one stop request, as a signal is: asked again, the
// machine would be handed it for ever.
std::optional<pc::InputEvent> WindowBackend::window_gone_stop() {
  if (gone_told_ || !foreign_window_went()) return std::nullopt;
  gone_told_ = true;
  return pc::InputEvent::stop_request(0);
}

std::optional<pc::InputEvent> WindowBackend::poll_event() {
  if (auto stop = signal_stop_.take()) return stop;
  if (auto stop = window_gone_stop()) return stop;
  if (!video_ready_) return std::nullopt;
  auto t = std::chrono::steady_clock::now();
  if (t - last_pump_ >= kPumpInterval) {
    SDL_PumpEvents();
    last_pump_ = t;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    if (auto e = translate(event)) return e;
  return std::nullopt;
}

std::optional<pc::InputEvent> WindowBackend::wait_event() {
  for (;;) {
    if (auto stop = signal_stop_.take()) return stop;
    if (auto stop = window_gone_stop()) return stop;
    if (!video_ready_) {
      // No window, so no keyboard: only a signal can come.
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
      continue;
    }
    take_notice();  // a program waiting for a key still has its notices come and go
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kWaitSliceMs))
      if (auto e = translate(event)) return e;
  }
}

std::optional<pc::InputEvent> WindowBackend::translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return pc::InputEvent::stop_request(0);
    case SDL_SYSWMEVENT:
      // The window we were given went away: the screensaver's end.
      if (window_ && options_.foreign_window && !gone_told_ && event.syswm.msg &&
          ends_foreign_window(*event.syswm.msg, options_.foreign_window)) {
        gone_told_ = true;
        return pc::InputEvent::stop_request(0);
      }
      return std::nullopt;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return pc::InputEvent::stop_request(0);
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          draw_frame(true);
          break;
        default:
          break;
      }
      return std::nullopt;
    case SDL_KEYDOWN:
      if (window_ && window_key(event.key)) return std::nullopt;
      return pc_key_event(event.key.keysym.scancode, event.key.keysym.mod, true);
    case SDL_KEYUP:
      if (auto base = key_base(event.key.keysym.scancode); base && swallowed_[static_cast<std::size_t>(*base)]) {
        swallowed_[static_cast<std::size_t>(*base)] = false;
        return std::nullopt;
      }
      return pc_key_event(event.key.keysym.scancode, event.key.keysym.mod, false);
    default:
      return std::nullopt;
  }
}

}  // namespace window
