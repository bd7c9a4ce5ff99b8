/*
 * Tracks the thread's run as a pointer that each RunScope saves and puts back, so nested scopes
 * must end in reverse order.
 */
#include "support/run_context.h"

#include <stdexcept>

namespace support {

namespace {
thread_local RunContext* current = nullptr;
}  // namespace

RunContext& current_run() {
  if (!current) throw std::logic_error("a support module was called outside a program's run");
  return *current;
}

RunScope::RunScope(pc::ProgramFace& machine, ProgramState program)
    : context_{machine, program}, outer_(current) {
  current = &context_;
}

RunScope::~RunScope() { current = outer_; }

}  // namespace support
