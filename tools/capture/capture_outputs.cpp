#include "tools/capture/capture_outputs.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "hosts/caught_signal_stop.h"
#include "lib/output_file/colliding_files.h"
#include "programs/program_table.h"
#include "recording/image_files.h"
#include "recording/png_frames.h"
#include "recording/video_writer.h"

namespace capture {

using namespace recording;

namespace {

// Creates dir if needed; a message when it cannot be written to.
std::string prepare_directory(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return "cannot create directory " + dir + ": " + error.message();
  if (!std::filesystem::is_directory(dir)) return dir + " is not a directory";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return "cannot write to directory " + dir;
  return {};
}

// One animated file being written (the GIF or the video), and what became
// of it for the summary line.
template <typename Writer>
class Animation {
 public:
  Animation(const char* kind, const char* frames) : kind_(kind), frames_(frames) {}

  template <typename... Args>
  std::string open(const std::string& path, Args&&... args) {
    path_ = path;
    try {
      writer_ = std::make_unique<Writer>(path, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      throw;  // the tool's own line, at its top
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  void add(const Frame& frame) {
    if (writer_) writer_->add(frame);
  }
  // Completes it at time end; throws what the writer throws.
  void finish(pc::Dots end) {
    if (!writer_) return;
    if (writer_->empty()) {  // the program showed nothing: no file rather than an empty one
      writer_.reset();
      skipped_ = true;
      return;
    }
    writer_->finish(end);
  }
  // A recording cut short would look whole: there is none.
  void abandon() {
    if (!writer_) return;
    writer_.reset();  // removes its temporary file
    abandoned_ = true;
  }
  void drop() { writer_.reset(); }
  void describe(std::vector<std::string>& parts) const {
    if (skipped_) parts.push_back(std::string("no ") + kind_ + " (no frames to show)");
    if (abandoned_) parts.push_back(std::string("no ") + kind_ + " (interrupted)");
    if (writer_)
      parts.push_back(std::string(kind_) + " " + path_ + " (" + std::to_string(writer_->frames_written()) +
                      " " + frames_ + ")");
  }

 private:
  const char* kind_;
  const char* frames_;
  std::string path_;
  std::unique_ptr<Writer> writer_;
  bool skipped_ = false;
  bool abandoned_ = false;
};

// The run's failure is that of the earliest frame, whichever output and
// whenever it was found: the one a frame-by-frame run would have met.
constexpr std::int64_t kAfterEveryFrame = INT64_MAX;

}  // namespace

std::string colliding_outputs(const Options& options) {
  std::vector<output_file::NamedFile> outputs, inputs;
  if (!options.gif_file.empty()) outputs.push_back({"--gif", options.gif_file});
  if (!options.video_file.empty()) outputs.push_back({"--video", options.video_file});
  const std::string input = options.program + "'s input";
  if (const programs::ProgramInfo* p = programs::find_program(options.program)) {
    if (!programs::named_by_argument(p->input))
      inputs.push_back({input, std::string(programs::built_in_name(p->input))});
    else if (!options.args.empty())
      inputs.push_back({input, options.args.front()});
  }
  return output_file::colliding_files(outputs, inputs);
}

struct Outputs::Files {
  std::unique_ptr<PngFrames> png;
  Animation<GifWriter> gif{"GIF", "GIF frames"};
  Animation<VideoWriter> video{"video", "video frames"};
};

Outputs::Outputs(pc::Machine& machine, const Options& options, std::string ffmpeg)
    : machine_(machine), options_(options), ffmpeg_(std::move(ffmpeg)), files_(std::make_unique<Files>()) {}

Outputs::~Outputs() = default;

std::string Outputs::open() {
  for (const std::string* dir : {&options_.raw_dir, &options_.png_dir})
    if (!dir->empty())
      if (std::string why = prepare_directory(*dir); !why.empty()) return why;
  if (!options_.png_dir.empty())
    files_->png = std::make_unique<PngFrames>(options_.png_dir, std::thread::hardware_concurrency(), options_.png_size);
  if (!options_.gif_file.empty())
    if (std::string why = files_->gif.open(options_.gif_file, std::thread::hardware_concurrency(), options_.gif_size,
                                           options_.gif_rate);
        !why.empty())
      return why;
  if (!options_.video_file.empty()) {
    const VideoFormat format = *video_format_for(options_.video_file);
    if (std::string why = files_->video.open(options_.video_file, format, options_.video_size,
                                             EncoderPace::smallest_file, ffmpeg_, OnStopSignal::give_up,
                                             options_.video_rate.value_or(default_video_rate(format)));
        !why.empty())
      return why;
  }
  return {};
}

void Outputs::write(const Frame& frame) {
  if (!error_.empty()) return;
  if (files_->png)
    if (auto failed = files_->png->failure(); failed.frame) return fail(failed.line, failed.frame);
  try {
    if (!options_.raw_dir.empty()) write_raw_frame(options_.raw_dir, frame);
    if (files_->png) files_->png->add(frame);
    files_->gif.add(frame);
    files_->video.add(frame);
    last_shown_ = frame.shown_at;
    last_written_ = frame.number;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // A wait for a stalled ffmpeg given up on a signal: the interrupted
    // run's own line says what is left.
    if (stop_signals::StopSignals::caught()) return;
    fail(e.what(), frame.number);
  }
}

void Outputs::finish(pc::Dots now) {
  finish_png();
  if (!error_.empty()) return;
  try {
    pc::Dots end = std::max(now, last_shown_ + pc::kDotsPerRefresh);
    files_->gif.finish(end);
    files_->video.finish(end);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    fail(e.what(), kAfterEveryFrame);
  }
}

void Outputs::abandon() {
  finish_png();
  files_->gif.abandon();
  files_->video.abandon();
}

std::int64_t Outputs::last_written() const {
  return files_->png ? std::min(last_written_, files_->png->written_through()) : last_written_;
}

std::string Outputs::where() const {
  std::vector<std::string> parts;
  if (!options_.raw_dir.empty()) parts.push_back("raw frames in " + options_.raw_dir);
  if (!options_.png_dir.empty()) parts.push_back("PNG files in " + options_.png_dir);
  files_->gif.describe(parts);
  files_->video.describe(parts);
  if (parts.empty()) return "nothing written (no --raw, --png, --gif or --video)";
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// Waits for the PNG files still being written; a failure among them is the
// run's.
void Outputs::finish_png() {
  if (!files_->png) return;
  files_->png->finish();
  if (auto failed = files_->png->failure(); failed.frame) fail(failed.line, failed.frame);
}

void Outputs::fail(const std::string& why, std::int64_t frame) {
  if (error_.empty() || frame < error_frame_) {
    error_ = why;
    error_frame_ = frame;
  }
  files_->gif.drop();  // removes its temporary file
  files_->video.drop();
  machine_.request_stop(0);
}

}  // namespace capture
