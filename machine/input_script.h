#pragma once
// Keys (and the stop) scripted by retrace wait: what capture and the tests
// type on the headless machine. Each event reaches the machine as soon as
// retrace wait #n returns, or as soon as it begins, as a key typed at that
// moment would.

#include <cstdint>
#include <map>
#include <vector>

#include "machine/input_event.h"
#include "machine/observers.h"

namespace pc {

class Machine;

class InputScript {
 public:
  // Listens to the machine's retrace waits while alive.
  explicit InputScript(Machine& machine);

  void after_wait(std::int64_t n, const InputEvent& event) { after_wait_[n].push_back(event); }
  void at_wait_begin(std::int64_t n, const InputEvent& event) { at_wait_begin_[n].push_back(event); }

 private:
  using Schedule = std::map<std::int64_t, std::vector<InputEvent>>;
  void deliver(Schedule& schedule, std::int64_t n);

  Machine& machine_;
  Schedule after_wait_;
  Schedule at_wait_begin_;
  Subscription begins_;
  Subscription ends_;
};

}  // namespace pc
