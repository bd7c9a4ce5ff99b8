#pragma once
// What most tests need: a machine at power-on with its console captured,
// and small files written to a scratch folder.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/machine.h"

namespace testing_support {

// A grey ramp of 8-bit colours: entry k is (k, k, k).
inline std::array<std::uint8_t, 768> grey_palette() {
  std::array<std::uint8_t, 768> rgb{};
  for (int k = 0; k < 256; ++k)
    for (int c = 0; c < 3; ++c) rgb[3 * k + c] = static_cast<std::uint8_t>(k);
  return rgb;
}

// Resets the machine before each test; console output goes to console_text().
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  pc::Machine& m() { return pc::machine(); }
  // The headless backend the machine starts with.
  pc::HeadlessBackend& headless();
  std::string console_text() const { return console_.str(); }

  // A fresh scratch folder for this test, removed afterwards.
  const std::filesystem::path& scratch();
  std::filesystem::path write_file(const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  std::ostringstream console_;
  std::filesystem::path scratch_;
};

}  // namespace testing_support
