#include "recording/window_recording.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include "lib/output_file/output_file.h"
#include "recording/ffmpeg_process.h"
#include "recording/held_name.h"
#include "recording/image_files.h"
#include "recording/scaled_pictures.h"
#include "recording/video_writer.h"

namespace recording {

namespace {
// Numbers 0001..9999: the names sort in order.
constexpr int kLastNumber = 9999;

// One level only: a parent that is missing as well means the name is
// wrong, and the write's failure line says so.
void make_folder(const std::string& folder) {
  // Any failure is the write's that follows, which says what is wrong.
  if (!folder.empty()) (void)::mkdir(folder.c_str(), 0777);
}

std::string leaf_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

WindowRecording::WindowRecording(std::string name, std::string folder, std::ostream& err,
                                 std::function<std::string()> find_ffmpeg)
    : WindowRecording(std::move(name), Folders{folder, folder}, err, std::move(find_ffmpeg)) {}

WindowRecording::WindowRecording(std::string name, Folders folders, std::ostream& err,
                                 std::function<std::string()> find_ffmpeg)
    : name_(std::move(name)), folders_(std::move(folders)), stem_(name_), err_(err), find_ffmpeg_(std::move(find_ffmpeg)) {}

// Each frame it is given as a screenshot of its own.
class WindowRecording::ScreenshotWriter : public FrameWriter {
 public:
  explicit ScreenshotWriter(WindowRecording& owner) : owner_(owner) {}
  void add(const Frame& frame) override {
    if (owner_.folders_.make_missing) make_folder(owner_.folders_.pictures);
    std::string hidden = output_file::hidden_name(owner_.folders_.pictures, ".png");
    try {
      write_picture_png(hidden, frame.vram.data(), frame.dac.data(), kPictureSize);
    } catch (const std::exception& e) {
      int number = output_file::first_free_number(owner_.series(".png"), 1, kLastNumber);
      owner_.say_failure(e.what(), hidden, owner_.series(".png")(std::max(number, 1)));
      return;
    }
    owner_.claim(hidden, ".png", 1, "");
  }
  void finish(pc::Dots) override {}

