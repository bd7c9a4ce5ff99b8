// mode13's reel end to end: the launcher in a virtual X server with a
// window manager, one window that stays while its title names each effect
// in turn, a key that ends an effect moving it on, and the close button and
// SIGTERM ending it. Every wait below is a guard against a hang, never a
// bound on how fast anything must be.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "programs/program_table.h"
#include "scratch_folder.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include "virtual_display.h"
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using e2e::Child;
using e2e::VirtualDisplay;

constexpr auto kHangGuard = 60s;

class ReelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::have_command("xdotool")) GTEST_SKIP() << "xdotool is not installed";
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

  // The visible window titled "mode13 - NAME", once it is; 0 when the
  // launcher ends first or the hang guard runs out.
  Window wait_for_title(Child& child, const std::string& effect) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < until && child.running()) {
      std::vector<Window> ids = display().visible_windows("^mode13 - " + effect + "$");
      if (!ids.empty()) return ids.front();
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no window titled 'mode13 - " << effect << "'; stderr: " << child.err();
    return 0;
  }

  fs::path dir_;
};

TEST_F(ReelTest, OneWindowShowsEachEffectInTurnAndThenTheFirstAgain) {
  auto child = start({"--seconds", "1"});
  Window window = 0;
  std::vector<std::string> names;
  for (const programs::ProgramInfo& p : programs::all_programs()) names.emplace_back(p.name);
  names.push_back(names.front());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Window id = wait_for_title(*child, name);
    ASSERT_NE(id, 0u);
    if (window == 0) window = id;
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
    const Window first = wait_for_title(*child, "gyrate1");
    ASSERT_NE(first, 0u);
    display().type_key(first, "space");
    const Window next = wait_for_title(*child, "gyrate2");
    ASSERT_NE(next, 0u);
    if (c.sig) {
      child->signal(c.sig);
    } else if (c.key) {
      display().type_key(next, c.key);
    } else {
      e2e::click_close_button(display().x(), next);
    }
    EXPECT_EQ(child->wait_for_end(kHangGuard), c.exit_code);
    EXPECT_EQ(child->out(), "");
    EXPECT_EQ(child->err(), "");
  }
}

