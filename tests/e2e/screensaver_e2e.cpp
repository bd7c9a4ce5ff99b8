// mode13 under Debian's real xscreensaver daemon, in a virtual X server of
// the test's own: the daemon runs as an unprivileged user (it refuses to
// start its hacks as root) with a throwaway home whose ~/.xscreensaver holds
// the user manual's `programs:` line. Ten times: activate, mode13's frames on the
// root window, deactivate; each time mode13 ends as the daemon asks, with no
// X error, leaving no file and no process. Then the settings page's preview
// form, `-root ... -window-id ID` into a window the test makes, which ends
// when the window goes. Every wait is on a state; time only guards a hang.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <sstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include "virtual_display.h"
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using e2e::Child;
using e2e::VirtualDisplay;

constexpr auto kHangGuard = 120s;
constexpr int kCycles = 10;
// Far more colours than a blank screen (one) or Xvfb's root pattern (two).
constexpr std::size_t kPictureColours = 16;

using testing_support::have_command;

// The user manual's line for xscreensaver's `programs:` list (docs/usage.md).
std::string manual_programs_line() {
  std::ifstream manual(MODE13_SOURCE_DIR "/docs/usage.md");
  for (std::string line; std::getline(manual, line);)
    if (line.find("\"mode13\"") != std::string::npos && line.find("-root") != std::string::npos) return line;
  return "";
}

// Distinct colours in a grid over the window's picture.
std::size_t colours_in(Display* x, Window w) {
  XWindowAttributes a{};
  XImage* image = nullptr;
  {
    const e2e::XErrorsTaken taken(x);
    if (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)
      image = XGetImage(x, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                        ZPixmap);
  }
  if (!image) return 0;
  std::set<unsigned long> seen;
  for (int y = 3; y < a.height; y += 17)
    for (int px = 5; px < a.width; px += 23) seen.insert(XGetPixel(image, px, y) & 0xffffff);
  XDestroyImage(image);
  return seen.size();
}

