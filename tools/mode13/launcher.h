#pragma once
// mode13, the one command for people: with no effect named, the reel (all
// seven, one after another, each on its built-in file for --seconds, over
// and over until the user ends it); `mode13 NAME [PICTURE]` one effect, on
// its built-in file or the user's picture. Whatever shows the effects is
// the caller's: the window on a desktop, the headless machine in a test.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hosts/effect_runner.h"
#include "tools/mode13/reel_schedule.h"

namespace mode13 {

// The command line's words as the launcher's options take them.
struct Arguments {
  std::string name, picture_path, seconds_text, window_text;
  bool fullscreen = false, list = false, root = false, fps = false;
};
// mode13's options, bound to arguments, with --help's text: what
// launcher_main parses and the bash completion is written from.
std::unique_ptr<CLI::App> make_app(Arguments& arguments);

struct Screen {
  bool fullscreen = false;
  // Where the window's screenshots and recordings go (tools/mode13/user_folders.h).
  std::string pictures_folder, videos_folder;
  // A screensaver's: the X window to draw into (0: none), or the root window.
  std::uint64_t window_id = 0;
  bool root = false;
  bool show_fps = false;  // the frames drawn each second, in a corner of the window
};

using MakeRunner = std::function<std::unique_ptr<hosts::EffectRunner>(const Screen&)>;

// The launcher's command line to its exit code. Lines go to standard output
// (--list, --help, --version) and standard error (one line for a failure).
int launcher_main(int argc, char** argv, const MakeRunner& make_runner);

}  // namespace mode13
