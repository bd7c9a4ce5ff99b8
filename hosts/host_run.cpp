#include "hosts/host_run.h"

#include <exception>
#include <new>
#include <ostream>

#include "machine/headless_backend.h"

namespace hosts {

HostedRunEnd run_on_host(pc::Machine& machine, std::unique_ptr<pc::Backend> backend, pc::Ticks ticks,
                         const HostedProgram& program, std::ostream& failures,
                         std::string_view failure_prefix, const std::function<void()>& ended) {
  machine.attach(std::move(backend), ticks);
  HostedRunEnd end;
  try {
    end.exit_code = program.entry(machine, program.args);  // a ProgramExit is its code already
  } catch (const std::bad_alloc&) {
    throw;  // the host's own memory: each host says so its own way, as it unwinds
  } catch (const std::exception& e) {
    failures << failure_prefix << program.name << " failed: " << e.what() << "\n";
    end = HostedRunEnd{1, true};
  }
  machine.console().flush();
  if (!end.failed && machine.stop_requested() && machine.stop_exit_code() != 0)
    end.exit_code = machine.stop_exit_code();
  if (ended) ended();
  machine.attach(std::make_unique<pc::HeadlessBackend>());
  return end;
}

}  // namespace hosts
