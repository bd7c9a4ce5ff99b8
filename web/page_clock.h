#pragma once
// The live page's clock, as the machine sees it: real time that Pause holds
// still, Step moves on to the start of the next refresh, and slow motion
// runs at a half or a quarter of its pace. It counts in the machine's dots
// from the real clock's nanoseconds, so a stepped clock stands exactly on
// a refresh's start and a slowed one runs exactly 1/slowdown as fast.
// Real time is given by the caller: the class only does the arithmetic.

#include <cstdint>
#include <optional>

#include "machine/clock.h"

namespace web {

class PageClock {
 public:
  // Time 0 at real time real_ns, running; the slowdown is kept.
  void restart(std::int64_t real_ns);

  pc::Dots now(std::int64_t real_ns) const;

  void set_paused(bool paused, std::int64_t real_ns);
  bool paused() const { return paused_; }

  // Pauses the clock (if it runs) and moves it to the start of the next refresh.
  void step(std::int64_t real_ns);

  // The clock runs at 1/slowdown of real time: 1, 2 (a half), 4 (a quarter).
  // Values below 1 are taken as 1.
  void set_slowdown(int slowdown, std::int64_t real_ns);
  int slowdown() const { return slowdown_; }

  // Real nanoseconds until the clock reaches t (0 once it has), or nullopt
  // while it is paused and no real time would bring it there.
  std::optional<std::int64_t> real_ns_until(pc::Dots t, std::int64_t real_ns) const;

 private:
  // Folds the time run so far into base_, so that a change of pace or a
  // pause applies from real_ns on.
  void rebase(std::int64_t real_ns);

  pc::Dots base_ = 0;           // the clock's reading at real_base_
  std::int64_t real_base_ = 0;
  bool paused_ = false;
  int slowdown_ = 1;
};

// The page's one clock: each live run restarts it.
PageClock& page_clock();

}  // namespace web
