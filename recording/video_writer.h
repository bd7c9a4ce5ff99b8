#pragma once
// Recorded frames as a video, encoded by ffmpeg: .mp4 (H.264, yuv420p),
// .webm (VP9, yuv420p) or .mkv (FFV1, lossless RGB). The video runs at the
// VGA's own rate, 25175000/359200 frames a second (70.086), one video frame
// per refresh: a frame that stays on screen for several refreshes is
// repeated for each of them, so the video lasts as long as the recording.
// At another rate (VideoRate) each video frame is the screen at its instant.
// Each frame is scaled 4:3 and sharp (display/frame_scaler) to the video's
// size, with black bars when that size is not 4:3 (or filling it, cropped).
//
// The file goes through output_file: ffmpeg writes its temporary, and only a
// video that ffmpeg finished without an error gets the name. A FIFO or a
// character device is written as it is (an .mp4 then in fragments, since it
// cannot be rewound). Failures throw std::runtime_error with one line.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/frame_scaler.h"
#include "machine/clock.h"
#include "recording/ffmpeg_process.h"
#include "recording/frame_recorder.h"
#include "recording/frame_rates.h"
#include "recording/scaled_pictures.h"

namespace recording {

enum class VideoFormat { mp4, webm, mkv };

// By the name's extension (.mp4, .webm, .mkv, in any case); nullopt for others.
std::optional<VideoFormat> video_format_for(std::string_view path);

// Sizes are even (yuv420p keeps one colour sample per 2x2 pixels, and the
// H.264 encoder refuses odd sizes), at least 320x240, where the picture
// still has a column for each of the screen's 320, and at most 3840x2880,
// 4:3 at the width of a 4K screen, where one frame is already 44 MB of
// pixels to encode.
inline constexpr PictureSize kSmallestVideo{320, 240};
inline constexpr PictureSize kLargestVideo{3840, 2880};
// A lossless .mkv at most: FFV1 keeps about 170 bytes a pixel whatever its
// threads or slices, so ffmpeg stays under 1 GiB only up to here (867 MiB).
inline constexpr PictureSize kLargestLosslessVideo{2560, 1920};
// A video's size unless told.
inline constexpr PictureSize kVideoSize{1280, 960};
// "WxH" (or "WXH") in plain decimal within those bounds, both even;
// nullopt otherwise.
std::optional<PictureSize> parse_video_size(std::string_view text);

// A format's frames a second unless told: an .mp4 and a .webm at most what
// the sites that take videos as they are take (kSiteVideoRate), each frame
// the exact refresh at its instant; the lossless .mkv every refresh.
VideoRate default_video_rate(VideoFormat format);

// How hard the encoder works: for the smallest file at the same quality,
// or to keep up with a window's 70 frames a second as they come (H.264's
// "superfast" preset: about 80 frames a second at 1280x960 on a busy
// machine, against 45 for "medium", for files about 40% larger).
enum class EncoderPace { smallest_file, real_time };

class VideoWriter {
 public:
  // Starts ffmpeg (found at ffmpeg) writing path in the format its name
  // says. on_stop give_up: a stop signal fails the add() or finish() that
  // waits for ffmpeg, however stalled it is ("interrupted by SIGTERM").
  VideoWriter(const std::string& path, VideoFormat format, PictureSize size, EncoderPace pace,
              const std::string& ffmpeg, OnStopSignal on_stop = OnStopSignal::give_up, VideoRate rate = {});
  ~VideoWriter();  // unfinished: stops ffmpeg and leaves no file
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // The frame shown from frame.shown_at on, until the next one's time.
  void add(const Frame& frame);
  // The recording ended at time end (the last frame went off screen then).
  void finish(pc::Dots end);
  // Video frames so far; whether any frame was added.
  std::int64_t frames_written() const { return written_; }
  bool empty() const { return !pending_; }

 private:
  struct Impl;
  // Writes the pending frame for the screen's refreshes [from, to): the
  // video frames whose instants fall in them.
  void write_pending(std::int64_t from, std::int64_t to);

  std::unique_ptr<Impl> impl_;

  std::unique_ptr<Frame> pending_;  // on screen, how long still open
  std::int64_t pending_refresh_ = 0;
  std::int64_t first_refresh_ = 0;  // the screen's refresh that is the video's first
  std::int64_t written_ = 0;
  VideoRate rate_;
};

// The ffmpeg arguments (after the program's name) that read raw frames of
// size from standard input and write format to descriptor 3; seekable says
// whether that is a file it can rewind.
std::vector<std::string> ffmpeg_arguments(VideoFormat format, PictureSize size, EncoderPace pace,
                                          bool seekable, VideoRate rate = {});

}  // namespace recording
