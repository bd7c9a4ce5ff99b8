#include "recording/frame_rates.h"

#include "lib/whole_number/whole_number.h"
#include "machine/clock.h"

namespace recording {

std::optional<VideoRate> parse_video_rate(std::string_view text) {
  if (text == "vga") return VideoRate{};
  auto n = whole_number::parse_in_range<int>(text, 1, kHighestVideoRate);
  if (!n) return std::nullopt;
  return VideoRate{*n};
}

// The products stay far inside 64 bits: k and refreshes are at most a few
// million (99999 refreshes at 240 a second), times 359200 * 240.
std::int64_t refresh_shown(std::int64_t k, VideoRate rate) {
  if (rate.per_second == 0) return k;
  return k * pc::kDotClockHz / (std::int64_t{rate.per_second} * pc::kDotsPerRefresh);
}

std::int64_t video_frames_within(std::int64_t refreshes, VideoRate rate) {
  if (rate.per_second == 0) return refreshes;
  // The smallest k with k * 25175000 >= refreshes * N * 359200.
  const std::int64_t scaled = refreshes * rate.per_second * pc::kDotsPerRefresh;
  return (scaled + pc::kDotClockHz - 1) / pc::kDotClockHz;
}

std::string video_frame_rate(VideoRate rate) {
  if (rate.per_second != 0) return std::to_string(rate.per_second) + "/1";
  return std::to_string(pc::kDotClockHz) + "/" + std::to_string(pc::kDotsPerRefresh);
}

}  // namespace recording