// A window the test makes, as a screensaver daemon would, in white, on a
// connection of its own (closing it destroys the window, as a daemon that
// ends does).
class ForeignWindow {
 public:
  ForeignWindow(const std::string& display, int width, int height) : x_(XOpenDisplay(display.c_str())) {
    if (!x_) return;
    const int screen = DefaultScreen(x_);
    window_ = XCreateSimpleWindow(x_, RootWindow(x_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(x_, screen), WhitePixel(x_, screen));
    XMapWindow(x_, window_);
    XSync(x_, False);
  }
  ~ForeignWindow() {
    if (!x_) return;
    if (exists()) XDestroyWindow(x_, window_);
    XCloseDisplay(x_);
  }
  bool ok() const { return x_ != nullptr; }
  Window id() const { return window_; }
  void resize(int width, int height) {
    XResizeWindow(x_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(x_, False);
  }
  void destroy() {
    XDestroyWindow(x_, window_);
    XSync(x_, False);
  }
  void unmap() {
    XUnmapWindow(x_, window_);
    XSync(x_, False);
  }
  void close_connection() {
    XCloseDisplay(x_);
    x_ = nullptr;
  }
  bool exists() {
    XWindowAttributes a{};
    const e2e::XErrorsTaken taken(x_);
    return XGetWindowAttributes(x_, window_, &a) != 0;
  }
  // The pixel at (px, py), 0xRRGGBB; white until the window is viewable, and
  // white when the server refuses the read (BadMatch, should the window
  // change between its attributes and its pixels): the caller looks again.
  unsigned long pixel(int px, int py) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_, window_, &a) || a.map_state != IsViewable || px >= a.width || py >= a.height)
      return 0xffffff;
    XImage* image = nullptr;
    {
      const e2e::XErrorsTaken taken(x_);
      image = XGetImage(x_, window_, px, py, 1, 1, AllPlanes, ZPixmap);
    }
    if (!image) return 0xffffff;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return p;
  }

 private:
  Display* x_;
  Window window_ = 0;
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
// at its new size, never ended by the reel, and ended by whatever the
// daemon does: SIGTERM, or the window going (destroyed, unmapped, its
// connection closed, the X server ending), which is the screensaver's
// quiet end. -root with XSCREENSAVER_WINDOW, and -window-id (which wins
// over -root, as a settings page's preview passes it). Nothing is left in
// the temporary folder, and the window stays its owner's.
TEST_F(ReelTest, AsAScreensaverItDrawsIntoTheWindowItIsGivenUntilTheDaemonEndsItAnyWay) {
  // No window manager: the window is where and as large as the test says.
  VirtualDisplay& bare = VirtualDisplay::with(VirtualDisplay::Manager::none);
  if (!bare.ok()) GTEST_SKIP() << bare.why_not();
  ASSERT_FALSE(bare.has_window_manager()) << "a window manager would reparent and place the window";
  enum class End { sigterm, sigterm_at_once, sigkill, destroyed, unmapped, connection_closed, server_ended };
  struct Case {
    const char* name;
    bool by_variable;
    End end;
    int exit_code;
  };
  const Case cases[] = {
      {"-root and XSCREENSAVER_WINDOW, resized, SIGTERM", true, End::sigterm, -SIGTERM},
      {"-window-id, resized, SIGTERM", false, End::sigterm, -SIGTERM},
      {"the window destroyed", false, End::destroyed, 0},
      {"the window unmapped", false, End::unmapped, 0},
      {"the window's connection closed", false, End::connection_closed, 0},
      {"XSCREENSAVER_WINDOW's window destroyed", true, End::destroyed, 0},
      {"the X server ending", false, End::server_ended, 0},
      // Whenever a signal comes, there is no file of the launcher's to leave.
      {"SIGTERM as soon as it has started", false, End::sigterm_at_once, -SIGTERM},
      {"SIGKILL", false, End::sigkill, -SIGKILL},
  };
  const fs::path tmp = dir_ / "tmp";
  fs::create_directories(tmp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VirtualDisplay> own;
    if (c.end == End::server_ended) {
      own = VirtualDisplay::of_its_own();
      if (!own->ok()) GTEST_SKIP() << own->why_not();
    }
    const VirtualDisplay& on = own ? *own : bare;
    auto window = std::make_unique<ForeignWindow>(on.name(), 400, 300);
    ASSERT_TRUE(window->ok());
    const std::string id = std::to_string(window->id());
    auto child = c.by_variable ? start({"-root", "--seconds", "1"}, {{"XSCREENSAVER_WINDOW", id}, {"TMPDIR", tmp}}, &on)
                               : start({"-root", "-window-id", id, "--seconds", "1"}, {{"TMPDIR", tmp}}, &on);
    if (c.end != End::sigterm_at_once) {
      EXPECT_TRUE(picture_reaches(*window, 200, 150)) << child->err();
    }
    switch (c.end) {
      case End::sigterm_at_once:
        child->signal(SIGTERM);
        break;
      case End::sigkill:
        child->signal(SIGKILL);
        break;
      case End::sigterm:
        // 4:3 at 800x600 reaches far past the first size.
        window->resize(800, 600);
        EXPECT_TRUE(picture_reaches(*window, 700, 500)) << "the picture does not follow the window's size";
        EXPECT_TRUE(child->running()) << "a screensaver never ends on its own";
        child->signal(SIGTERM);
        break;
      case End::destroyed:
        window->destroy();
        break;
      case End::unmapped:
        window->unmap();
        break;
      case End::connection_closed:
        window->close_connection();
        break;
      case End::server_ended:
        window->close_connection();  // before the server goes: Xlib would end the test on it
        own->end_server();
        break;
    }
    EXPECT_EQ(child->wait_for_end(kHangGuard), c.exit_code);
    EXPECT_EQ(child->out(), "");
    EXPECT_EQ(child->err(), "") << "the screensaver ends quietly";
    if (c.end != End::destroyed && c.end != End::connection_closed && c.end != End::server_ended) {
      EXPECT_TRUE(window->exists()) << "the window is its owner's";
    }
    EXPECT_TRUE(fs::is_empty(tmp)) << "a file is left in the temporary folder";
  }
}

