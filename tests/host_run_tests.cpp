// run_on_host, the one way every host runs a program: the exit code from
// the program or a stop request, the failure line, the host's last look
// with its backend attached, and the detach; the launcher's runs with a
// schedule of their own.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/effect_runner.h"
#include "hosts/host_run.h"
#include "hosts/timed_run.h"
#include "machine/pc_keys.h"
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
    const hosts::HostedRunEnd end =
        hosts::run_on_host(m, std::move(backend), pc::Ticks::in_retrace_waits, {"probe", scripted_program, {c.does}},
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
  EXPECT_THROW(hosts::run_on_host(m, std::make_unique<StoppingBackend>(std::nullopt), pc::Ticks::in_retrace_waits,
                               {"probe", scripted_program, {"no memory"}}, failures),
               std::bad_alloc);
  EXPECT_EQ(failures.str(), "");
}

}  // namespace

// The reel's schedule over a host that outlives the run: nothing before the
// first frame, then at its times a Space pressed and released and a stop;
// a wait for a key sleeps the host to the next of them.
TEST(TimedRunTest, TheScheduleCountsFromTheFirstFrameAndAWaitSleepsToItsNextEvent) {
  using Kind = pc::InputEvent::Kind;
  constexpr pc::Dots kSecond = pc::kDotClockHz;
  struct Case {
    const char* name;
    hosts::RunSchedule schedule;
    std::vector<std::pair<Kind, pc::Dots>> events;  // each wait_event's event and when, from the first frame
  };
  const Case cases[] = {
      {"length alone", {2 * kSecond, std::nullopt}, {{Kind::stop, 2 * kSecond}}},
      {"key halfway", {2 * kSecond, kSecond}, {{Kind::key_down, kSecond}, {Kind::key_up, kSecond}, {Kind::stop, 2 * kSecond}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::HeadlessBackend host;
    host.sleep_until(5 * kSecond);
    hosts::TimedRun run(host, c.schedule);
    EXPECT_FALSE(run.poll_event()) << "nothing before the first frame, however late it comes";
    const std::uint8_t screen[pc::kScreenBytes] = {}, dac[pc::kDacBytes] = {};
    run.present(screen, dac);
    const pc::Dots first = host.now();
    EXPECT_FALSE(run.poll_event());
    for (auto [kind, at] : c.events) {
      std::optional<pc::InputEvent> e = run.wait_event();
      ASSERT_TRUE(e);
      EXPECT_EQ(e->kind, kind);
      EXPECT_EQ(host.now() - first, at);
      if (kind == Kind::key_down) {
        EXPECT_EQ(e->keystroke.character, ' ');
      }
    }
    EXPECT_TRUE(run.timed_out());
    EXPECT_FALSE(run.poll_event()) << "the schedule is over";
  }
}

// When the reel goes on after a run: after its own end or the schedule's,
// not after the user's (a close, a signal's code, the break key) or a failure.
TEST(TimedRunTest, TheReelGoesOnAfterTheProgramsOwnEndOrTheSchedulesOnly) {
  struct Case {
    const char* name;
    std::optional<int> stop;
    bool break_key, timed_out;
    int exit_code;
    bool failed;
    hosts::EffectEnd end;
  };
  const Case cases[] = {
      {"its key", std::nullopt, false, false, 0, false, {0, true}},
      {"the schedule", 0, false, true, 0, false, {0, true}},
      {"the close button", 0, false, false, 0, false, {0, false}},
      {"a signal", 143, false, false, 143, false, {143, false}},
      {"the break key", std::nullopt, true, false, 255, false, {255, false}},
      {"a failure line", std::nullopt, false, false, 1, false, {1, false}},
      {"a throw", std::nullopt, false, false, 1, true, {1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine machine;
    if (c.stop) machine.deliver(pc::InputEvent::stop_request(*c.stop));
    if (c.break_key) machine.deliver(pc::break_event(false));
    const hosts::EffectEnd end = hosts::effect_end(machine, c.timed_out, c.exit_code, c.failed);
    EXPECT_EQ(end.exit_code, c.end.exit_code);
    EXPECT_EQ(end.may_go_on, c.end.may_go_on);
  }
}
