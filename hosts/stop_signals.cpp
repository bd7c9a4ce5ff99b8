#include "hosts/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace pc {

namespace {
volatile std::sig_atomic_t caught_signal = 0;
struct sigaction old_sigint {}, old_sigterm {};

extern "C" void on_stop_signal(int sig) {
  if (caught_signal != 0) {
    // A second signal: the program did not stop in time; end at once.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  caught_signal = sig;
}

// Catches sig unless it was ignored when the process started; keeps the old action.
void catch_unless_ignored(int sig, struct sigaction& old) {
  sigaction(sig, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking open or read gives up on the signal.
  action.sa_flags = 0;
  sigaction(sig, &action, nullptr);
}
}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  catch_unless_ignored(SIGINT, old_sigint);
  catch_unless_ignored(SIGTERM, old_sigterm);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_sigint, nullptr);
  sigaction(SIGTERM, &old_sigterm, nullptr);
}

int StopSignals::caught() { return caught_signal; }

std::optional<InputEvent> CaughtSignalStop::take() {
  const int sig = StopSignals::caught();
  if (sig == 0 || taken_) return std::nullopt;
  taken_ = true;
  return InputEvent::stop_request(128 + sig);
}

void StopSignals::end_by(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(sig);
  std::_Exit(128 + sig);  // only if the signal's default action did not end the process
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace pc
