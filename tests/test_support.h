#pragma once
// What most tests need: a machine at power-on with its console captured,
// and small files written to a scratch folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/machine.h"

namespace testing_support {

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
