// The mode13 launcher's command line, run in-process with the headless
// machine in place of the window: which effects run, on which file, for how
// long, and the line and exit code of each way it can fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hosts/host_run.h"
#include "machine/headless_backend.h"
#include "machine/machine.h"
#include "programs/program_table.h"
#include "recording/image_files.h"
#include "recording/window_keys.h"
#include "scratch_folder.h"
#include "tool_runs.h"
#include "tools/mode13/built_in_inputs.h"
#include "tools/mode13/launcher.h"
#include "tools/mode13/user_folders.h"
#include "tools/samples/samples_lib.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::uint8_t> file;  // what the effect reads: the file its machine holds under its argument's name
  std::optional<double> seconds, key_at_seconds;
  int exit_code = 0;
  std::string failures;
};

// The cast comes before the division, so fractions survive: at 25175000 dots a second, 37762500
// dots give 1.5.
double seconds_of(pc::Dots d) { return static_cast<double>(d) / pc::kDotClockHz; }

// Runs each effect headless for a few frames (its schedule's length when
// shorter) and notes what it was given; ends the reel after `runs` effects.
class HeadlessEffects : public hosts::EffectRunner {
 public:
  explicit HeadlessEffects(std::vector<Seen>& seen, std::size_t runs) : seen_(seen), runs_(runs) {}
  hosts::EffectEnd run(const hosts::EffectRun& effect) override {
    Seen s{std::string(effect.name), effect.args, {}, {}, {}, 0, {}};
    if (effect.schedule.length) s.seconds = seconds_of(*effect.schedule.length);
    if (effect.schedule.key_at) s.key_at_seconds = seconds_of(*effect.schedule.key_at);
    pc::Machine machine;
    for (const pc::HeldFile& file : effect.files) machine.files().hold(file);
    const std::string opened = effect.args.empty() ? "plasma.dat" : effect.args[0];
    if (pc::FileBytes held = machine.files().held(opened)) s.file = *held;
    auto timed = std::make_unique<hosts::TimedRun>(*(host_ = std::make_unique<pc::HeadlessBackend>()),
                                                hosts::RunSchedule{5 * pc::kDotsPerRefresh, std::nullopt});
    std::ostringstream failures;
    const hosts::HostedRunEnd end = hosts::run_on_host(machine, std::move(timed), pc::Ticks::in_retrace_waits,
                                                 {effect.name, effect.entry, effect.args}, failures);
    s.exit_code = end.exit_code;
    s.failures = failures.str();
    seen_.push_back(s);
    return {end.exit_code, seen_.size() < runs_ && !end.failed};
  }

 private:
  std::vector<Seen>& seen_;
  std::size_t runs_;
  std::unique_ptr<pc::HeadlessBackend> host_;
};

// What one call of the launcher left behind. The screen is set inside the runner factory, so it
// has a value exactly when the launcher got as far as asking for a runner.
struct Launch {
  int exit_code = 0;
  std::string out, err;
  std::vector<Seen> seen;
  std::optional<mode13::Screen> screen;
};

// Calls launcher_main in this process with "mode13" put in front as the program's name. The
// default of one run suits a command that names a single effect.
Launch launch(std::vector<std::string> args, std::size_t runs = 1) {
  args.insert(args.begin(), "mode13");
  // The pointers lead into the strings of args, so the insertion above must come first: it can
  // move the strings and leave earlier pointers dangling.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Launch l;
  // Google Test allows one capture per stream at a time, so both are collected below before
  // another launch can begin.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The lambda and the runner it makes both refer to l, which stays in place until launcher_main
  // has returned.
  l.exit_code = mode13::launcher_main(static_cast<int>(argv.size()), argv.data(), [&](const mode13::Screen& s) {
    l.screen = s;
    return std::make_unique<HeadlessEffects>(l.seen, runs);
  });
  l.out = testing::internal::GetCapturedStdout();
  l.err = testing::internal::GetCapturedStderr();
  return l;
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::make_scratch_folder("mode13-launcher");
    previous_ = fs::current_path();
    fs::current_path(dir_);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
      std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    };
    pcx_ = indexed_images::encode_pcx(samples::sunset(320, 200));
    tga_ = indexed_images::encode_tga(samples::sunset(256, 256));
    put("mine.pcx", pcx_);
    put("mine.tga", tga_);
    put("broken.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
    std::vector<std::uint8_t> rgb(64 * 48 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    recording::write_rgb_png((dir_ / "photo.png").string(), 64, 48, rgb);
    // The launcher writes no file: not here, not in a temporary folder.
    fs::create_directories(dir_ / "tmp");
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    // A home of the test's own: the pictures folder is chosen from it.
    home_ = dir_ / "home";
    fs::create_directories(home_);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "PATH"})
      if (const char* v = std::getenv(name)) saved_env_[name] = v;
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) before_.push_back(e.path().filename());
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "the launcher wrote a temporary file";
    std::vector<fs::path> after;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) after.push_back(e.path().filename());
    std::sort(after.begin(), after.end());
    std::sort(before_.begin(), before_.end());
    EXPECT_EQ(after, before_) << "the launcher wrote into the folder it runs in";
    ::unsetenv("TMPDIR");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "PATH"})
      if (auto v = saved_env_.find(name); v != saved_env_.end())
        ::setenv(name, v->second.c_str(), 1);
      else
        ::unsetenv(name);
    fs::current_path(previous_);
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_, previous_, home_;
  std::map<std::string, std::string> saved_env_;
  std::vector<fs::path> before_;
  std::vector<std::uint8_t> pcx_, tga_;
};

