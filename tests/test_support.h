#pragma once
// What most tests need: a machine of the test's own at power-on with its
// console captured, a run on it for the support calls, a script of keys,
// observers that last as long as the test, and small files written to a
// scratch folder.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/input_script.h"
#include "machine/machine.h"
#include "support/program.h"
#include "support/run.h"

namespace testing_support {

// A grey ramp of 8-bit colours: entry k is (k, k, k).
inline std::array<std::uint8_t, 768> grey_palette() {
  std::array<std::uint8_t, 768> rgb{};
  for (int k = 0; k < 256; ++k)
    for (int c = 0; c < 3; ++c) rgb[3 * k + c] = static_cast<std::uint8_t>(k);
  return rgb;
}

// The State of a program the test runs, for observers, which run inside
// the run: pass watch() to the program's run, and while it runs get() is
// the State it made.
template <typename State>
class WatchedState {
 public:
  support::StateWatch<State> watch() {
    return [this](State& s) { state_ = &s; };
  }
  State& get() const {
    if (!state_) throw std::logic_error("no program's run has shown its State yet");
    return *state_;
  }

 private:
  State* state_ = nullptr;
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
  void TearDown() override;

  // The machine at power-on, the test's run on it with the support modules'
  // variables back at their initial values (as a program starts), a fresh
  // key script, no observers of the test's, console to console_text().
  void power_on();

  pc::Machine& m() { return machine_; }
  // The test's run on m(), for the support calls and States it makes.
  support::Run& run() { return run_; }
  pc::InputScript& script() { return *script_; }
  std::string console_text() const { return console_.str(); }

  // Observers until the next power_on or the end of the test.
  void when_wait_begins(std::function<void(std::int64_t n)> handler) {
    observers_.push_back(m().on_retrace_wait_begins(std::move(handler)));
  }
  void when_mode_changes(std::function<void(std::uint8_t mode)> handler) {
    observers_.push_back(m().on_video_mode_change(std::move(handler)));
  }

  // Delivers a key's press, then its release, and checks what the PC saw:
  // port 60h after each (the make code, then it with bit 7), and the BIOS
  // keystroke when one is expected (else none buffered).
  void expect_press_and_release(const std::optional<pc::InputEvent>& press,
                                const std::optional<pc::InputEvent>& release,
                                std::uint8_t port60, std::optional<pc::Keystroke> keystroke);

  // A fresh scratch folder for this test, removed afterwards.
  const std::filesystem::path& scratch();
  std::filesystem::path write_file(const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  pc::Machine machine_;
  support::Run run_{machine_};
  std::ostringstream console_;
  std::optional<pc::InputScript> script_;
  std::vector<pc::Subscription> observers_;
  std::filesystem::path scratch_;
};

// A machine test with a program's State of the test's own on the test's
// run, for the program's operations called one by one.
template <typename State>
class ProgramTest : public MachineTest {
 protected:
  State& state() {
    if (!state_) state_.reset(new State{run()});
    return *state_;
  }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace testing_support
