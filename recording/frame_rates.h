#pragma once
// Frames a second of an animation made of the screen's refreshes (a video,
// a GIF), and which refresh each of its frames shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

// Frames a second: the VGA's own rate (0: one frame per refresh,
// 25175000/359200 = 70.086 a second) or a whole number 1..kHighestVideoRate
// (60, 50, 30, ...). At N a second frame k shows the screen at t = k/N s,
// counted from the first frame's refresh: the refresh whose interval
// [i/R, (i+1)/R) holds t, R the VGA's rate, that is
// i = floor(k * 25175000 / (N * 359200)).
struct VideoRate {
  int per_second = 0;
  friend bool operator==(const VideoRate&, const VideoRate&) = default;
};
inline constexpr int kHighestVideoRate = 240;
// The most frames a second that the common video sites take as they are:
// an .mp4's and a .webm's default.
inline constexpr VideoRate kSiteVideoRate{60};
// A GIF counts its delays in centiseconds and browsers show none shorter
// than 2: 50 frames a second at most.
inline constexpr int kHighestGifRate = 50;
// A GIF's default: 4 cs a frame, exact, and 10 s of any effect at its
// default size within 10 MB (docs/performance.md has the figures).
inline constexpr VideoRate kGifRate{25};

// "N" in plain decimal, 1..kHighestVideoRate frames a second, or "vga" for
// the VGA's own rate; nullopt otherwise.
std::optional<VideoRate> parse_video_rate(std::string_view text);
// The refresh (from the first frame's, 0) frame k shows.
std::int64_t refresh_shown(std::int64_t k, VideoRate rate);
// How many frames show the first `refreshes` refreshes: the number of the
// first frame that shows a later one.
std::int64_t video_frames_within(std::int64_t refreshes, VideoRate rate);

// The frame rate as ffmpeg takes it: "N/1", or the dot clock over the dots
// a refresh takes.
std::string video_frame_rate(VideoRate rate = {});

}  // namespace recording
