// mode13's reel end to end: the launcher in a virtual X server with a
// window manager, one window that stays while its title names each effect
// in turn, a key that ends an effect moving it on, and the close button and
// SIGTERM ending it. Every wait below is a guard against a hang, never a
// bound on how fast anything must be.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "programs/program_table.h"
#include "scratch_folder.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include "virtual_display.h"
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using e2e::Child;
using e2e::command_output;
using e2e::VirtualDisplay;

constexpr auto kHangGuard = 60s;

class ReelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    if (!display().ok()) GTEST_SKIP() << display().why_not();
    dir_ = testing_support::make_scratch_folder("mode13-reel");
  }
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }
  static VirtualDisplay& display() { return VirtualDisplay::with(VirtualDisplay::Manager::openbox); }

  std::unique_ptr<Child> start(const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               const VirtualDisplay* on = nullptr) {
    std::vector<std::string> argv = {MODE13_E2E_LAUNCHER_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Child>(argv, dir_, (on ? *on : display()).name(), env);
  }

  std::vector<std::string> xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "DISPLAY=" + display().name(), "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::istringstream lines(command_output(argv));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }

  // The visible window titled "mode13 - NAME", once it is; 0 when the
  // launcher ends first or the hang guard runs out.
  std::string wait_for_title(Child& child, const std::string& effect) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < until && child.running()) {
      std::vector<std::string> ids = xdotool({"search", "--onlyvisible", "--name", "^mode13 - " + effect + "$"});
      if (!ids.empty()) return ids.front();
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no window titled 'mode13 - " << effect << "'; stderr: " << child.err();
    return "";
  }

  fs::path dir_;
};

TEST_F(ReelTest, OneWindowShowsEachEffectInTurnAndThenTheFirstAgain) {
  auto child = start({"--seconds", "1"});
  std::string window;
  std::vector<std::string> names;
  for (const programs::ProgramInfo& p : programs::all_programs()) names.emplace_back(p.name);
  names.push_back(names.front());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string id = wait_for_title(*child, name);
    ASSERT_FALSE(id.empty());
    if (window.empty()) window = id;
    EXPECT_EQ(id, window) << "the window stays across the reel";
  }
  child->signal(SIGTERM);
  EXPECT_EQ(child->wait_for_end(kHangGuard), -SIGTERM);
  EXPECT_EQ(child->err(), "");
}

// A key goes to the effect: Space ends gyrate1, and the reel goes on with
// gyrate2 long before its time is up. Then the way it is ended.
TEST_F(ReelTest, AKeyThatEndsAnEffectMovesTheReelOnAndTheCloseButtonOrASignalEndsIt) {
  struct Case {
    const char* name;
    int sig;          // 0: the close button, or the key
    const char* key;  // typed in the window
    int exit_code;
  };
  const Case cases[] = {{"the close button", 0, nullptr, 0},
                        {"SIGTERM", SIGTERM, nullptr, -SIGTERM},
                        {"SIGINT", SIGINT, nullptr, -SIGINT},
                        // gyrate2's own end on any key, then no more effects.
                        {"Ctrl-C in the window, the break key", 0, "ctrl+c", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = start({"--seconds", "3600"});
    const std::string first = wait_for_title(*child, "gyrate1");
    ASSERT_FALSE(first.empty());
    xdotool({"windowfocus", "--sync", first});
    xdotool({"key", "space"});
    const std::string next = wait_for_title(*child, "gyrate2");
    ASSERT_FALSE(next.empty());
    if (c.sig) {
      child->signal(c.sig);
    } else if (c.key) {
      xdotool({"windowfocus", "--sync", next});
      xdotool({"key", c.key});
    } else {
      e2e::click_close_button(display().x(), static_cast<Window>(std::stoul(next)));
    }
    EXPECT_EQ(child->wait_for_end(kHangGuard), c.exit_code);
    EXPECT_EQ(child->out(), "");
    EXPECT_EQ(child->err(), "");
  }
}

// A window the test makes, as a screensaver daemon would, in white.
class ForeignWindow {
 public:
  ForeignWindow(Display* x, int width, int height) : x_(x) {
    const int screen = DefaultScreen(x);
    window_ = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(x, screen), WhitePixel(x, screen));
    XMapWindow(x, window_);
    XSync(x, False);
  }
  ~ForeignWindow() {
    XDestroyWindow(x_, window_);
    XSync(x_, False);
  }
  Window id() const { return window_; }
  void resize(int width, int height) {
    XResizeWindow(x_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(x_, False);
  }
  bool exists() {
    XWindowAttributes a{};
    return XGetWindowAttributes(x_, window_, &a) != 0;
  }
  // The pixel at (px, py), 0xRRGGBB; white until the window is viewable.
  unsigned long pixel(int px, int py) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_, window_, &a) || a.map_state != IsViewable || px >= a.width || py >= a.height)
      return 0xffffff;
    XImage* image = XGetImage(x_, window_, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xffffffff;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return p;
  }

 private:
  Display* x_;
  Window window_;
};

// Waits, within the hang guard, until the pixel is neither the window's own
// white nor black: the effect's picture has reached it.
bool picture_reaches(ForeignWindow& w, int px, int py) {
  const auto until = std::chrono::steady_clock::now() + kHangGuard;
  while (std::chrono::steady_clock::now() < until) {
    const unsigned long p = w.pixel(px, py);
    if (p != 0xffffff && p != 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// As a screensaver: the window the daemon names, drawn into at its size and
// at its new size, never ended by the reel, ended by SIGTERM, and left to
// its owner. -root with XSCREENSAVER_WINDOW, and -window-id.
TEST_F(ReelTest, AsAScreensaverItDrawsIntoTheWindowItIsGivenAtItsSizeUntilSIGTERM) {
  // No window manager: the window is where and as large as the test says.
  VirtualDisplay& bare = VirtualDisplay::with(VirtualDisplay::Manager::none);
  if (!bare.ok()) GTEST_SKIP() << bare.why_not();
  for (bool by_variable : {true, false}) {
    SCOPED_TRACE(by_variable ? "-root and XSCREENSAVER_WINDOW" : "-window-id");
    ForeignWindow window(bare.x(), 400, 300);
    const std::string id = std::to_string(window.id());
    auto child = by_variable ? start({"-root", "--seconds", "1"}, {{"XSCREENSAVER_WINDOW", id}}, &bare)
                             : start({"-window-id", id, "--seconds", "1"}, {}, &bare);
    EXPECT_TRUE(picture_reaches(window, 200, 150)) << child->err();
    // 4:3 at 800x600 reaches far past the first size.
    window.resize(800, 600);
    EXPECT_TRUE(picture_reaches(window, 700, 500)) << "the picture does not follow the window's size";
    EXPECT_TRUE(child->running()) << "a screensaver never ends on its own";
    child->signal(SIGTERM);
    EXPECT_EQ(child->wait_for_end(kHangGuard), -SIGTERM);
    EXPECT_EQ(child->err(), "");
    EXPECT_TRUE(window.exists()) << "the window is its owner's";
  }
}

}  // namespace
