// mode13: the launcher (tools/mode13) with its effects in a window
// (hosts/window/window_effects).
#include "hosts/window/window_effects.h"
#include "lib/command_line/tool_main.h"
#include "lib/stop_signals/stop_signals.h"
#include "tools/mode13/launcher.h"

int main(int argc, char** argv) {
  const int code = command_line::run_tool("mode13", [&] {
    return mode13::launcher_main(argc, argv, [](const mode13::Screen& screen) {
      window::WindowOptions options;
      options.fullscreen = screen.fullscreen;
      options.foreign_window = screen.window_id;
      options.root_window = screen.root;
      options.show_fps = screen.show_fps;
      return std::make_unique<window::WindowEffects>("mode13", screen.pictures_folder, screen.videos_folder, options);
    });
  });
  // The window is closed by now: end as the
  // signal asked, so that a shell or script that started the reel stops too.
  if (int sig = stop_signals::StopSignals::caught()) stop_signals::StopSignals::end_by(sig);
  return code;
}
