#include "web/page_clock.h"

#include <algorithm>

namespace web {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Real nanoseconds as dots of a clock 1/slowdown as fast, rounded down, and
// the real nanoseconds that make at least `dots` of them: exact inverses
// (the product needs more than 64 bits past a few minutes).
pc::Dots slowed_dots(std::int64_t ns, int slowdown) {
  return static_cast<pc::Dots>(static_cast<__int128>(ns) * pc::kDotClockHz /
                               (static_cast<__int128>(kNanosecondsPerSecond) * slowdown));
}
std::int64_t real_ns_for(pc::Dots dots, int slowdown) {
  const __int128 scaled = static_cast<__int128>(dots) * slowdown * kNanosecondsPerSecond;
  return static_cast<std::int64_t>((scaled + pc::kDotClockHz - 1) / pc::kDotClockHz);
}
}  // namespace

void PageClock::restart(std::int64_t real_ns) {
  base_ = 0;
  real_base_ = real_ns;
  paused_ = false;
  awaited_.reset();
}

pc::Dots PageClock::now(std::int64_t real_ns) const {
  if (paused_) return base_;
  return base_ + slowed_dots(std::max<std::int64_t>(0, real_ns - real_base_), slowdown_);
}

void PageClock::rebase(std::int64_t real_ns) {
  base_ = now(real_ns);
  real_base_ = real_ns;
}

void PageClock::set_paused(bool paused, std::int64_t real_ns) {
  rebase(real_ns);
  if (paused && !paused_ && awaited_ && base_ >= *awaited_) base_ = *awaited_ - 1;
  paused_ = paused;
}

void PageClock::step(std::int64_t real_ns) {
  set_paused(true, real_ns);
  base_ = pc::refresh_start(pc::next_refresh_after(base_));
}

void PageClock::set_slowdown(int slowdown, std::int64_t real_ns) {
  rebase(real_ns);
  slowdown_ = std::max(1, slowdown);
}

std::optional<std::int64_t> PageClock::real_ns_until(pc::Dots t, std::int64_t real_ns) const {
  const pc::Dots left = t - now(real_ns);
  if (left <= 0) return 0;
  if (paused_) return std::nullopt;
  // Rounded up: a wake before t would only sleep again.
  return real_ns_for(left, slowdown_);
}

PageClock& page_clock() {
  static PageClock clock;
  return clock;
}

}  // namespace web
