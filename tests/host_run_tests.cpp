// run_on_host, the one way every host runs a program: the exit code from
// the program or a stop request, the failure line, the host's last look
// with its backend attached, and the detach.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/host_run.h"
#include "machine/headless_backend.h"
#include "machine/machine.h"

namespace {

// A host whose input is, at most, one stop request with the given code.
class StoppingBackend : public pc::HeadlessBackend {
 public:
  explicit StoppingBackend(std::optional<int> stop) : stop_(stop) {}
  std::optional<pc::InputEvent> poll_event() override {
    if (!stop_) return std::nullopt;
    const int code = *stop_;
    stop_.reset();
    return pc::InputEvent::stop_request(code);
  }

 private:
  std::optional<int> stop_;
};

// Looks at port 60h (the host's input arrives), then does what args[0] says:
// "exit N", "throw", or "no memory".
int scripted_program(pc::Machine& m, const std::vector<std::string>& args) {
  m.port_in(pc::kKeyboardDataPort);
  m.console() << "a line of the program's\n";
  if (args[0] == "throw") throw std::runtime_error("the timer refused its mode");
  if (args[0] == "no memory") throw std::bad_alloc();
  return std::stoi(args[0].substr(5));
}

TEST(HostRunTest, TheExitCodeIsAStopRequestsWhenNotZeroElseTheProgramsAndAThrowIsOneLine) {
  struct Case {
    const char* does;
    std::optional<int> stop;  // the host's stop request
    int exit_code;
    bool failed;
    const char* failures;
  };
  const Case cases[] = {
      {"exit 3", std::nullopt, 3, false, ""},
      {"exit 0", 130, 130, false, ""},   // a caught SIGINT
      {"exit 255", 0, 255, false, ""},   // a closed window asks for 0: the program's code stays
      {"exit 1", 143, 143, false, ""},
      {"throw", std::nullopt, 1, true, "capture: probe failed: the timer refused its mode\n"},
      {"throw", 130, 1, true, "capture: probe failed: the timer refused its mode\n"},
  };
  for (const Case& c : cases) {
    pc::Machine m;
    std::ostringstream console, failures;
    m.set_console(&console);
    auto backend = std::make_unique<StoppingBackend>(c.stop);
    const pc::Backend* attached = backend.get();
    bool ended_attached = false;
    const pc::HostedRunEnd end =
        pc::run_on_host(m, std::move(backend), pc::Ticks::in_retrace_waits, {"probe", scripted_program, {c.does}},
                        failures, "capture: ", [&] { ended_attached = &m.backend() == attached; });
    EXPECT_EQ(end.exit_code, c.exit_code) << c.does;
    EXPECT_EQ(end.failed, c.failed) << c.does;
    EXPECT_EQ(failures.str(), c.failures) << c.does;
    EXPECT_EQ(console.str(), "a line of the program's\n") << c.does;
    EXPECT_TRUE(ended_attached) << c.does << ": the host's last look comes before the detach";
    EXPECT_NE(&m.backend(), attached) << c.does << ": detached afterwards";
  }
}

TEST(HostRunTest, RunningOutOfTheHostsMemoryGoesOnUpToTheHost) {
  pc::Machine m;
  std::ostringstream console, failures;
  m.set_console(&console);
  EXPECT_THROW(pc::run_on_host(m, std::make_unique<StoppingBackend>(std::nullopt), pc::Ticks::in_retrace_waits,
                               {"probe", scripted_program, {"no memory"}}, failures),
               std::bad_alloc);
  EXPECT_EQ(failures.str(), "");
}

}  // namespace
