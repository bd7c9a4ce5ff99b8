#include "recording/window_recording.h"

#include <cstdio>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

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

std::string leaf_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

WindowRecording::WindowRecording(std::string name, std::string folder, std::ostream& err,
                                 std::function<std::string()> find_ffmpeg)
    : name_(std::move(name)), folder_(std::move(folder)), err_(err), find_ffmpeg_(std::move(find_ffmpeg)) {}

// Each frame it is given as a screenshot of its own.
class WindowRecording::ScreenshotWriter : public FrameWriter {
 public:
  explicit ScreenshotWriter(WindowRecording& owner) : owner_(owner) {}
  void add(const Frame& frame) override {
    std::string hidden = output_file::hidden_name(owner_.folder_, ".png");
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

WindowRecording::~WindowRecording() {
  if (recording_) stop_recording(shown_.shown_at + pc::kDotsPerRefresh);
  finishing_.clear();  // each waits for its thread
  screenshots_.reset();
}

void WindowRecording::frame_shown(const std::uint8_t* vram, const std::uint8_t* dac, pc::Dots at) {
  std::copy(vram, vram + shown_.vram.size(), shown_.vram.begin());
  std::copy(dac, dac + shown_.dac.size(), shown_.dac.begin());
  ++shown_.number;
  shown_.shown_at = at;
  if (recording_) recording_->push(shown_);
}

std::function<std::string(int)> WindowRecording::series(const std::string& extension) const {
  std::string stem = (folder_ == "." ? "" : folder_ + "/") + name_ + "-";
  return [stem, extension](int n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    return stem + number + extension;
  };
}

void WindowRecording::claim(const std::string& hidden, const std::string& extension, int first,
                            const std::string& what) {
  std::string why;
  std::string got = output_file::claim_first_free(hidden, series(extension), first, kLastNumber, why);
  say(got.empty() ? why : "wrote " + leaf_of(got) + what);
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
  if (!screenshots_->push(shown_)) say("too many screenshots at once: this one is dropped");
}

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
  std::string why;
  std::optional<HeldName> held = HeldName::first_free(series(extension), 1, kLastNumber, why);
  if (!held) {
    say(why);  // at once: a recording that could never get a name does not start
    return;
  }
  recording_name_ = leaf_of(held->path);
  std::string hidden = output_file::hidden_name(folder_, extension);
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
      say("wrote " + leaf_of(held.path) + what.str());
    else  // something else stands under the name now: the next free one
      claim(hidden, extension, held.number + 1, what.str());
  };
  recording_ = std::make_unique<BackgroundRecording>(open, done, kQueuedFrames);
  // It starts with the frame on screen now.
  Frame first = shown_;
  first.shown_at = now;
  recording_->push(first);
}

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

void WindowRecording::say_failure(std::string why, const std::string& hidden, const std::string& name) {
  for (std::size_t at; (at = why.find(hidden)) != std::string::npos;) why.replace(at, hidden.size(), name);
  say(why);
}

void WindowRecording::say(const std::string& line) {
  std::lock_guard lock(err_mutex_);
  err_ << name_ << ": " << line << "\n" << std::flush;
}

}  // namespace recording
