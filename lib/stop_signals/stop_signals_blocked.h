#pragma once
// The stop signals blocked on this thread while alive: a thread started
// meanwhile (a recorder's workers) inherits the mask, so the signals go to
// the program's thread, as they did before there were workers.

#include <signal.h>

#include "lib/stop_signals/stop_signals.h"

namespace stop_signals {

class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int sig : kStopSignals) sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  }
  ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace stop_signals
