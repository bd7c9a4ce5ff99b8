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
  // Time 0 at real time real_ns, running, no sleeper; the slowdown is kept.
  void restart(std::int64_t real_ns);

  pc::Dots now(std::int64_t real_ns) const;

  // A pause holds the picture on screen from the moment it is pressed:
  // while a sleeper waits for t (sleeping_until), the clock stops short of
  // t, so the frame waiting for t is not shown even where the sleeper's
  // timer fires late, after real time has passed t.
  void set_paused(bool paused, std::int64_t real_ns);
  bool paused() const { return paused_; }

  // The program sleeps until the clock reaches t (a refresh's start), or
  // no longer sleeps (nullopt).
  void sleeping_until(std::optional<pc::Dots> t) { awaited_ = t; }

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
  std::optional<pc::Dots> awaited_;  // what the program sleeps until
};

// The page's one clock: each live run restarts it.
PageClock& page_clock();

}  // namespace web
