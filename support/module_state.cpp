/*
 * Keeps one process-wide ModuleState, apart from the copy inside each RunContext.
 */
#include "support/module_state.h"

namespace support {

ModuleState& module_state() {
  static ModuleState state;
  return state;
}

void restore_initial_module_state() { module_state() = ModuleState{}; }

}  // namespace support