// Converted: a PCX (or TGA) file of the effect's kind, not the photo's bytes.
bool is_pcx(const std::vector<std::uint8_t>& f) { return f.size() > 900 && f[0] == 0x0a && f[f.size() - 769] == 12; }
// An 18-byte header, 768 palette bytes and 256 x 256 one-byte pixels, 66322 bytes in all. The size
// is compared first, so an empty file never reaches the index.
bool is_tga(const std::vector<std::uint8_t>& f) { return f.size() == 18 + 768 + 65536 && f[2] == 1; }

TEST_F(LauncherTest, EachArgumentRunsItsEffectOnItsFileOrSaysWhyNotInOneLine) {
  using mode13::built_in_file;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
    std::string effect;  // the one effect run, "" for none
    std::string file;    // what it reads: "built-in", "mine.pcx"/"mine.tga" as they are, "pcx"/"tga" converted
  };
  std::vector<Case> cases;
  for (const programs::ProgramInfo& p : programs::all_programs())  // each effect alone, on its own file
    cases.push_back({{std::string(p.name)}, 0, "", std::string(p.name), "built-in"});
  cases.insert(cases.end(), {
      {{"wobbler1", "mine.pcx"}, 0, "", "wobbler1", "mine.pcx"},
      {{"--effect", "ripples"}, 0, "", "ripples", "built-in"},  // as a settings page names it
      {{"--effect", "gyrate1", "gyrate2"}, 1, "", "", ""},   // CLI11's line, checked by its start
      {{"gyrate4", "mine.tga"}, 0, "", "gyrate4", "mine.tga"},
      {{"gyrate1", "photo.png"}, 0, "", "gyrate1", "pcx"},
      {{"gyrate4", "photo.png"}, 0, "", "gyrate4", "tga"},
      {{"ripples", "mine.tga"}, 0, "", "ripples", "pcx"},  // a texture for a screen effect: converted
      {{"gyrate5"}, 1, "mode13: no effect named 'gyrate5' (the effects are " + programs::program_names() + ")\n", "", ""},
      {{"gyrate1", "missing.png"}, 1, "mode13: missing.png: cannot open it: No such file or directory\n", "", ""},
      {{"gyrate1", "."}, 1, "mode13: .: not a regular file\n", "", ""},
      {{"gyrate1", "broken.png"}, 1, "", "", ""},  // the decoder's line, checked by its start
      {{"plasma", "photo.png"}, 1, "mode13: plasma takes no picture: it plays its own data\n", "", ""},
      {{"--seconds", "0"}, 1, "mode13: --seconds 0: give a whole number of seconds from 1 to 86400 (mode13 --help shows the options)\n", "", ""},
      // An empty value is a bad one, never the option left out (the reel played).
      {{"--seconds", ""}, 1, "mode13: --seconds: the value is empty (mode13 --help shows the options)\n", "", ""},
      {{"gyrate1", "--seconds", ""}, 1, "mode13: --seconds: the value is empty (mode13 --help shows the options)\n", "", ""},
      {{""}, 1, "mode13: NAME: the value is empty (mode13 --help shows the options)\n", "", ""},
      {{"gyrate1", ""}, 1, "mode13: PICTURE: the value is empty (mode13 --help shows the options)\n", "", ""},
      {{"gyrate1", "a", "b"}, 1, "", "", ""},  // CLI11's line, checked by its start
  });
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE("mode13" + shown);
    const Launch l = launch(c.args);
    EXPECT_EQ(l.exit_code, c.exit_code);
    EXPECT_EQ(l.out, "");
    if (!c.err.empty() || c.exit_code == 0)
      EXPECT_EQ(l.err, c.err);
    else
      EXPECT_TRUE(l.err.starts_with("mode13: ") && l.err.find('\n') == l.err.size() - 1) << l.err;
    if (c.effect.empty()) {
      EXPECT_TRUE(l.seen.empty());
      continue;
    }
    ASSERT_EQ(l.seen.size(), 1u);
    const Seen& s = l.seen[0];
    EXPECT_EQ(s.name, c.effect);
    EXPECT_EQ(s.exit_code, 0) << s.failures;  // it ran to the runner's end on what it was given
    EXPECT_EQ(s.failures, "");
    EXPECT_FALSE(s.seconds) << "one effect lasts until its keys end it";
    const programs::ProgramInfo& p = *programs::find_program(c.effect);
    if (c.file == "built-in") {
      EXPECT_EQ(s.file, built_in_file(p.input));
    } else if (c.file == "mine.pcx") {
      EXPECT_EQ(s.file, pcx_);
    } else if (c.file == "mine.tga") {
      EXPECT_EQ(s.file, tga_);
    } else {
      EXPECT_TRUE(c.file == "pcx" ? is_pcx(s.file) : is_tga(s.file)) << "a converted " << c.file;
    }
    ASSERT_TRUE(l.screen);
    EXPECT_EQ(fs::path(l.screen->pictures_folder), home_) << "screenshots go into the pictures folder";
    EXPECT_EQ(fs::path(l.screen->videos_folder), home_) << "recordings go into the videos folder";
  }
  EXPECT_EQ(fs::current_path(), dir_) << "the launcher goes back to the folder it started in";
}

