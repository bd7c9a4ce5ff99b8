#include "test_support.h"

#include <fstream>

#include "machine/headless_backend.h"
#include "scratch_folder.h"

namespace testing_support {

void MachineTest::power_on() {
  observers_.clear();
  m().power_on();
  run_.modules = {};
  script_.emplace(m());
  console_.str("");
  m().set_console(&console_);
}

void MachineTest::expect_press_and_release(const std::optional<pc::InputEvent>& press,
                                           const std::optional<pc::InputEvent>& release,
                                           std::uint8_t port60,
                                           std::optional<pc::Keystroke> keystroke) {
  // ASSERT leaves only this function, not the calling test.
  ASSERT_TRUE(press.has_value());
  m().deliver(*press);
  EXPECT_EQ(m().port_in(pc::kKeyboardDataPort), port60);
  ASSERT_EQ(m().bios_key_available(), keystroke.has_value());
  if (keystroke) {
    // Reading removes the key, so the last check shows that the release added none.
    EXPECT_EQ(m().bios_read_key(), *keystroke);
  }
  EXPECT_FALSE(m().break_pressed());

  ASSERT_TRUE(release.has_value());
  m().deliver(*release);
  EXPECT_EQ(m().port_in(pc::kKeyboardDataPort), port60 | 0x80);
  EXPECT_FALSE(m().bios_key_available());
}

void MachineTest::TearDown() {
  // A test's real-time ticks must not outlive what their handler points at.
  m().attach(std::make_unique<pc::HeadlessBackend>());
  observers_.clear();
  script_.reset();
  m().set_console(nullptr);
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
}

const std::filesystem::path& MachineTest::scratch() {
  // Made on first use; TearDown removes only a folder that was made.
  if (scratch_.empty()) scratch_ = make_scratch_folder("mode13");
  return scratch_;
}

std::filesystem::path MachineTest::write_file(const std::string& name,
                                              const std::vector<std::uint8_t>& bytes) {
  auto path = scratch() / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Returning closes the stream, so the caller finds the bytes written out.
  return path;
}

}  // namespace testing_support