// A window that is not there, by either way of naming it: one line, exit 1.
TEST_F(ReelTest, AWindowThatDoesNotExistIsOneLine) {
  VirtualDisplay& bare = VirtualDisplay::with(VirtualDisplay::Manager::none);
  if (!bare.ok()) GTEST_SKIP() << bare.why_not();
  for (bool by_variable : {false, true}) {
    SCOPED_TRACE(by_variable ? "XSCREENSAVER_WINDOW=0x1234567 -root" : "-window-id 0x1234567");
    auto child = by_variable ? start({"-root"}, {{"XSCREENSAVER_WINDOW", "0x1234567"}}, &bare)
                             : start({"-window-id", "0x1234567"}, {}, &bare);
    EXPECT_EQ(child->wait_for_end(kHangGuard), 1);
    EXPECT_EQ(child->err(), "mode13: cannot open a window: there is no X window 0x1234567 to draw into\n");
  }
}

// Whether window id shows anything but black: the effect's first frame is in.
bool shows_a_picture(Display* x, Window w) {
  XWindowAttributes a{};
  XImage* image = nullptr;
  {
    const e2e::XErrorsTaken taken(x);
    if (XGetWindowAttributes(x, w, &a) && a.width > 0 && a.height > 0)
      image = XGetImage(x, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                        ZPixmap);
  }
  if (!image) return false;
  bool any = false;
  for (int y = 0; y < a.height && !any; y += 7)
    for (int px = 0; px < a.width && !any; px += 7) any = (XGetPixel(image, px, y) & 0xffffff) != 0;
  XDestroyImage(image);
  return any;
}

// Under mode13 each file is named after the effect on screen, screenshots
// in the user's pictures folder and recordings in the videos folder as
// user-dirs.dirs names them (here a home of the test's own), made at the
// first file; the lines keep their form.
TEST_F(ReelTest, ScreenshotsAndRecordingsAreNamedAfterTheEffectInThePicturesAndVideosFolders) {
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n";
  const bool have_ffmpeg = testing_support::have_command("ffmpeg");
  auto child = start({"--seconds", "3600"}, {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}});
  auto eventually = [](auto ready) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    return ready();
  };
  auto press = [&](Window id, const std::string& key) { display().type_key(id, key); };
  const Window first = wait_for_title(*child, "gyrate1");
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(eventually([&] { return shows_a_picture(display().x(), first); }));
  press(first, "ctrl+F5");
  EXPECT_TRUE(eventually([&] { return fs::exists(home / "Pictures" / "gyrate1-0001.png"); }));
  press(first, "space");
  const Window next = wait_for_title(*child, "gyrate2");
  ASSERT_NE(next, 0u);
  const std::string video = std::string("gyrate2-0001") + (have_ffmpeg ? ".mp4" : ".gif");
  press(next, "ctrl+shift+F5");
  // The recording holds its name from its start.
  EXPECT_TRUE(eventually([&] { return fs::exists(home / "Videos" / video); }));
  press(next, "ctrl+shift+F5");
  EXPECT_TRUE(eventually([&] { return child->err().find("mode13: wrote " + video + " (") != std::string::npos; }))
      << child->err();
  child->signal(SIGTERM);
  EXPECT_EQ(child->wait_for_end(kHangGuard), -SIGTERM);
  const std::string err = child->err();
  EXPECT_TRUE(err.starts_with("mode13: wrote gyrate1-0001.png\n")) << err;
  EXPECT_FALSE(fs::exists(dir_ / "mode13-0001.png")) << "nothing in the folder it was started in";
}

}  // namespace
