/*
 * Files events under a retrace wait's number and hands them to the machine, in the order added,
 * when an observer reports that number.
 */
#include "machine/input_script.h"

#include "machine/machine.h"

namespace pc {

InputScript::InputScript(Machine& machine)
    : machine_(machine),
      begins_(machine.on_retrace_wait_begins([this](std::int64_t n) { deliver(at_wait_begin_, n); })),
      ends_(machine.on_retrace_wait_ended([this](std::int64_t n) { deliver(after_wait_, n); })) {}

void InputScript::deliver(Schedule& schedule, std::int64_t n) {
  auto it = schedule.find(n);
  if (it == schedule.end()) return;
  // The list leaves the schedule before delivery, so each one is delivered once.
  const std::vector<InputEvent> events = std::move(it->second);
  schedule.erase(it);
  for (const InputEvent& event : events) machine_.deliver(event);
}

}  // namespace pc
