// What every program promises, checked for each one in the program table
// against its recipe: the usage line with no argument (exit code 0, nothing
// touched), the failure line when the file it reads is missing (exit code
// 1, nothing left behind), and the keys that end it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/program_table.h"
#include "recording/frame_recorder.h"
#include "test_support.h"
#include "tools/brew/brew.h"
#include "tools/samples/samples_lib.h"

namespace programs {
// Messages name the program rather than dumping its bytes.
void PrintTo(const ProgramInfo& program, std::ostream* out) { *out << program.name; }
}  // namespace programs

namespace {

namespace fs = std::filesystem;
using programs::ProgramInfo;

// What each program writes, as its users see it; every program in the
// table needs its row here.
struct Lines {
  std::string_view program;
  std::string_view usage;         // with no argument; "" for a program that takes none
  std::string_view missing_file;  // when the file it reads is not there
};
constexpr Lines kLines[] = {
    {"gyrate1", "GYRATE ImageName.PCX\n", "Allocation error.\n"},
    {"gyrate2", "GYRATE ImageName.PCX\n", "Allocation error.\n"},
    {"gyrate3", "GYRATE ImageName.PCX\n", "Allocation error.\n"},
    {"gyrate4", "GYRATE4 ImageName.TGA\n", "Allocation error.\n"},
    {"plasma", "", "Cannot load file PLASMA.DAT. Generate it first with BREW progs.\n"},
    {"ripples", "RIPPLES FileName.PCX\n", "Not enough memory\n"},
    {"wobbler1", "WOBBLER1 FileName.PCX\n", "Not enough memory\n"},
};

const Lines* lines_of(std::string_view program) {
  for (const Lines& l : kLines)
    if (l.program == program) return &l;
  return nullptr;
}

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
  // Its command line: the file it reads, in the folder, written there when
  // with_file (plasma takes no argument and reads plasma.dat from the folder).
  std::vector<std::string> arguments(bool with_file) {
    switch (program().input) {
      case programs::Input::pcx:
        if (with_file) write_file("picture.pcx", samples::encode_pcx(samples::sample_pcx_image()));
        return {"picture.pcx"};
      case programs::Input::tga:
        if (with_file) write_file("picture.tga", samples::encode_tga(samples::sample_tga_image()));
        return {"picture.tga"};
      case programs::Input::plasma_data:
        if (with_file) write_file("plasma.dat", brew::brew_plasma_data(brew::kDefaultSeed));
        return {};
    }
    return {};
  }

  std::vector<std::uint8_t> modes_;  // every video mode set, in order

 private:
  fs::path previous_dir_;
};

TEST_P(ProgramContractTest, WritesItsUsageLineWithNoArgumentAndTouchesNothing) {
  const Lines* lines = lines_of(program().name);
  ASSERT_NE(lines, nullptr) << "no row in kLines";
  if (lines->usage.empty()) {
    EXPECT_EQ(program().usage_line, "") << "it takes no argument";
    return;
  }
  EXPECT_EQ(std::string(program().usage_line) + "\n", lines->usage);
  EXPECT_EQ(program().run(m(), {}), 0);
  EXPECT_EQ(console_text(), lines->usage);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(m().dos_memory().calls(), 0u);
  EXPECT_EQ(m().retrace_waits(), 0);
}

TEST_P(ProgramContractTest, WritesItsFailureLineWhenItsFileIsMissing) {
  const Lines* lines = lines_of(program().name);
  ASSERT_NE(lines, nullptr) << "no row in kLines";
  EXPECT_EQ(program().run(m(), arguments(false)), 1);
  EXPECT_EQ(console_text(), lines->missing_file);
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

TEST(ProgramContractTableTest, HasARowForEveryProgramAndNoOther) {
  std::vector<std::string_view> in_table, in_lines;
  for (const ProgramInfo& p : programs::all_programs()) in_table.push_back(p.name);
  for (const Lines& l : kLines) in_lines.push_back(l.program);
  EXPECT_EQ(in_lines, in_table);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramContractTest,
                         testing::ValuesIn(programs::all_programs().begin(),
                                           programs::all_programs().end()),
                         [](const testing::TestParamInfo<ProgramInfo>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
