#include "recording/video_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "display/dac_colour.h"
#include "display/frame_scaler.h"
#include "lib/file_names/file_names.h"
#include "lib/output_file/output_file.h"
#include "lib/stop_signals/stop_signals.h"
#include "lib/whole_number/whole_number.h"
#include "recording/ffmpeg_process.h"

namespace recording {

namespace {
// The refresh a time falls in, and the first refresh that starts at or after it.
std::int64_t refresh_of(pc::Dots t) { return t / pc::kDotsPerRefresh; }
std::int64_t refresh_from(pc::Dots t) { return (t + pc::kDotsPerRefresh - 1) / pc::kDotsPerRefresh; }

// A colour as four bytes red, green, blue, 0 (ffmpeg's rgb0), in memory order.
std::uint32_t rgb0(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint8_t bytes[4] = {r, g, b, 0};
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
}  // namespace

std::optional<VideoFormat> video_format_for(std::string_view path) {
  using file_names::ends_with_ignoring_case;
  if (ends_with_ignoring_case(path, ".mp4")) return VideoFormat::mp4;
  if (ends_with_ignoring_case(path, ".webm")) return VideoFormat::webm;
  if (ends_with_ignoring_case(path, ".mkv")) return VideoFormat::mkv;
  return std::nullopt;
}

std::optional<PictureSize> parse_video_size(std::string_view text) {
  auto size = whole_number::parse_width_by_height(text, {kSmallestVideo.width, kSmallestVideo.height},
                                                  {kLargestVideo.width, kLargestVideo.height});
  if (!size || size->width % 2 != 0 || size->height % 2 != 0) return std::nullopt;
  return PictureSize{size->width, size->height};
}

VideoRate default_video_rate(VideoFormat format) {
  return format == VideoFormat::mkv ? VideoRate{} : kSiteVideoRate;
}

namespace {
// The encoders' own choices of threads and of frames held ahead grow with
// the cores and the frame: at 3840x2880 x264 holds 4.5 GB, libvpx 1.5 GB.
// Above a size they get choices that keep ffmpeg within about 900 MB at
// the largest size (scripts/bench-video-memory): x264 fewer frames in
// flight, then one frame at a time split into slices across threads, with
// a short look-ahead; libvpx no frames held back for alternate references.
// Up to 1280x960 the encoders choose as they would.
constexpr std::int64_t kEncoderChoosesUpTo = 1280 * 960;
constexpr std::int64_t kFrameThreadsUpTo = 1920 * 1440;
std::vector<std::string> bounded_memory(VideoFormat format, PictureSize size) {
  const std::int64_t pixels = std::int64_t{size.width} * size.height;
  if (pixels <= kEncoderChoosesUpTo) return {};
  switch (format) {
    case VideoFormat::mp4:
      if (pixels <= kFrameThreadsUpTo) return {"-threads", "8", "-x264-params", "rc-lookahead=20"};
      return {"-threads", "8", "-x264-params", "sliced-threads=1:rc-lookahead=5"};
    case VideoFormat::webm:
      if (pixels <= kFrameThreadsUpTo) return {};
      return {"-threads", "8", "-lag-in-frames", "0"};
    case VideoFormat::mkv:
      return {};
  }
  return {};
}
}  // namespace

std::vector<std::string> ffmpeg_arguments(VideoFormat format, PictureSize size, EncoderPace pace,
                                          bool seekable, VideoRate rate) {
  std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
      // Raw frames on standard input, at the rate asked (the VGA's exactly by default).
      "-f", "rawvideo", "-pix_fmt", "rgb0",
      "-video_size", std::to_string(size.width) + "x" + std::to_string(size.height),
      "-framerate", video_frame_rate(rate), "-i", "pipe:0"};
  // The screen's colours are sRGB; the YUV formats say so in HD's own terms,
  // so that players convert them back as they were made.
  const std::vector<std::string> yuv = {"-vf", "scale=out_color_matrix=bt709:out_range=tv",
                                        "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                                        "-color_primaries", "bt709", "-color_trc", "bt709",
                                        "-color_range", "tv"};
  std::vector<std::string> codec;
  std::string container;
  switch (format) {
    case VideoFormat::mp4:
      codec = {"-c:v", "libx264", "-preset", pace == EncoderPace::real_time ? "superfast" : "medium",
               "-crf", "23", "-tune", "animation"};
      codec.insert(codec.end(), yuv.begin(), yuv.end());
      // A file gets its index in front, for playing while it downloads; a
      // pipe cannot be rewound, so it gets fragments, each with its own.
      codec.insert(codec.end(), {"-movflags", seekable ? "+faststart" : "frag_keyframe+empty_moov"});
      container = "mp4";
      break;
    case VideoFormat::webm:
      codec = {"-c:v", "libvpx-vp9", "-crf", "36", "-b:v", "0", "-deadline",
               pace == EncoderPace::real_time ? "realtime" : "good", "-cpu-used",
               pace == EncoderPace::real_time ? "8" : "4", "-row-mt", "1"};
      codec.insert(codec.end(), yuv.begin(), yuv.end());
      container = "webm";
      break;
    case VideoFormat::mkv:
      // Lossless: the very pixels, as 8-bit RGB.
      codec = {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"};
      container = "matroska";
      break;
  }
  args.insert(args.end(), codec.begin(), codec.end());
  const std::vector<std::string> bounded = bounded_memory(format, size);
  args.insert(args.end(), bounded.begin(), bounded.end());
  args.insert(args.end(), {"-f", container, "-y", kFfmpegOutput});
  return args;
}

struct VideoWriter::Impl {
  Impl(const std::string& path, PictureSize size) : file(path), size(size) {
    pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    scaler.set_target(size.width, size.height, size.placement);
  }
  // ffmpeg's messages name its descriptor; the user knows the file by its name.
  [[noreturn]] void fail(std::string why) {
    const std::string output = kFfmpegOutput;
    for (std::size_t at; (at = why.find(output)) != std::string::npos;) why.replace(at, output.size(), file.path());
    throw std::runtime_error("cannot write " + file.path() + ": " + why);
  }

