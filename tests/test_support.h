#pragma once
// What most tests need: a machine of the test's own at power-on with its
// console captured, a run on it for the support modules, a script of keys, observers that last as long as the test, and small files
// written to a scratch folder.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/input_script.h"
#include "machine/machine.h"
#include "support/run_context.h"

namespace testing_support {

// A grey ramp of 8-bit colours: entry k is (k, k, k).
inline std::array<std::uint8_t, 768> grey_palette() {
  std::array<std::uint8_t, 768> rgb{};
  for (int k = 0; k < 256; ++k)
    for (int c = 0; c < 3; ++c) rgb[3 * k + c] = static_cast<std::uint8_t>(k);
  return rgb;
}

// The State of the program running on this thread: for an observer, which
// runs inside the program's run.
template <typename State>
State& running_state() {
  return support::current_run().program.as<State>();
}

// A program's State of the test's own, for its operations called one by one.
template <typename State>
class OwnState {
 public:
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_ = std::make_unique<State>();
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
  void TearDown() override;

  // The machine at power-on, a new run on it (the support modules at their
  // initial state, as a program starts), a fresh key script, no observers of the test's, console to console_text().
  void power_on();

  pc::Machine& m() { return machine_; }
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
  std::optional<support::RunScope> run_;
  std::ostringstream console_;
  std::optional<pc::InputScript> script_;
  std::vector<pc::Subscription> observers_;
  std::filesystem::path scratch_;
};

}  // namespace testing_support
