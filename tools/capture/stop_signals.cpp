#include "tools/capture/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace capture {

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
}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: opening a FIFO that nobody reads gives up on the signal.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &old_sigint);
  sigaction(SIGTERM, &action, &old_sigterm);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_sigint, nullptr);
  sigaction(SIGTERM, &old_sigterm, nullptr);
}

int StopSignals::caught() { return caught_signal; }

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

std::optional<pc::InputEvent> InterruptibleBackend::signal_stop() {
  int sig = StopSignals::caught();
  if (sig == 0 || reported_) return std::nullopt;
  reported_ = true;
  return pc::InputEvent::stop_request(128 + sig);
}

std::optional<pc::InputEvent> InterruptibleBackend::poll_event() {
  if (auto stop = signal_stop()) return stop;
  return HeadlessBackend::poll_event();
}

std::optional<pc::InputEvent> InterruptibleBackend::wait_event() {
  if (auto stop = signal_stop()) return stop;
  return HeadlessBackend::wait_event();
}

}  // namespace capture
