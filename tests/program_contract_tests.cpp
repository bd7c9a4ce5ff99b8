// What every program promises, checked for each one in the program table
// against its recipe (programs/NAME/recipe.h), so a new program's folder
// brings its own expectations: the usage line with no argument (exit code 0,
// nothing touched), the failure line when the file it reads is missing
// (exit code 1, nothing left behind), and the keys that end it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/program_table.h"
#include "recording/frame_recorder.h"
#include "test_support.h"
#include "tools/mode13/built_in_inputs.h"

namespace programs {
// Messages name the program rather than dumping its bytes.
void PrintTo(const ProgramInfo& program, std::ostream* out) { *out << program.name; }
}  // namespace programs

namespace {

namespace fs = std::filesystem;
using programs::ProgramInfo;

// Keys pressed before frames' key checks, and the frame the run then ends at
// (of kFrames, where the recording stops it anyway).
constexpr std::int64_t kFrames = 12;
struct KeyRun {
  std::vector<std::string> keys;
  std::int64_t ends_at;
};
KeyRun key_run(programs::Ending ending) {
  switch (ending) {
    case programs::Ending::any_key:
      return {{"3:space"}, 3};
    case programs::Ending::two_phases:
      return {{"3:space", "6:x"}, 6};
    case programs::Ending::escape:
      return {{"3:space", "4:a", "6:esc"}, 6};
  }
  return {{}, 0};
}

class ProgramContractTest : public testing_support::MachineTest,
                            public testing::WithParamInterface<ProgramInfo> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    previous_dir_ = fs::current_path();
    fs::current_path(scratch());  // plasma reads plasma.dat from here
    when_mode_changes([this](std::uint8_t mode) { modes_.push_back(mode); });
  }
  void TearDown() override {
    fs::current_path(previous_dir_);
    MachineTest::TearDown();
  }

  const ProgramInfo& program() const { return GetParam(); }
  // Its command line: the file it reads, in the folder under its built-in
  // name, written there when with_file (plasma takes no argument and reads
  // plasma.dat from the folder).
  std::vector<std::string> arguments(bool with_file) {
    const std::string name(programs::built_in_name(program().input));
    if (with_file) write_file(name, mode13::built_in_file(program().input));
    if (!programs::named_by_argument(program().input)) return {};
    return {name};
  }

  std::vector<std::uint8_t> modes_;  // every video mode set, in order

 private:
  fs::path previous_dir_;
};

TEST_P(ProgramContractTest, WritesItsUsageLineWithNoArgumentAndTouchesNothing) {
  if (program().usage_line.empty()) {
    EXPECT_FALSE(programs::named_by_argument(program().input)) << "a program told its file has a usage line";
    return;
  }
  EXPECT_EQ(program().run(m(), {}), 0);
  EXPECT_EQ(console_text(), std::string(program().usage_line) + "\n");
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(m().dos_memory().calls(), 0u);
  EXPECT_EQ(m().retrace_waits(), 0);
}

TEST_P(ProgramContractTest, WritesItsFailureLineWhenItsFileIsMissing) {
  EXPECT_EQ(program().run(m(), arguments(false)), 1);
  EXPECT_EQ(console_text(), std::string(program().failure_line) + "\n");
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
  EXPECT_EQ(m().retrace_waits(), 0);
}

TEST_P(ProgramContractTest, EndsOnTheKeysItsRecipeNames) {
  const KeyRun run = key_run(program().ending);
  const std::vector<std::string> args = arguments(true);
  for (const std::string& text : run.keys) recording::schedule_key(script(), *recording::parse_key(text));
  recording::Recorder recorder(m(), kFrames, nullptr);
  EXPECT_EQ(program().run(m(), args), 0);
  recorder.finish();
  EXPECT_EQ(recorder.frames_recorded(), run.ends_at);
  EXPECT_EQ(console_text(), "");
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramContractTest,
                         testing::ValuesIn(programs::all_programs().begin(),
                                           programs::all_programs().end()),
                         [](const testing::TestParamInfo<ProgramInfo>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
