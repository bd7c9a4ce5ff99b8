#pragma once
// SIGINT and SIGTERM while capture records. The first is the machine's stop
// request, so the program leaves through its normal end and capture can
// discard what is not whole; capture then ends by that same signal, so the
// shell or script that started it sees an interrupted run. A second signal
// ends capture at once.

#include <optional>

#include "platform/headless_backend.h"

namespace capture {

class StopSignals {
 public:
  StopSignals();   // catches SIGINT and SIGTERM from now on
  ~StopSignals();  // puts the earlier handlers back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The stop signal caught while a StopSignals was alive, 0 if none.
  static int caught();
  // Ends the process by sig, exactly as if it had never been caught.
  [[noreturn]] static void end_by(int sig);
};

// "SIGINT", "SIGTERM", for messages.
const char* signal_name(int sig);

// The headless machine, with a caught stop signal as its stop request (exit
// code 128 + the signal, as a shell reports it).
class InterruptibleBackend : public pc::HeadlessBackend {
 public:
  std::optional<pc::InputEvent> poll_event() override;
  std::optional<pc::InputEvent> wait_event() override;

 private:
  std::optional<pc::InputEvent> signal_stop();
  bool reported_ = false;
};

}  // namespace capture
