/*
 * Decides from how a run ended whether another may follow.
 */
#include "hosts/effect_runner.h"

#include "lib/stop_signals/stop_signals.h"
#include "machine/machine.h"

namespace hosts {

EffectEnd effect_end(const pc::Machine& machine, bool timed_out, int exit_code, bool failed) {
  if (failed) return {exit_code, false};
  // The schedule's end is itself a stop request, so this is tested before stop_requested().
  if (timed_out) return {0, stop_signals::StopSignals::caught() == 0};
  const bool user_ended = machine.stop_requested() || machine.break_pressed() || stop_signals::StopSignals::caught() != 0;
  return {exit_code, !user_ended && exit_code == 0};
}

}  // namespace hosts
