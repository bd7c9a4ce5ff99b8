#pragma once
// capture's command line: the words as CLI11 takes them (make_app, which
// --help and the bash completion also read), then those words checked into
// the Options of one run, or the one line that says why not.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "recording/frame_rates.h"
#include "recording/scaled_pictures.h"
#include "recording/video_writer.h"

namespace capture {

struct Options {
  std::int64_t frames = 300;
  std::vector<std::string> keys;  // "N:NAME"
  std::string raw_dir, png_dir, gif_file;
  std::string video_file;
  recording::PictureSize video_size = recording::kVideoSize;
  // None: the format's default (recording::default_video_rate).
  std::optional<recording::VideoRate> video_rate;
  recording::VideoRate gif_rate = recording::kGifRate;
  recording::PictureSize gif_size = recording::kGifSize;
  recording::PictureSize png_size = recording::kPictureSize;
  bool bench = false;
  bool progress = false;  // the progress line on err while it works
  std::string program;
  std::vector<std::string> args;
};

// The options as given, kept as text until they are checked.
struct Words {
  std::string frames = std::to_string(Options{}.frames);
  std::string seconds, size, fps;
  std::vector<std::string> keys;
  std::string raw_dir, png_dir, gif_file, video_file;
  bool fill = false, bench = false, list = false;
  bool frames_given = false;  // --frames on the command line, not its default
  std::vector<std::string> rest;  // PROGRAM [ARG...]
};

// capture's options, bound to words; --help's text with them.
std::unique_ptr<CLI::App> make_app(Words& words);

// The words checked, in the order capture has always checked them: the
// options of the run (progress still false), or capture's failure line
// (without the "capture: " its lines begin with).
std::variant<Options, std::string> options_from(const Words& words);

}  // namespace capture
