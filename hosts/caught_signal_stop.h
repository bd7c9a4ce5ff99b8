#pragma once
// What a host's backend hands its machine for a caught stop signal
// (lib/stop_signals): the stop request, exit code 128 + the signal, once.

#include <optional>

#include "lib/stop_signals/stop_signals.h"
#include "machine/input_event.h"

namespace hosts {

class CaughtSignalStop {
 public:
  std::optional<pc::InputEvent> take() {
    const int sig = stop_signals::StopSignals::caught();
    if (sig == 0 || taken_) return std::nullopt;
    taken_ = true;
    return pc::InputEvent::stop_request(128 + sig);
  }

 private:
  bool taken_ = false;
};

}  // namespace hosts
