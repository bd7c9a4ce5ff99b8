#pragma once
// What capture writes each recorded frame to: the raw frames, the PNG
// files, the GIF and the video, as the options ask. The first failure stops
// the program (through its normal end) and is kept for the report; the
// summary line says what became of each.

#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "recording/frame_recorder.h"
#include "tools/capture/capture_options.h"

namespace capture {

// The GIF and the video must be files of their own, and neither the file
// the program reads (plasma.dat in the current folder, or the picture its
// first argument names). Empty when they are.
std::string colliding_outputs(const Options& options);

class Outputs {
 public:
  Outputs(pc::Machine& machine, const Options& options, std::string ffmpeg);
  ~Outputs();

  // Creates the folders and opens the files; a line when one cannot be.
  std::string open();
  void write(const recording::Frame& frame);
  // The recording is over at time now: completes the PNG files, the GIF and
  // the video.
  void finish(pc::Dots now);
  // The recording was interrupted. Frames already written are whole and stay.
  void abandon();

  const std::string& error() const { return error_; }
  // The last frame written to every output, with every frame before it.
  std::int64_t last_written() const;
  // What was written where, for the summary line.
  std::string where() const;

 private:
  struct Files;
  void finish_png();
  void fail(const std::string& why, std::int64_t frame);

  pc::Machine& machine_;
  const Options& options_;
  std::string ffmpeg_;
  std::unique_ptr<Files> files_;
  std::string error_;
  std::int64_t error_frame_ = 0;
  pc::Dots last_shown_ = 0;
  std::int64_t last_written_ = 0;
};

}  // namespace capture
