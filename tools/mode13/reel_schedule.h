#pragma once
// How the reel shows each effect: for its time, a two-phase effect's
// second phase starting halfway. The mode13 launcher and the web page's
// ?reel=1 both run it so.

#include <optional>

#include "hosts/timed_run.h"
#include "programs/program_table.h"

namespace mode13 {

// Each effect's time in the reel when none is given.
inline constexpr int kDefaultSeconds = 20;

// The schedule of p's run for that many seconds; none (the effect's own
// end alone) without seconds.
hosts::RunSchedule reel_schedule(const programs::ProgramInfo& p, std::optional<int> seconds);

}  // namespace mode13