bool process_exists(int pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// Processes whose group is pgid.
std::vector<int> group_members(int pgid) {
  std::vector<int> members;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = testing_support::read_text(e.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    int ppid = 0, group = 0;
    rest >> state >> ppid >> group;
    if (group == pgid && state != "Z") members.push_back(std::stoi(name));
  }
  return members;
}

class ScreensaverDaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* c : {"xscreensaver", "xscreensaver-command"})
      if (!have_command(c)) GTEST_SKIP() << c << " is not installed (scripts/install-deps installs it)";
    line_ = manual_programs_line();
    ASSERT_FALSE(line_.empty()) << "docs/usage.md has no programs: line for mode13";
    // The daemon starts no hack as root: as root the test runs it as
    // nobody, otherwise as the test's own (unprivileged) user.
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (!nobody) GTEST_SKIP() << "running as root and there is no user 'nobody' to run the daemon as";
      if (!have_command("setpriv")) GTEST_SKIP() << "running as root and setpriv (util-linux) is not installed";
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
      as_user_ = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--clear-groups"};
    }
    // The daemon's drawing process may end before the hack it killed: the
    // hack then comes to this process, which learns how it ended.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    display_ = VirtualDisplay::of_its_own();
    if (!display_->ok()) GTEST_SKIP() << display_->why_not();
    dir_ = testing_support::make_scratch_folder("mode13-screensaver");
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // mode13 where the user can run it, whatever the build tree's folders allow.
    fs::create_directories(dir_ / "bin");
    fs::copy_file(MODE13_E2E_LAUNCHER_EXE, dir_ / "bin" / "mode13");
    for (const char* d : {"home", "tmp"}) {
      fs::create_directories(dir_ / d);
      if (!as_user_.empty()) {
        ASSERT_EQ(::chown((dir_ / d).c_str(), uid_, gid_), 0);
      }
    }
    std::ofstream settings(dir_ / "home" / ".xscreensaver");
    settings << "mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\n"
                "splash:\t\tFalse\ndpmsEnabled:\tFalse\ntimeout:\t8:00:00\nprograms:\t\t\\\n"
             << line_ << "\n\n";
  }
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  // argv as the user, with the throwaway home, mode13 first on PATH, and
  // the temporary folder where nothing may be left.
  std::vector<std::string> as_user(const std::vector<std::string>& argv) const {
    std::vector<std::string> full = as_user_;
    for (const std::string& a : {std::string("env"), "HOME=" + (dir_ / "home").string(),
                                 "PATH=" + (dir_ / "bin").string() + ":/usr/bin:/bin", "TMPDIR=" + (dir_ / "tmp").string()})
      full.push_back(a);
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
  }
  // xscreensaver-command's exit code.
  int command(const std::string& what) {
    fs::create_directories(dir_ / "command");
    Child c(as_user({"xscreensaver-command", what}), dir_ / "command", display_->name());
    return c.wait_for_end(kHangGuard).value_or(-1000);
  }
  // Waits until the daemon's log matches pattern for the n-th time (from 1);
  // its first group then, or "" after the hang guard. nudge, if given, runs
  // after each look that found too few.
  std::string wait_for_log(Child& daemon, const std::string& pattern, int n,
                           const std::function<void()>& nudge = {}) {
    const std::regex re(pattern);
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < until) {
      const std::string log = daemon.err();
      int seen = 0;
      for (auto m = std::sregex_iterator(log.begin(), log.end(), re); m != std::sregex_iterator(); ++m)
        if (++seen == n) return (*m).size() > 1 ? (*m)[1].str() : (*m)[0].str();
      if (!daemon.running()) break;
      if (nudge) nudge();
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the daemon's log never showed /" << pattern << "/ " << n << " times:\n" << daemon.err();
    return "";
  }
  // How the hack of that pid ended, as the daemon's log says or, when it
  // outlived the daemon's drawing process, as this process reaps it:
  // "exited with status N" or "exited normally with SIGNAME".
  std::string hack_end(Child& daemon, int pid) {
    const std::regex re("child pid " + std::to_string(pid) + " \\(mode13\\) ([^\n]*)");
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
        return WTERMSIG(status) == SIGTERM ? "exited normally with SIGTERM" : "ended by signal " + std::to_string(WTERMSIG(status));
      }
      const std::string log = daemon.err();
      if (std::smatch m; std::regex_search(log, m, re)) return m[1].str();
      std::this_thread::sleep_for(20ms);
    }
    return "still running";
  }
  bool wait_until(const std::function<bool()>& state) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < until) {
      if (state()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string line_;
  std::vector<std::string> ends_;  // how mode13 ended in each cycle
  std::vector<std::string> as_user_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<VirtualDisplay> display_;
  fs::path dir_;
};

TEST_F(ScreensaverDaemonTest, TheDaemonStartsAndStopsMode13TenTimesAndThePreviewFormDrawsIntoItsWindow) {
  fs::create_directories(dir_ / "daemon");
  Child daemon(as_user({"xscreensaver", "--no-splash", "--verbose"}), dir_ / "daemon", display_->name());
  ASSERT_TRUE(wait_until([&] { return !daemon.running() || command("-time") == 0; }) && daemon.running())
      << "the daemon did not come up:\n" << daemon.err();
  Display* x = display_->x();
  const Window root = DefaultRootWindow(x);
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_EQ(command("-activate"), 0);
    const std::string pid_text = wait_for_log(daemon, "forked \"mode13 [^\"]*\" in pid ([0-9]+)", cycle);
    ASSERT_FALSE(pid_text.empty());
    const int pid = std::stoi(pid_text);
    EXPECT_TRUE(wait_until([&] { return colours_in(x, root) >= kPictureColours; }))
        << "mode13's picture never reached the root window";
    ASSERT_EQ(command("-deactivate"), 0);
    const std::string end = hack_end(daemon, pid);
    EXPECT_TRUE(end == "exited normally with SIGTERM" || end == "exited with status 0") << end;
    ends_.push_back(end);
    // The next activation starts afresh once the daemon's drawing process has gone.
    // The daemon can sleep waiting for X events with that end not yet
    // noted (it came just before the sleep): a message wakes it, one that
    // changes nothing here (deactivating a screen that is not blanked).
    wait_for_log(daemon, "xscreensaver-gfx exited", cycle, [&] { command("-deactivate"); });
    EXPECT_TRUE(wait_until([&] { return !process_exists(pid); })) << "mode13 is still running";
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "a file is left in the temporary folder";
  }
  for (std::size_t i = 0; i < ends_.size(); ++i) std::cout << "cycle " << i + 1 << ": mode13 " << ends_[i] << "\n";
  const std::string log = daemon.err();
  EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("mode13:"), std::string::npos) << "a line of mode13's:\n" << log;
  EXPECT_EQ(log.find("abnormally"), std::string::npos) << log;

  // The settings page's preview: the user's line with the window added.
  for (const char* how : {"the window destroyed", "SIGTERM"}) {
    SCOPED_TRACE(how);
    const int screen = DefaultScreen(x);
    const Window preview = XCreateSimpleWindow(x, root, 100, 100, 320, 240, 0, BlackPixel(x, screen), WhitePixel(x, screen));
    XMapWindow(x, preview);
    XSync(x, False);
    fs::create_directories(dir_ / "preview");
    Child child(as_user({"mode13", "-root", "--seconds", "20", "-window-id", std::to_string(preview)}), dir_ / "preview",
                display_->name());
    EXPECT_TRUE(wait_until([&] { return colours_in(x, preview) >= kPictureColours; })) << child.err();
    if (std::string(how) == "SIGTERM") {
      child.signal(SIGTERM);
      EXPECT_EQ(child.wait_for_end(kHangGuard), -SIGTERM);
      XDestroyWindow(x, preview);
      XSync(x, False);
    } else {
      XDestroyWindow(x, preview);
      XSync(x, False);
      EXPECT_EQ(child.wait_for_end(kHangGuard), 0);
    }
    EXPECT_EQ(child.err(), "");
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "a file is left in the temporary folder";
  }

  ASSERT_EQ(command("-exit"), 0);
  EXPECT_TRUE(daemon.wait_for_end(kHangGuard).has_value());
  // What the daemon started has ended with it (the daemon itself, unreaped, aside).
  std::vector<int> left;
  EXPECT_TRUE(wait_until([&] { return (left = group_members(daemon.pid())).empty(); }))
      << left.size() << " processes of the daemon's are left";
}

