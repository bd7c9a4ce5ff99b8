#pragma once
// The machine in a desktop window (SDL2). The window opens when the program
// first sets mode 13h and closes when it goes back to text mode. Each
// refresh, on the real clock at 70.086 Hz, shows video memory through the
// DAC, fitted 4:3 and sharp at any window size. Keys become PC key events,
// but for the window's own (recording/window_keys.h: full screen, a
// screenshot, a recording), which are never passed on. The title says when
// a recording is under way, and what became of a screenshot or recording
// shows for a moment in the picture's bottom-left corner, drawn by the
// window alone. The close button,
// SIGINT, SIGTERM and SIGHUP are stop requests (exit codes 0, 130, 143, 129); after the
// program's clean end, the executable ends by such a signal itself.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/caught_signal_stop.h"
#include "hosts/window/fps_overlay.h"
#include "hosts/window/window_presenter.h"
#include "hosts/window/window_renderer.h"
#include "machine/backend.h"
#include "machine/hardware.h"
#include "recording/screen_recorder.h"

namespace window {

struct WindowOptions {
  bool fullscreen = false;  // the window opens full screen (Alt+Enter still toggles)
  // The window stays when a program goes back to text mode, for the next
  // program to draw into (the launcher's reel); it closes with the backend.
  bool stays_open = false;
  // An X window someone else made (a screensaver's), to draw into instead of
  // a window of our own: its size is followed, its title left alone, the
  // pointer hidden over it. 0: none.
  std::uint64_t foreign_window = 0;
  bool root_window = false;  // the display's root window is the foreign window
  // The frames drawn each second, in the window's top-left corner: the
  // window's own, never in video memory, screenshots or recordings.
  bool show_fps = false;
};

class WindowBackend : public pc::Backend {
 public:
  // recorder takes the screenshots and recordings of the hotkeys; none: the
  // hotkeys do nothing (and still are not passed on). name begins the
  // failure lines and is the window's first title.
  explicit WindowBackend(std::string name, std::unique_ptr<recording::ScreenRecorder> recorder = nullptr,
                         WindowOptions options = {});
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // Opens the window on mode 13h; without a display, or when the window is
  // not shown within a few seconds, writes one line on standard error and
  // ends the program with exit code 1.
  void video_mode_changed(std::uint8_t mode) override;
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override;
  pc::Dots now() override;
  void sleep_until(pc::Dots t) override;
  std::optional<pc::InputEvent> poll_event() override;
  std::optional<pc::InputEvent> wait_event() override;

  // The window's title from now on (a recording under way still shows after it).
  void set_title(std::string title);
  // The screenshots and recordings are named after this from now on.
  void name_files_after(std::string name);

 private:
  void set_fullscreen(bool full);
  void open_window();
  void wrap_foreign_window();
  void close_window();
  std::optional<pc::InputEvent> translate(const SDL_Event& event);
  // The keys of recording/window_keys.h; true when the key was one of them.
  bool window_key(const SDL_KeyboardEvent& key);
  // A notice of the recorder's, if any, shown from now for kNoticeTime.
  void take_notice();
  void show_recording_in_title();
  // The last frame to the window: whole when the window lost what it
  // showed (a new size, an expose, full screen), else only the frame is new.
  void draw_frame(bool whole);
  // A screensaver's window that is gone (an X error said so): nothing more is drawn.
  bool foreign_window_went();
  std::optional<pc::InputEvent> window_gone_stop();
  SDL_Window* create_window(bool for_gpu);
  void choose_presenter(bool x11);

  std::string name_;
  std::string title_;
  WindowOptions options_;
  std::chrono::steady_clock::time_point epoch_;
  std::chrono::steady_clock::time_point last_pump_{};
  bool video_ready_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPresenter> presenter_;
  // Made when the first window opens and kept for every window after it;
  // a GPU that failed once is not tried again.
  std::optional<RendererPlan> renderer_plan_;
  bool have_frame_ = false;
  bool frame_shown_ = false;  // the window shows vram_ and dac_ as they stand
  std::array<std::uint8_t, pc::kScreenBytes> vram_{};
  std::array<std::uint8_t, pc::kDacBytes> dac_{};
  // Enter and F5 after a key of the window's own: their release is not
  // passed on either (indexed by recording::WindowKeyBase).
  std::array<bool, 2> swallowed_{};
  std::unique_ptr<recording::ScreenRecorder> recorder_;
  std::string shown_title_;
  FrameRate frame_rate_;  // with show_fps
  std::string notice_;   // on the picture until notice_until_
  std::chrono::steady_clock::time_point notice_until_{};
  bool gone_told_ = false;  // the foreign window's going has been handed on as a stop
  stop_signals::StopSignals signals_;  // caught while the window backend is attached
  hosts::CaughtSignalStop signal_stop_;
};

}  // namespace window
