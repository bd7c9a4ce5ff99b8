#pragma once
// SIGINT, SIGTERM and SIGHUP (a closed terminal) while a program runs in a
// window or under capture. The first is caught and becomes the machine's
// stop request (hosts/caught_signal_stop.h: exit code 128 + the signal, as
// a shell reports it), so the program leaves through
// its normal end and puts everything back; the host then ends the process
// by that same signal, so the shell or script that started it sees an
// interrupted run and stops too. A second signal ends the process at once.
// A signal that was ignored when the process started (a background job's
// SIGINT) stays ignored.

#include <csignal>

namespace stop_signals {

class StopSignals {
 public:
  StopSignals();   // catches SIGINT, SIGTERM and SIGHUP from now on
  ~StopSignals();  // puts the earlier handlers back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The stop signal caught since the last StopSignals began, 0 if none.
  // Still known after it has gone, so a signal during the program's end
  // is not lost.
  static int caught();
  // A descriptor that becomes readable once a stop signal is caught, for a
  // wait that must give up on it whichever thread the signal reached (-1
  // when none could be made: then only caught() tells).
  static int caught_descriptor();
  // Ends the process by sig, exactly as if it had never been caught.
  [[noreturn]] static void end_by(int sig);
};

// The stop signals, for blocking them on threads that leave them to the
// program's.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// "SIGINT", "SIGTERM", "SIGHUP", for messages.
const char* signal_name(int sig);

}  // namespace stop_signals
