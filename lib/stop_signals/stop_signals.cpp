#include "lib/stop_signals/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace stop_signals {

namespace {
volatile std::sig_atomic_t caught_signal = 0;
struct sigaction old_actions[std::size(kStopSignals)] {};
// The pipe caught_descriptor() reads from; the handler writes one byte.
int caught_pipe[2] = {-1, -1};

extern "C" void on_stop_signal(int sig) {
  if (caught_signal != 0) {
    // A second signal: the program did not stop in time; end at once.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  caught_signal = sig;
  if (caught_pipe[1] >= 0) {
    const int saved = errno;  // the interrupted code may be about to read it
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(caught_pipe[1], &byte, 1);
    errno = saved;
  }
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

// An empty pipe, made once and emptied for each new StopSignals.
void empty_caught_pipe() {
  if (caught_pipe[0] < 0 && ::pipe2(caught_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    caught_pipe[0] = caught_pipe[1] = -1;
    return;
  }
  char bytes[16];
  while (::read(caught_pipe[0], bytes, sizeof bytes) > 0) {
  }
}
}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  empty_caught_pipe();
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) catch_unless_ignored(kStopSignals[i], old_actions[i]);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &old_actions[i], nullptr);
}

int StopSignals::caught() { return caught_signal; }

int StopSignals::caught_descriptor() { return caught_pipe[0]; }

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
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace stop_signals
