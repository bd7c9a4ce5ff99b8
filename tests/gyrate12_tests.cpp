// gyrate1 and gyrate2 as whole programs, run in-process on the headless
// machine: the command line, the failure line, the end on a key.
#include <gtest/gtest.h>

#include "machine/pc_keys.h"
#include "programs/gyrate1/gyrate1.h"
#include "programs/gyrate2/gyrate2.h"
#include "support/memblock.h"
#include "test_support.h"
#include "tools/samples/samples_lib.h"

namespace {

struct Program {
  const char* name;
  pc::ProgramEntry run;
};

const Program kPrograms[] = {{"gyrate1", gyrate1::run}, {"gyrate2", gyrate2::run}};

}  // namespace

class Gyrate12Test : public testing_support::MachineTest, public testing::WithParamInterface<Program> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    when_mode_changes([this](std::uint8_t mode) { modes.push_back(mode); });
  }
  int run(const std::vector<std::string>& args) { return GetParam().run(m(), args); }
  std::string sample() {
    return write_file("sample.pcx", indexed_images::encode_pcx(samples::sample_pcx_image())).string();
  }

  std::vector<int> modes;  // every video mode set, in order
};

TEST_P(Gyrate12Test, NoArgumentWritesTheUsageLineAndTouchesNothing) {
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(console_text(), "GYRATE ImageName.PCX\n");
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(m().dos_memory().calls(), 0u);
  EXPECT_EQ(m().retrace_waits(), 0);
}

TEST_P(Gyrate12Test, AMissingOrUnreadablePictureIsAnAllocationError) {
  auto bad_depth = indexed_images::encode_pcx(samples::sample_pcx_image());
  bad_depth[3] = 4;
  for (std::string name : {(scratch() / "missing.pcx").string(), write_file("4bpp.pcx", bad_depth).string(),
                           scratch().string()}) {
    SCOPED_TRACE(name);
    power_on();
    m().set_console(nullptr);
    testing::internal::CaptureStdout();
    int code = run({name});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "Allocation error.\n");
    EXPECT_EQ(m().video_mode(), pc::kTextMode);
    EXPECT_EQ(m().dos_memory().live_blocks(), 0u);  // the screen buffer was given back
    EXPECT_EQ(m().retrace_waits(), 0);
  }
}

TEST_P(Gyrate12Test, NoRoomForTheScreenBufferIsAnAllocationErrorAndFreesThePicture) {
  std::string path = sample();
  m().dos_memory().set_arena(0x1000, 0x1000 + 4000 + 4000);  // the picture, and 64000 bytes more
  EXPECT_EQ(run({path}), 1);
  EXPECT_EQ(console_text(), "Allocation error.\n");
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

TEST_P(Gyrate12Test, AnimatesUntilAKeyWaitsAndLeavesTheKeyInTheBuffer) {
  std::string path = sample();
  struct Key {
    const char* what;
    pc::InputEvent event;
  };
  for (const Key& key : {Key{"a", pc::press_event(*pc::find_pc_key("a"))},
                         Key{"up arrow", pc::press_event(*pc::find_pc_key("up"))},
                         Key{"ctrl-break", pc::break_event(true)}}) {
    SCOPED_TRACE(key.what);
    power_on();
    m().set_console(nullptr);
    modes.clear();
    when_mode_changes([this](std::uint8_t mode) { modes.push_back(mode); });
    std::vector<std::uint8_t> dac_while_running;
    when_wait_begins([&](std::int64_t n) {
      if (n == 1) dac_while_running.assign(m().dac(), m().dac() + 768);
    });
    script().after_wait(3, key.event);
    testing::internal::CaptureStdout();
    int code = run({path, "ignored"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m().retrace_waits(), 3);  // the key is seen after the third frame
    EXPECT_EQ(modes, (std::vector<int>{pc::kGraphicsMode, pc::kTextMode}));
    ASSERT_EQ(m().keyboard_buffer_size(), 1u);
    EXPECT_EQ(m().bios_read_key(), key.event.keystroke);
    EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
    indexed_images::Image image = samples::sample_pcx_image();
    for (std::size_t i = 0; i < 768; ++i) ASSERT_EQ(dac_while_running[i], image.palette[i] >> 2) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Gyrate12Test, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

// The same turned tiling computed two ways: in Real coordinates that drop
// each wrap's overshoot and start every row at a whole pixel, and in exact
// 16.16 row starts. About 63% of the sample's pixels agree; the same frame
// moved by a few pixels agrees in about 2%.
class Gyrate1And2Test : public testing_support::MachineTest {};

TEST_F(Gyrate1And2Test, FirstFramesShowTheSamePicture) {
  auto path = write_file("sample.pcx", indexed_images::encode_pcx(samples::sample_pcx_image()));
  std::vector<std::vector<std::uint8_t>> frames;
  for (const Program& program : kPrograms) {
    power_on();
    m().set_console(nullptr);
    when_wait_begins([&](std::int64_t n) {
      if (n == 2) frames.emplace_back(m().video_memory(), m().video_memory() + 64000);
    });
    script().after_wait(2, pc::press_event(*pc::find_pc_key("a")));
    ASSERT_EQ(program.run(m(), {path.string()}), 0);
  }
  ASSERT_EQ(frames.size(), 2u);
  int same = 0;
  for (int i = 0; i < 64000; ++i) same += frames[0][i] == frames[1][i];
  EXPECT_GT(same, 64000 / 2);
}