// The settings page the daemon's dialog loads: every argument it adds is a
// switch (a bare word is refused with a warning), and each is one mode13
// takes in the command the dialog writes (the page's command, -root, and
// the settings).
TEST(ScreensaverSettingsPage, EveryArgumentIsASwitchThatMode13Takes) {
  const std::string page = testing_support::read_text(MODE13_SETTINGS_PAGE);
  ASSERT_FALSE(page.empty());
  const std::regex arg(R"re((arg|arg-set)="([^"]*)")re");
  const std::vector<std::string> command = {MODE13_E2E_LAUNCHER_EXE, "-root"};
  int switches = 0;
  for (auto m = std::sregex_iterator(page.begin(), page.end(), arg); m != std::sregex_iterator(); ++m) {
    const std::string value = (*m)[2].str();
    SCOPED_TRACE(value);
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(value[0], '-') << "the daemon's dialog takes only switches";
    std::vector<std::string> argv = command;
    std::istringstream parts(value);
    for (std::string w; parts >> w;) argv.push_back(w == "%" ? "20" : w);
    argv.push_back("--list");  // the whole line is read first; then the list, not a window
    const fs::path dir = testing_support::make_scratch_folder("mode13-settings-page");
    Child child(argv, dir, "");
    EXPECT_EQ(child.wait_for_end(kHangGuard), 0) << child.err();
    EXPECT_EQ(child.err(), "");
    fs::remove_all(dir);
    ++switches;
  }
  EXPECT_GE(switches, 9) << "-root, --seconds, an effect each and --fps";
}

}  // namespace