 private:
  WindowRecording& owner_;
};

// The threads call back into this object to claim names and report, so they must end while its
// members still exist. A recording still open ends one refresh after its last frame was shown.
WindowRecording::~WindowRecording() {
  if (recording_) stop_recording(shown_.shown_at + pc::kDotsPerRefresh);
  finishing_.clear();  // each waits for its thread
  screenshots_.reset();
}

// The number counts frames from 1, so 0 means that nothing has been shown yet; take_screenshot
// relies on that.
void WindowRecording::frame_shown(const std::uint8_t* vram, const std::uint8_t* dac, pc::Dots at) {
  std::copy(vram, vram + shown_.vram.size(), shown_.vram.begin());
  std::copy(dac, dac + shown_.dac.size(), shown_.dac.begin());
  ++shown_.number;
  shown_.shown_at = at;
  if (recording_) recording_->push(shown_);
}

std::function<std::string(int)> WindowRecording::series(const std::string& extension) const {
  const std::string& folder = folder_for(extension);
  std::string name;
  {
    std::lock_guard lock(stem_mutex_);
    name = stem_;
  }
  std::string stem = (folder == "." ? "" : folder + "/") + name + "-";
  return [stem, extension](int n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    return stem + number + extension;
  };
}

const std::string& WindowRecording::folder_for(const std::string& extension) const {
  return extension == ".png" ? folders_.pictures : folders_.videos;
}

void WindowRecording::name_files_after(std::string name) {
  std::lock_guard lock(stem_mutex_);
  stem_ = std::move(name);
}

std::string WindowRecording::shown_name(const std::string& path) const {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  std::string folder = path.substr(0, slash);
  std::error_code error;
  if (std::filesystem::equivalent(folder, std::filesystem::current_path(error), error)) return leaf_of(path);
  const char* home = std::getenv("HOME");
  std::ostringstream shown;
  const std::string home_folder = home ? home : "";
  if (home_folder.size() > 1 && (folder == home_folder || folder.starts_with(home_folder + "/")))
    shown << '~' << std::string_view(folder).substr(home_folder.size());
  else
    shown << folder;
  shown << '/' << leaf_of(path);
  return shown.str();
}

void WindowRecording::claim(const std::string& hidden, const std::string& extension, int first,
                            const std::string& what) {
  std::string why;
  std::string got = output_file::claim_first_free(hidden, series(extension), first, kLastNumber, why);
  if (got.empty())
    say(why, why);
  else
    say("wrote " + leaf_of(got) + what, "saved " + shown_name(got) + what);
}

void WindowRecording::take_screenshot() {
  if (shown_.number == 0) {
    say("no frame shown yet, so no screenshot");
    return;
  }
  // Written on a thread of its own: syncing a file to disk can take a while.
  if (!screenshots_)
    screenshots_ = std::make_unique<BackgroundRecording>(
        [this] { return std::make_unique<ScreenshotWriter>(*this); }, [](const BackgroundRecording::Outcome&) {},
        kQueuedFrames);
  // The outcome callback above is empty because the writer reports each file itself; only a frame
  // the queue refuses is reported here.
  if (!screenshots_->push(shown_)) say("too many screenshots at once: this one is dropped");
}

// A recording that has failed counts as stopped, so the key then starts a new one instead of
// needing a second press.
void WindowRecording::toggle_recording(pc::Dots now) {
  if (recording_ && !recording_->failed())
    stop_recording(now);
  else
    start_recording(now);
}

void WindowRecording::start_recording(pc::Dots now) {
  stop_recording(now);  // one that failed: its line is out already
  std::string ffmpeg = find_ffmpeg_();
  const std::string extension = ffmpeg.empty() ? ".gif" : ".mp4";
  if (ffmpeg.empty()) say(std::string(kNoFfmpeg) + ": recording a GIF instead");
  // The name is ours from now on, so the title shows the file's own.
  if (folders_.make_missing) make_folder(folder_for(extension));
  std::string why;
  std::optional<HeldName> held = HeldName::first_free(series(extension), 1, kLastNumber, why);
  if (!held) {
    say(why);  // at once: a recording that could never get a name does not start
    return;
  }
  recording_name_ = leaf_of(held->path);
  {
    std::lock_guard lock(err_mutex_);
    notice_ = "recording " + shown_name(held->path) + "...";
  }
  std::string hidden = output_file::hidden_name(folder_for(extension), extension);
  auto open = [hidden, ffmpeg]() -> std::unique_ptr<FrameWriter> {
    if (ffmpeg.empty())
      return std::make_unique<FrameWriterOf<GifWriter>>(hidden, std::thread::hardware_concurrency(), kGifSize,
                                                       kGifRate);
    // A stop signal ends the program, whose end finishes the video; an
    // ffmpeg that has stalled by then is given up on, and the file with it,
    // so the first signal always ends the program. At capture's rate for an .mp4.
    return std::make_unique<FrameWriterOf<VideoWriter>>(hidden, VideoFormat::mp4, kVideoSize,
                                                         EncoderPace::real_time, ffmpeg,
                                                         OnStopSignal::finish_unless_stalled,
                                                         default_video_rate(VideoFormat::mp4));
  };
  auto done = [this, hidden, extension, held = *held](const BackgroundRecording::Outcome& outcome) {
    if (!outcome.error.empty()) {
      held.give_up();
      say_failure(outcome.error, hidden, held.path);
      return;
    }
    std::ostringstream what;
    what << " (" << std::fixed << std::setprecision(1)
         << static_cast<double>(outcome.end - outcome.first_shown) / pc::kDotClockHz << " s";
    if (outcome.dropped > 0)
      what << "; " << outcome.dropped << " of " << outcome.frames + outcome.dropped
           << " frames dropped: the encoder fell behind, the frames before them stay on longer";
    what << ")";
    if (held.fill_with(hidden))
      say("wrote " + leaf_of(held.path) + what.str(), "saved " + shown_name(held.path) + what.str());
    else  // something else stands under the name now: the next free one
      claim(hidden, extension, held.number + 1, what.str());
  };
  recording_ = std::make_unique<BackgroundRecording>(open, done, kQueuedFrames);
  // It starts with the frame on screen now.
  Frame first = shown_;
  first.shown_at = now;
  recording_->push(first);
}

// Does not wait for the encoder: the closed recording moves to finishing_, which leaves recording_
// empty, so new frames no longer reach it and another can start at once.
void WindowRecording::stop_recording(pc::Dots now) {
  if (!recording_) return;
  recording_->close(now);
  // Done ones have nothing left to wait for.
  std::erase_if(finishing_, [](const auto& r) { return r->done(); });
  finishing_.push_back(std::move(recording_));
  recording_name_.clear();
}

std::string WindowRecording::status() const {
  if (!recording_ || recording_->failed()) return {};
  return "recording " + recording_name_;
}

// The hidden name means nothing to the user, so each place it appears in the message gets the
// visible name instead.
void WindowRecording::say_failure(std::string why, const std::string& hidden, const std::string& name) {
  for (std::size_t at; (at = why.find(hidden)) != std::string::npos;) why.replace(at, hidden.size(), name);
  say(why);
}

std::string WindowRecording::take_notice() {
  std::lock_guard lock(err_mutex_);
  return std::exchange(notice_, {});
}

void WindowRecording::say(const std::string& line) { say(line, line); }

void WindowRecording::say(const std::string& line, const std::string& notice) {
  std::lock_guard lock(err_mutex_);
  err_ << name_ << ": " << line << "\n" << std::flush;
  notice_ = notice;
}

}  // namespace recording
