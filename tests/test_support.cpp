#include "test_support.h"

#include <fstream>
#include <unistd.h>

#include "support/memblock.h"

namespace testing_support {

void MachineTest::SetUp() {
  pc::machine().reset();
  support::use_upper_memory() = true;
  pc::machine().set_console(&console_);
}

void MachineTest::TearDown() {
  pc::machine().set_console(nullptr);
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
}

pc::HeadlessBackend& MachineTest::headless() {
  return dynamic_cast<pc::HeadlessBackend&>(pc::machine().backend());
}

const std::filesystem::path& MachineTest::scratch() {
  if (scratch_.empty()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "mode13-" + std::to_string(::getpid()) + "-" + info->test_suite_name() +
                       "-" + info->name();
    for (char& c : leaf)
      if (c == '/') c = '_';  // parameterised tests have slashes in their names
    scratch_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  return scratch_;
}

std::filesystem::path MachineTest::write_file(const std::string& name,
                                              const std::vector<std::uint8_t>& bytes) {
  auto path = scratch() / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace testing_support