// What a desktop's "Open with mode13" runs: a picture alone is the reel of
// the effects that show a picture, each on it converted to its own kind.
TEST_F(LauncherTest, APictureAloneIsTheReelOfThePictureEffectsOnIt) {
  std::vector<const programs::ProgramInfo*> shown;
  for (const programs::ProgramInfo& p : programs::all_programs())
    if (programs::named_by_argument(p.input)) shown.push_back(&p);
  const Launch l = launch({"photo.png"}, shown.size() + 1);
  EXPECT_EQ(l.exit_code, 0);
  EXPECT_EQ(l.err, "");
  ASSERT_EQ(l.seen.size(), shown.size() + 1);
  for (std::size_t i = 0; i < l.seen.size(); ++i) {
    const programs::ProgramInfo& p = *shown[i % shown.size()];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(l.seen[i].name, p.name);
    EXPECT_TRUE(p.input == programs::Input::tga ? is_tga(l.seen[i].file) : is_pcx(l.seen[i].file)) << "converted";
    EXPECT_EQ(l.seen[i].seconds, mode13::kDefaultSeconds);
  }
  // A picture that cannot be converted is its decoder's one line; a name
  // that is neither an effect nor a file is no effect.
  const Launch broken = launch({"broken.png"});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_TRUE(broken.err.starts_with("mode13: broken.png: ")) << broken.err;
  EXPECT_TRUE(broken.seen.empty());
  const Launch missing = launch({"missing.png"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.err.starts_with("mode13: no effect named 'missing.png'")) << missing.err;
}

// The reel is cut off by the runner's limit, standing in for a user who ends it; the launcher
// itself would go round again.
TEST_F(LauncherTest, WithNoEffectNamedTheReelShowsEveryEffectInTurnAndAgainUntilTheUserEndsIt) {
  struct Case {
    std::vector<std::string> args;
    double seconds;
    bool fullscreen;
  };
  const Case cases[] = {{{}, mode13::kDefaultSeconds, false}, {{"--seconds", "3", "--fullscreen"}, 3, true}};
  for (const Case& c : cases) {
    // Nine is more than the seven effects the unknown-name message lists, so the reel has to wrap:
    // runs 7 and 8 show entries 0 and 1 again.
    const Launch l = launch(c.args, 9);
    EXPECT_EQ(l.exit_code, 0);
    EXPECT_EQ(l.err, "");
    ASSERT_TRUE(l.screen);
    EXPECT_EQ(l.screen->fullscreen, c.fullscreen);
    const auto all = programs::all_programs();
    ASSERT_EQ(l.seen.size(), 9u);
    for (std::size_t i = 0; i < l.seen.size(); ++i) {
      const programs::ProgramInfo& p = all[i % all.size()];
      SCOPED_TRACE(p.name);
      EXPECT_EQ(l.seen[i].name, p.name);
      EXPECT_EQ(l.seen[i].file, mode13::built_in_file(p.input));
      // An empty optional never equals a number, so this also fails when the launcher gives no
      // length.
      EXPECT_EQ(l.seen[i].seconds, c.seconds);
      // With --seconds 3 the key of a two-phase effect is due at 1.5 seconds; the other effects
      // must get no key time at all.
      if (p.ending == programs::Ending::two_phases)
        EXPECT_EQ(l.seen[i].key_at_seconds, c.seconds / 2) << "the second phase starts halfway";
      else
        EXPECT_FALSE(l.seen[i].key_at_seconds);
    }
  }
}

// The window a screensaver daemon names, in each form daemons use.
TEST_F(LauncherTest, AScreensaversWindowIsTakenFromItsOptionOrTheVariable) {
  struct Case {
    std::vector<std::string> args;
    const char* variable;  // XSCREENSAVER_WINDOW, or null
    int exit_code;
    std::string err;
    std::uint64_t window_id;
    bool root;
    bool fps = false;
  };
  const Case cases[] = {
      {{"-root"}, nullptr, 0, "", 0, true},
      {{"--root"}, nullptr, 0, "", 0, true},
      {{"-root"}, "0x40000a", 0, "", 0x40000a, false},
      {{"-root"}, "", 0, "", 0, true},
      {{"-window-id", "0x2a"}, nullptr, 0, "", 42, false},
      {{"--window-id", "4194305"}, "0x10", 0, "", 4194305, false},
      {{}, "0x10", 0, "", 0, false},  // a window of its own unless told to draw into another's
      {{"-window-id", "0"}, nullptr, 1, "mode13: --window-id 0: give an X window's number, decimal or 0x hex (mode13 --help shows the options)\n", 0, false},
      {{"-window-id", "-5"}, nullptr, 1, "mode13: --window-id -5: give an X window's number, decimal or 0x hex (mode13 --help shows the options)\n", 0, false},
      {{"-root"}, "nine", 1, "mode13: XSCREENSAVER_WINDOW=nine: not an X window's number\n", 0, false},
      // A settings page's preview: the user's line with its window added, which wins.
      {{"-root", "-window-id", "0x200002"}, nullptr, 0, "", 0x200002, false},
      {{"-window-id", "0x2a", "-root"}, "0x40000a", 0, "", 42, false},
      {{"-window-id", " 12"}, nullptr, 1, "mode13: --window-id  12: give an X window's number, decimal or 0x hex (mode13 --help shows the options)\n", 0, false},
      {{"-window-id", "12 "}, nullptr, 1, "mode13: --window-id 12 : give an X window's number, decimal or 0x hex (mode13 --help shows the options)\n", 0, false},
      {{"-window-id", "+12"}, nullptr, 1, "mode13: --window-id +12: give an X window's number, decimal or 0x hex (mode13 --help shows the options)\n", 0, false},
      {{"-root", "-fps"}, nullptr, 0, "", 0, true, true},
      {{"--fps"}, nullptr, 0, "", 0, false, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE("mode13" + shown + (c.variable ? std::string(" with XSCREENSAVER_WINDOW=") + c.variable : ""));
    if (c.variable) ::setenv("XSCREENSAVER_WINDOW", c.variable, 1);
    std::vector<std::string> args = c.args;
    for (const char* a : {"gyrate1", "--seconds", "1"}) args.push_back(a);
    const Launch l = launch(args);
    ::unsetenv("XSCREENSAVER_WINDOW");
    EXPECT_EQ(l.exit_code, c.exit_code);
    EXPECT_EQ(l.err, c.err);
    if (c.exit_code != 0) continue;
    ASSERT_TRUE(l.screen);
    EXPECT_EQ(l.screen->window_id, c.window_id);
    EXPECT_EQ(l.screen->root, c.root);
    EXPECT_EQ(l.screen->show_fps, c.fps);
  }
}

TEST_F(LauncherTest, ListHelpAndVersionPrintAndExit0) {
  const Launch list = launch({"--list"});
  EXPECT_EQ(list.exit_code, 0);
  for (const programs::ProgramInfo& p : programs::all_programs())
    EXPECT_NE(list.out.find("  " + std::string(p.name) + "\n      " + std::string(p.description)), std::string::npos) << p.name;
  const Launch help = launch({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: mode13 [NAME [PICTURE]] [options]\n")) << help.out;
  EXPECT_NE(help.out.find("--fullscreen"), std::string::npos);
  // The window's keys as their table says them (the help wraps them).
  std::string unwrapped = help.out;
  std::replace(unwrapped.begin(), unwrapped.end(), '\n', ' ');
  EXPECT_NE(unwrapped.find(recording::window_keys_sentence()), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("Ctrl+Alt+F5"), std::string::npos) << "a key the display server keeps";
  EXPECT_EQ(launch({"--version"}).out, testing_support::version_line("mode13"));
  for (const Launch* l : {&list, &help}) EXPECT_TRUE(l->seen.empty());
}

// Where screenshots and recordings go: the user's pictures and videos
// folders, asked of xdg-user-dir where it is installed, else read from
// user-dirs.dirs, else home; a named folder whose parent is missing, or a
// name that is not absolute, gives home too. HOME and XDG_CONFIG_HOME are
// the test's own; PATH holds a stand-in xdg-user-dir or none at all.
TEST_F(LauncherTest, ScreenshotsGoIntoThePicturesFolderAndRecordingsIntoTheVideosFolder) {
  struct Case {
    const char* name;
    const char* command;    // the stand-in xdg-user-dir's script body; nullptr: none installed
    const char* user_dirs;  // user-dirs.dirs; nullptr: none
    std::vector<const char*> folders;  // made under home before the run
    std::string pictures, videos;      // under home; "" is home itself
  };
  const Case cases[] = {
      {"nothing says", nullptr, nullptr, {}, "", ""},
      {"the file names both", nullptr,
       "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n  XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       {"Bilder", "Videos"}, "Bilder", "Videos"},
      {"a missing folder whose parent is there", nullptr, "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", {}, "Pictures", ""},
      {"a missing parent", nullptr, "XDG_PICTURES_DIR=\"$HOME/no/Pictures\"\nXDG_VIDEOS_DIR=\"Videos\"\n", {}, "", ""},
      {"the command wins over the file", "echo \"$HOME/Asked-$1\"", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"Bilder"},
       "Asked-PICTURES", "Asked-VIDEOS"},
      {"a command that fails leaves the file", "exit 1", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", {"Filme"}, "", "Filme"},
  };
  const fs::path bin = dir_ / "home" / "bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_);
    fs::create_directories(bin);
    ::setenv("PATH", bin.c_str(), 1);
    if (c.command) {
      std::ofstream(bin / "xdg-user-dir") << "#!/bin/sh\n" << c.command << "\n";
      fs::permissions(bin / "xdg-user-dir", fs::perms(0755));
    }
    if (c.user_dirs) {
      fs::create_directories(home_ / ".config");
      std::ofstream(home_ / ".config" / "user-dirs.dirs") << c.user_dirs;
    }
    for (const char* f : c.folders) fs::create_directories(home_ / f);
    const Launch l = launch({"gyrate1"});
    ASSERT_TRUE(l.screen);
    EXPECT_EQ(fs::path(l.screen->pictures_folder), c.pictures.empty() ? home_ : home_ / c.pictures);
    EXPECT_EQ(fs::path(l.screen->videos_folder), c.videos.empty() ? home_ : home_ / c.videos);
    EXPECT_FALSE(fs::exists(home_ / "Pictures")) << "the launcher makes no folder: the first file does";
  }
  // With the installed xdg-user-dir, if any, reading the test's config.
  if (auto v = saved_env_.find("PATH"); v != saved_env_.end()) ::setenv("PATH", v->second.c_str(), 1);
  fs::remove_all(home_);
  fs::create_directories(home_ / ".config");
  fs::create_directories(home_ / "Bilder");
  std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(fs::path(mode13::user_folder("PICTURES")), home_ / "Bilder");
  EXPECT_EQ(fs::path(mode13::user_folder("VIDEOS")), home_);
}

}  // namespace
