#pragma once
// A fresh folder under the system's temporary folder for one test, named
// after the process and the test, emptied if a crashed run left it behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path make_scratch_folder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() +
                     "-" + info->name();
  for (char& c : leaf)
    if (c == '/') c = '_';  // parameterised tests have slashes in their names
  std::filesystem::path folder = std::filesystem::temp_directory_path() / leaf;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace testing_support
