/*
 * Turns seconds into a run length in pc::Dots, with a two-phase effect's key at half of it.
 */
#include "tools/mode13/reel_schedule.h"

#include <cstdint>

namespace mode13 {

hosts::RunSchedule reel_schedule(const programs::ProgramInfo& p, std::optional<int> seconds) {
  hosts::RunSchedule schedule;
  if (!seconds) return schedule;
  // Widened before multiplying: 3 seconds in nanoseconds already overflow a 32-bit int.
  const pc::Dots length = pc::dots_from_nanoseconds(std::int64_t{*seconds} * 1'000'000'000);
  schedule.length = length;
  if (p.ending == programs::Ending::two_phases) schedule.key_at = length / 2;
  return schedule;
}

}  // namespace mode13
