/*
 * Steps through a retrace wait read by read; until refresh_began() follows a refresh_due, further
 * reads repeat that answer.
 */
#include "machine/retrace_clock.h"

namespace pc {

RetraceClock::Read RetraceClock::read_status() {
  if (after_other_work_) {
    after_other_work_ = false;
    in_retrace_ = false;
    ++waits_;
    return Read::wait_begins;
  }
  if (!in_retrace_) return Read::refresh_due;
  // The count reaches 1 (still on), then 2 (over).
  if (++later_reads_ > kLaterReadsInRetrace) {
    in_retrace_ = false;
    return Read::retrace_over;
  }
  return Read::in_retrace;
}

void RetraceClock::refresh_began() {
  in_retrace_ = true;
  later_reads_ = 0;
}

}  // namespace pc