  output_file::OutputFile file;
  PictureSize size;
  std::unique_ptr<FfmpegProcess> ffmpeg;
  display::FrameScaler scaler;
  std::vector<std::uint32_t> pixels;
  bool failed = false;
};

VideoWriter::VideoWriter(const std::string& path, VideoFormat format, PictureSize size, EncoderPace pace,
                         const std::string& ffmpeg, OnStopSignal on_stop, VideoRate rate)
    : impl_(std::make_unique<Impl>(path, size)), rate_(rate) {
  if (!impl_->file.ok()) throw std::runtime_error(impl_->file.error());
  struct stat st {};
  bool seekable = ::fstat(impl_->file.descriptor(), &st) == 0 && S_ISREG(st.st_mode);
  try {
    impl_->ffmpeg = std::make_unique<FfmpegProcess>(ffmpeg, ffmpeg_arguments(format, size, pace, seekable, rate),
                                                    impl_->file.descriptor(), on_stop);
  } catch (const std::exception& e) {
    impl_->fail(e.what());
  }
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::add(const Frame& frame) {
  std::int64_t refresh = refresh_of(frame.shown_at);
  if (pending_) {
    // A frame replaced within its own refresh was never on screen for a whole one.
    if (refresh > pending_refresh_) write_pending(pending_refresh_, refresh);
  } else {
    pending_ = std::make_unique<Frame>();
    first_refresh_ = refresh;
  }
  *pending_ = frame;
  pending_refresh_ = refresh;
}

void VideoWriter::finish(pc::Dots end) {
  if (!impl_->ffmpeg) impl_->fail("finished already");
  if (!pending_) {  // an empty recording still makes a valid video: one black frame
    pending_ = std::make_unique<Frame>();
    pending_refresh_ = first_refresh_ = refresh_of(end);
  }
  // The last frame stays for one refresh at least, and the video holds one
  // frame at least.
  const std::int64_t to = std::max(refresh_from(end), pending_refresh_ + 1);
  write_pending(pending_refresh_, to);
  pending_.reset();
  std::string why = impl_->ffmpeg->finish();
  impl_->ffmpeg.reset();
  if (!why.empty()) impl_->fail(why);
  if (!impl_->file.commit()) throw std::runtime_error(impl_->file.error());
}

void VideoWriter::write_pending(std::int64_t from, std::int64_t to) {
  Impl& impl = *impl_;
  if (impl.failed) impl.fail("ffmpeg has stopped");
  const std::int64_t frames = video_frames_within(to - first_refresh_, rate_) -
                              video_frames_within(from - first_refresh_, rate_);
  if (frames <= 0) return;  // on screen between two video frames' instants
  const auto colour = display::dac_colours(pending_->dac.data(), rgb0);
  impl.scaler.draw(pending_->vram.data(), colour.data(), 0, impl.pixels.data(),
                   impl.size.width * static_cast<int>(sizeof(std::uint32_t)));
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(impl.pixels.data()),
                                      impl.pixels.size() * sizeof(std::uint32_t));
  for (std::int64_t i = 0; i < frames; ++i) {
    const FfmpegProcess::Sent sent = impl.ffmpeg->send(bytes);
    if (sent == FfmpegProcess::Sent::interrupted) {
      impl.failed = true;
      impl.ffmpeg.reset();  // kills it, stalled or not
      impl.fail(std::string("interrupted by ") + stop_signals::signal_name(stop_signals::StopSignals::caught()));
    }
    if (sent == FfmpegProcess::Sent::stopped_reading) {
      // ffmpeg stopped reading: its own message says why.
      impl.failed = true;
      std::string why = impl.ffmpeg->finish();
      impl.ffmpeg.reset();
      impl.fail(why.empty() ? "ffmpeg stopped reading frames" : why);
    }
    ++written_;
  }
}

}  // namespace recording
