// The window end to end: a real executable in a virtual X server (Xvfb),
// real key events from xdotool, and the window's pixels read back from the
// server. What the window shows is compared with what the headless machine
// records for the same frame, at the centres of known screen blocks.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "display/frame_scaler.h"
#include "hosts/window/fps_overlay.h"
#include "hosts/window/host_main.h"
#include "machine/headless_backend.h"
#include "machine/input_script.h"
#include "machine/machine.h"
#include "scratch_folder.h"
#include "window_probe/window_probe.h"
#ifdef MODE13_E2E_PLASMA_EXE
#include "programs/plasma/plasma.h"
#endif
#ifdef MODE13_E2E_GYRATE1_EXE
#include <png.h>

#include "programs/gyrate1/gyrate1.h"
#include "recording/window_keys.h"
#include "tools/samples/samples_lib.h"
#endif

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include "virtual_display.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using e2e::Child;
using testing_support::command_output;
using testing_support::have_command;
using e2e::kScreenHeight;
using e2e::kScreenWidth;
using e2e::VirtualDisplay;

// Every wait is for a state (a window, a size, a title, a file, an exit);
// these are only guards against a hang, long enough for a busy machine.
constexpr auto kStartTimeout = 120s;
constexpr auto kEndTimeout = 60s;
constexpr auto kHangGuard = 60s;

// True once ready() is, polling every `every`; false when the guard runs out.
template <class Ready>
bool eventually(Ready ready, std::chrono::milliseconds every = 10ms) {
  const auto until = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(every);
  }
}

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::string describe(Rgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// --- Commands ------------------------------------------------------------------

// --- The programs under test ---------------------------------------------------

struct Subject {
  const char* name;
  pc::ProgramEntry run;
  const char* executable;
  void (*prepare)(const fs::path& dir);  // writes what the program reads
  // A line the program writes before it sets mode 13h: with this argument
  // (or none), in a folder where nothing has been prepared.
  const char* early_argument;
  const char* early_line;
  const char* argument = nullptr;  // what it is run with, if anything
};

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

void nothing_to_prepare(const fs::path&) {}

#ifdef MODE13_E2E_PLASMA_EXE
// A plasma.dat of our own: map bytes below 128, every window inside the map.
void write_plasma_dat(const fs::path& dir) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 512; ++x) bytes.push_back(static_cast<std::uint8_t>((x * 3 + y * 5) & 127));
  for (int f = 0; f < 10000; ++f) {
    int a = (f * 37) % 51473;
    int second = (f * 101 + 7) % 51473;
    int b = (second - a - 4 + 65536) % 65536;
    for (int v : {a & 255, a >> 8, b & 255, b >> 8}) bytes.push_back(static_cast<std::uint8_t>(v));
  }
  for (int k = 0; k < 10240; ++k)
    for (int v : {k & 63, (k / 3) & 63, (k * 7) & 63}) bytes.push_back(static_cast<std::uint8_t>(v));
  std::ofstream(dir / "plasma.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
#endif

const Subject kSubjects[] = {
    {"window_probe", window_probe::run, MODE13_WINDOW_PROBE_EXE, nothing_to_prepare, "x",
     "WINDOW_PROBE takes no arguments\n"},
#ifdef MODE13_E2E_PLASMA_EXE
    {"plasma", plasma::run, MODE13_E2E_PLASMA_EXE, write_plasma_dat, nullptr,
     "Cannot load file PLASMA.DAT. Generate it first with BREW progs.\n"},
#endif
};

// Screen points sampled in every comparison: corners, edges, the middle,
// both sides of the edge of a black bar, and points off any regular grid.
const std::vector<std::pair<int, int>> kPoints = {
    {0, 0},     {319, 0},   {0, 199},   {319, 199}, {160, 100}, {7, 50},  {8, 50},
    {39, 120},  {40, 120},  {279, 77},  {280, 77},  {101, 33},  {202, 166}, {57, 191},
    {233, 9},   {311, 140}, {150, 101}, {151, 101}, {150, 102},
};

// What the headless machine shows at each point, frame by frame.
class Recorder : public pc::HeadlessBackend {
 public:
  std::vector<std::vector<Rgb>> frames;
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override {
    std::vector<Rgb> f;
    for (auto [x, y] : kPoints) {
      const std::uint8_t* c = dac + 3 * vram[y * 320 + x];
      auto to8 = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
      f.push_back({to8(c[0]), to8(c[1]), to8(c[2])});
    }
    frames.push_back(f);
  }
};

// Runs s on the headless machine with host as its backend, for at most
// count frames; returns what read takes from the host before the machine is
// powered on again.
template <typename Host, typename Read>
auto run_headless(const Subject& s, const fs::path& dir, int count, std::unique_ptr<Host> host, Read read) {
  pc::Machine m;
  Host& h = *host;
  m.attach(std::move(host));
  pc::InputScript script(m);
  script.after_wait(count, pc::InputEvent::stop_request(0));
  std::ostringstream console;
  m.set_console(&console);
  fs::path here = fs::current_path();
  fs::current_path(dir);
  std::vector<std::string> args;
  if (s.argument) args.push_back(s.argument);
  s.run(m, args);
  fs::current_path(here);
  return read(h);
}

std::vector<std::vector<Rgb>> headless_frames(const Subject& s, const fs::path& dir, int count) {
  return run_headless(s, dir, count, std::make_unique<Recorder>(), [](Recorder& r) { return r.frames; });
}

// --- The window, seen from the X server -----------------------------------------

class WindowTest : public ::testing::TestWithParam<Subject> {
 protected:
  void SetUp() override {
    if (!have_command("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    if (!display().ok()) GTEST_SKIP() << display().why_not();
    dir_ = testing_support::make_scratch_folder("mode13-e2e");
    GetParam().prepare(dir_);
  }
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  static VirtualDisplay& display() { return VirtualDisplay::with(VirtualDisplay::Manager::openbox); }
  Display* x() { return display().x(); }

  // The program and what it is run with.
  std::vector<std::string> command() const {
    std::vector<std::string> argv = {GetParam().executable};
    if (GetParam().argument) argv.push_back(GetParam().argument);
    return argv;
  }

  std::unique_ptr<Child> start(const fs::path& folder = {}) {
    return std::make_unique<Child>(command(), folder.empty() ? dir_ : folder, display().name());
  }

  // A shell that runs the program twice, saying "next" after each run.
  std::unique_ptr<Child> start_shell_loop() {
    return std::make_unique<Child>(
        std::vector<std::string>{"bash", "-c", "for run in 1 2; do \"$1\"; echo next; done",
                                 "loop", GetParam().executable},
        dir_, display().name());
  }

  // The process that made window w (SDL says so in _NET_WM_PID), or 0; also
  // 0 for a window that is gone, whose error must not end the test process.
  pid_t owner_of(Window w) {
    Atom pid_atom = XInternAtom(x(), "_NET_WM_PID", False);
    const e2e::XErrorsTaken taken(x());
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(x(), w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success && data) {
      if (count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return pid;
  }

  // The program's window once it is shown, titled with the program's name;
  // not one of process `earlier` (a window that may still be on its way out,
  // whose number the server may even give to the next program's window).
  // On another display than the test's own when `on` is given.
  Window wait_for_window(Child& child, pid_t earlier = 0, const VirtualDisplay* on = nullptr) {
    auto until = std::chrono::steady_clock::now() + kStartTimeout;
    std::string title = std::string("^") + GetParam().name + "$";
    while (std::chrono::steady_clock::now() < until && child.running()) {
      for (Window w : (on ? *on : display()).visible_windows(title)) {
        if (earlier == 0) return w;
        if (pid_t owner = owner_of(w); owner != 0 && owner != earlier) return w;
      }
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "no window titled " << GetParam().name << " appeared; stderr: " << child.err();
    return 0;
  }

  void click_close_button(Window w) { e2e::click_close_button(x(), w); }

  // On another display than the test's own when `on` is given.
  void xdotool(const std::vector<std::string>& args, const VirtualDisplay* on = nullptr) {
    (on ? *on : display()).xdotool(args);
  }

  void type_key(Window w, const std::string& key, const VirtualDisplay* on = nullptr) {
    (on ? *on : display()).type_key(w, key);
  }

  // Space ends the program normally, having written nothing but err.
  void end_with_space(Child& child, Window w, const std::string& err) {
    type_key(w, "space");
    EXPECT_EQ(child.wait_for_end(kEndTimeout), 0);
    EXPECT_EQ(child.out(), "");
    EXPECT_EQ(child.err(), err);
  }

  // On another display than the test's own when `on` is given; 0x0 for a
  // window that is gone, whose error must not end the test process.
  std::pair<int, int> size_of(Window w, const VirtualDisplay* on = nullptr) {
    Display* server = (on ? *on : display()).x();
    XWindowAttributes a{};
    const e2e::XErrorsTaken taken(server);
    XGetWindowAttributes(server, w, &a);
    return {a.width, a.height};
  }

  bool wait_for_size(Window w, std::pair<int, int> size) {
    return eventually([&] { return size_of(w) == size; });
  }

  struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int px, int py) const { return pixels[static_cast<std::size_t>(py * width + px)]; }
  };

  // The window's pixels; an empty shot when the window changed size (or
  // went) between the size asked and the pixels read, which the server
  // refuses with BadMatch: the caller looks again.
  Shot screenshot(Window w, const VirtualDisplay* on = nullptr) {
    Shot shot;
    Display* server = (on ? *on : display()).x();
    auto [width, height] = size_of(w, on);
    XImage* image = nullptr;
    if (width > 0 && height > 0) {
      const e2e::XErrorsTaken taken(server);
      image = XGetImage(server, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                        ZPixmap);
    }
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px) {
        unsigned long p = XGetPixel(image, px, py);
        shot.pixels.push_back({static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                               static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                               static_cast<std::uint8_t>(p & image->blue_mask)});
      }
    XDestroyImage(image);
    return shot;
  }

  void save(const Shot& shot, const std::string& name) {
    fs::path path = dir_ / (name + "-ACTUAL.ppm");
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (Rgb c : shot.pixels) out << c.r << c.g << c.b;
    ADD_FAILURE() << "the window's pixels are in " << path;
  }

  // The window shows one of the headless machine's frames, fitted 4:3 into
  // the largest centred rectangle with black bars: screen pixel (x, y) is the
  // block [x*w/320, (x+1)*w/320) x [y*h/200, (y+1)*h/200) of that rectangle.
  // Returns what differs, empty when the shot matches.
  static std::string compare(const Shot& shot, const std::vector<std::vector<Rgb>>& frames) {
    if (shot.pixels.empty()) return "cannot read the window's pixels";
    int w = shot.width, h = shot.height;
    if (w * 3 > h * 4) w = (h * 4 + 1) / 3; else h = (w * 3 + 2) / 4;
    int ox = (shot.width - w) / 2, oy = (shot.height - h) / 2;
    std::string size = " (" + std::to_string(shot.width) + "x" + std::to_string(shot.height) + ")";
    const Rgb black{0, 0, 0};
    if (oy > 0 && !(shot.at(shot.width / 2, 0) == black && shot.at(shot.width / 2, shot.height - 1) == black))
      return "the bars above and below the picture are not black" + size;
    if (ox > 0 && !(shot.at(0, shot.height / 2) == black && shot.at(shot.width - 1, shot.height / 2) == black))
      return "the bars left and right of the picture are not black" + size;
    std::vector<Rgb> seen;
    for (auto [sx, sy] : kPoints)
      seen.push_back(shot.at(ox + (2 * sx + 1) * w / 640, oy + (2 * sy + 1) * h / 400));
    std::size_t best = 0, best_matches = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      std::size_t matches = 0;
      for (std::size_t i = 0; i < seen.size(); ++i) matches += seen[i] == frames[f][i];
      if (matches == seen.size()) return "";
      if (matches > best_matches) best = f, best_matches = matches;
    }
    std::string detail = "no headless frame matches the window" + size + "; closest is frame " +
                         std::to_string(best + 1) + ":";
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (!(seen[i] == frames[best][i]))
        detail += " (" + std::to_string(kPoints[i].first) + "," + std::to_string(kPoints[i].second) +
                  ") shows " + describe(seen[i]) + ", headless " + describe(frames[best][i]) + ";";
    return detail;
  }

  // A shot can catch the window between its mapping and its first frame, or
  // just after a resize, however long a busy machine takes to draw it: look
  // again until it shows a frame (the hang guard calls it wrong).
  void expect_shows_a_headless_frame(Window w, const std::vector<std::vector<Rgb>>& frames,
                                     const std::string& name) {
    std::string problem;
    Shot shot;
    if (eventually([&] {
          shot = screenshot(w);
          problem = compare(shot, frames);
          return problem.empty();
        }, 100ms))
      return;
    ADD_FAILURE() << problem;
    if (!shot.pixels.empty()) save(shot, name);
  }

  // Until the window has shown `count` pictures, each unlike the one
  // before: that many of the program's frames reached the screen.
  bool wait_for_new_pictures(Window w, int count, const VirtualDisplay* on = nullptr) {
    std::vector<Rgb> last = screenshot(w, on).pixels;
    int seen = 0;
    return eventually([&] {
      std::vector<Rgb> now = screenshot(w, on).pixels;
      if (!now.empty() && now != last) {
        ++seen;
        last = std::move(now);
      }
      return seen >= count;
    });
  }

  fs::path dir_;
};

TEST_P(WindowTest, ShowsTheHeadlessFramesAtEverySizeAndEndsOnAKey) {
  // Enough frames for several seconds at 70 per second, even on a slow machine.
  auto frames = headless_frames(GetParam(), dir_, 70 * 60);
  ASSERT_FALSE(frames.empty());
  auto child = start();
  Window w = wait_for_window(*child);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(wait_for_size(w, {960, 720})) << size_of(w).first << "x" << size_of(w).second;
  expect_shows_a_headless_frame(w, frames, "window");

  // Resized: letterboxed, the aspect kept.
  xdotool({"windowsize", std::to_string(w), "1000", "600"});
  EXPECT_TRUE(wait_for_size(w, {1000, 600}));
  expect_shows_a_headless_frame(w, frames, "resized");
  xdotool({"windowsize", std::to_string(w), "960", "720"});
  EXPECT_TRUE(wait_for_size(w, {960, 720}));

  // Alt+Enter: full screen, letterboxed; the program does not see the key.
  if (display().has_window_manager()) {
    type_key(w, "alt+Return");
    EXPECT_TRUE(wait_for_size(w, {kScreenWidth, kScreenHeight}));
    EXPECT_TRUE(child->running()) << "Alt+Enter reached the program";
    expect_shows_a_headless_frame(w, frames, "fullscreen");
    type_key(w, "alt+Return");
    EXPECT_TRUE(wait_for_size(w, {960, 720}));
  } else {
    // Without a window manager nothing can make the window full screen;
    // the key must still not reach the program.
    std::cout << "[   NOTE   ] no window manager (openbox): full screen not checked\n";
    type_key(w, "alt+Return");
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(child->running()) << "Alt+Enter reached the program";
  end_with_space(*child, w, "");
}

// Which renderer draws is chosen at start-up. Xvfb's only GL is software, so
// the surface draws unless MODE13_RENDERER asks for the GPU, by X shared
// memory of its own unless MODE13_XSHM=0 sends it through SDL's window
// surface; every way the window shows the headless frames, and the line
// that MODE13_SHOW_RENDERER asks for names the renderer and how it draws.
TEST_P(WindowTest, EachRendererShowsTheHeadlessFrames) {
  auto frames = headless_frames(GetParam(), dir_, 70 * 60);
  ASSERT_FALSE(frames.empty());
  struct Case {
    const char* request;  // MODE13_RENDERER, "" for unset
    const char* xshm;     // MODE13_XSHM, "" for unset
    std::string renderer;
    std::string how;  // in the renderer line
  };
  const Case cases[] = {
      {"", "", "surface", "X shared memory"},
      {"surface", "", "surface", "X shared memory"},
      {"surface", "0", "surface", "SDL's window surface"},
      {"gpu", "", "gpu", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("MODE13_RENDERER=") + c.request + " MODE13_XSHM=" + c.xshm);
    std::vector<std::pair<std::string, std::string>> env = {{"MODE13_SHOW_RENDERER", "1"}};
    if (*c.request) env.emplace_back("MODE13_RENDERER", c.request);
    if (*c.xshm) env.emplace_back("MODE13_XSHM", c.xshm);
    // Mesa's software GL driver leaves allocations behind and is unloaded
    // before a sanitizer build's leak check, so they cannot be told from
    // ours by name: under the GPU renderer that check is off.
    if (c.renderer == "gpu") env.emplace_back("LSAN_OPTIONS", "detect_leaks=0");
    Child child(command(), dir_, display().name(), env);
    Window w = wait_for_window(child);
    ASSERT_NE(w, 0u);
    const std::string name = GetParam().name;
    // Written before the window is shown.
    std::string err = child.err();
    if (err.starts_with(name + ": MODE13_RENDERER=gpu: no GPU renderer")) {
      std::cout << "[   NOTE   ] no GL at all here: the GPU renderer not checked\n";
      type_key(w, "space");
      EXPECT_EQ(child.wait_for_end(kEndTimeout), 0);
      continue;
    }
    EXPECT_TRUE(err.starts_with(name + ": the window is drawn by the " + c.renderer + " renderer ("))
        << err;
    EXPECT_NE(err.find(c.how), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    expect_shows_a_headless_frame(w, frames, c.renderer + "-window");
    xdotool({"windowsize", std::to_string(w), "1000", "600"});
    EXPECT_TRUE(wait_for_size(w, {1000, 600}));
    expect_shows_a_headless_frame(w, frames, c.renderer + "-resized");
    type_key(w, "space");
    EXPECT_EQ(child.wait_for_end(kEndTimeout), 0);
    EXPECT_EQ(child.out(), "");
  }
}

TEST_P(WindowTest, CloseButtonEndsWithExitCode0) {
  auto child = start();
  Window w = wait_for_window(*child);
  ASSERT_NE(w, 0u);
  click_close_button(w);
  EXPECT_EQ(child->wait_for_end(kEndTimeout), 0);
  EXPECT_EQ(child->out(), "");
  EXPECT_EQ(child->err(), "");
}

// After its clean end the program dies of the signal itself, so that its
// parent can tell an interrupted run (a shell shows 130 and 143). So a shell
// loop whose whole group is signalled, as Ctrl-C in a terminal does it,
// stops: bash goes on after a child that merely exits, and stops after one
// that the signal ended.
TEST_P(WindowTest, SignalsEndTheProgramByThatSignalSoAShellLoopStops) {
  for (bool in_loop : {false, true})
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (in_loop ? " to a shell loop" : " to the program"));
      auto child = in_loop ? start_shell_loop() : start();
      Window w = wait_for_window(*child);
      ASSERT_NE(w, 0u);
      if (in_loop)
        child->signal_group(sig);
      else
        child->signal(sig);
      EXPECT_EQ(child->wait_for_end(kEndTimeout), -sig);  // a shell's 128 + sig
      EXPECT_EQ(child->out(), "");                        // the loop: no "next"
      EXPECT_EQ(child->err(), "");
    }
}

TEST_P(WindowTest, CloseButtonLetsAShellLoopGoOn) {
  auto loop = start_shell_loop();
  Window first = wait_for_window(*loop);
  ASSERT_NE(first, 0u);
  pid_t first_run = owner_of(first);
  ASSERT_NE(first_run, 0);
  click_close_button(first);
  Window second = wait_for_window(*loop, first_run);
  ASSERT_NE(second, 0u);
  click_close_button(second);
  EXPECT_EQ(loop->wait_for_end(kEndTimeout), 0);
  EXPECT_EQ(loop->out(), "next\nnext\n");
  EXPECT_EQ(loop->err(), "");
}

TEST_P(WindowTest, CtrlCInTheWindowIsTheBreakKey) {
  auto child = start();
  Window w = wait_for_window(*child);
  ASSERT_NE(w, 0u);
  type_key(w, "ctrl+c");
  EXPECT_EQ(child->wait_for_end(kEndTimeout), 255);
  EXPECT_EQ(child->out(), "");
}

TEST_P(WindowTest, NoDisplayGivesOneLineOnStandardErrorAndExitCode1) {
  const std::string start = std::string(GetParam().name) + ": cannot open a window: ";
  {
    Child child(command(), dir_, "");
    EXPECT_EQ(child.wait_for_end(kEndTimeout), 1);
    EXPECT_EQ(child.out(), "");
    EXPECT_EQ(child.err(), start + "no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
  }
  {
    // A display that nobody serves: an error too, not a window nobody sees.
    Child child(command(), dir_, ":64999");
    EXPECT_EQ(child.wait_for_end(kEndTimeout), 1);
    EXPECT_EQ(child.out(), "");
    std::string err = child.err();
    EXPECT_EQ(err.rfind(start + "cannot connect to the X display :64999", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
  }
}

// A window manager that takes the map request and never answers it: the
// program gives up after a few seconds instead of waiting for ever.
TEST_P(WindowTest, AWindowThatIsNeverShownGivesTheNoWindowLine) {
  VirtualDisplay& stuck = VirtualDisplay::with(VirtualDisplay::Manager::never_maps);
  if (!stuck.ok()) GTEST_SKIP() << stuck.why_not();
  Child child(command(), dir_, stuck.name());
  EXPECT_EQ(child.wait_for_end(kStartTimeout), 1);
  EXPECT_EQ(child.out(), "");
  EXPECT_EQ(child.err(), std::string(GetParam().name) +
                             ": cannot open a window: the window manager did not show it within "
                             "5 seconds\n");
}

// The X server going away under a running window (a session that ends)
// ends the program at once with one line, instead of leaving it waiting for
// the dead server for ever.
TEST_P(WindowTest, AnXServerThatGoesAwayEndsTheProgramWithOneLine) {
  for (const char* renderer : {"surface", "gpu"}) {
    SCOPED_TRACE(std::string("MODE13_RENDERER=") + renderer);
    auto own = VirtualDisplay::of_its_own();
    if (!own->ok()) GTEST_SKIP() << own->why_not();
    Child child(command(), dir_, own->name(), {{"MODE13_RENDERER", renderer}});
    ASSERT_NE(wait_for_window(child, 0, own.get()), 0u);
    own->end_server();
    EXPECT_EQ(child.wait_for_end(kEndTimeout), 1);
    EXPECT_EQ(child.out(), "");
    EXPECT_EQ(child.err(), std::string(GetParam().name) + ": lost the connection to the X display " +
                               own->name() + "\n");
  }
}

TEST_P(WindowTest, LinesBeforeModeThirteenNeedNoDisplay) {
  fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  std::vector<std::string> argv = {GetParam().executable};
  if (GetParam().early_argument) argv.push_back(GetParam().early_argument);
  Child child(argv, empty, "");
  // plasma's line is a failure line (exit code 1); the probe's is a usage line.
  EXPECT_EQ(child.wait_for_end(kEndTimeout), std::string_view(GetParam().name) == "plasma" ? 1 : 0);
  EXPECT_EQ(child.out(), GetParam().early_line);
  EXPECT_EQ(child.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowTest, ::testing::ValuesIn(kSubjects),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef MODE13_E2E_GYRATE1_EXE
// --- The screenshot and recording hotkeys, on gyrate1 ------------------------------
// gyrate1 ends on any key, so a hotkey that reached it would end it.

void write_sample_pcx(const fs::path& dir) {
  const std::vector<std::uint8_t> pcx = indexed_images::encode_pcx(samples::sample_pcx_image());
  std::ofstream(dir / "sample.pcx", std::ios::binary)
      .write(reinterpret_cast<const char*>(pcx.data()), static_cast<std::streamsize>(pcx.size()));
}

const Subject kGyrate1 = {"gyrate1", gyrate1::run, MODE13_E2E_GYRATE1_EXE, write_sample_pcx, nullptr, "",
                          "sample.pcx"};

// A picture as 8-bit red, green, blue per pixel, top row first.
using Rgb8 = std::vector<std::uint8_t>;

// A 1280x960 screenshot as the 320x200 frame it shows: the pixel at the
// centre of each screen pixel's 4 by 4.8 block, which the scaler never
// blends. Empty when it is no 1280x960 PNG.
Rgb8 png_pixels(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  Rgb8 pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) || image.width != 1280 ||
      image.height != 960)
    return {};
  Rgb8 frame(3 * 64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::size_t at = (std::size_t((2 * y + 1) * 960 / 400) * 1280 + std::size_t((2 * x + 1) * 1280 / 640)) * 3;
      std::copy_n(&pixels[at], 3, &frame[(std::size_t(y) * 320 + x) * 3]);
    }
  return frame;
}

// Finds which of the frames the headless machine shows is the picture.
class FrameFinder : public pc::HeadlessBackend {
 public:
  explicit FrameFinder(const Rgb8& picture) : picture_(picture) {}
  int found = 0;  // the frame's number, from 1; 0 while none matches
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override {
    ++shown_;
    if (found) return;
    for (int i = 0; i < 64000; ++i)
      for (int c = 0; c < 3; ++c)
        if (picture_[3 * i + c] != (dac[3 * vram[i] + c] * 255 + 31) / 63) return;
    found = shown_;
  }
  // Found: the run has done its work.
  std::optional<pc::InputEvent> poll_event() override {
    if (!found || stop_sent_) return std::nullopt;
    stop_sent_ = true;
    return pc::InputEvent::stop_request(0);
  }

 private:
  const Rgb8& picture_;
  int shown_ = 0;
  bool stop_sent_ = false;
};

// Whether err is exactly one line per name, "gyrate1: wrote NAME (12.3 s)",
// perhaps with dropped frames after the seconds ("(12.3 s; 5 of ...)"), in
// any order: each video's line comes when its encoder has finished it, and
// an earlier recording's encoder can finish after a later one's.
bool says_wrote(const std::string& err, std::vector<std::string> names) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    auto said = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      const std::string start = "gyrate1: wrote " + name + " (";
      if (!line.starts_with(start) || !line.ends_with(")")) return false;
      std::string rest = line.substr(start.size());
      std::size_t digits = rest.find_first_not_of("0123456789.");
      if (digits == 0 || digits == std::string::npos || rest.compare(digits, 2, " s") != 0) return false;
      char after = rest[digits + 2];
      return after == ')' || after == ';';
    });
    if (said == names.end()) return false;
    names.erase(said);
  }
  return names.empty() && err.ends_with("\n");
}

class Gyrate1WindowTest : public WindowTest {
 protected:
  // The number of the frame of a headless run, among its first `limit`,
  // that is exactly the picture; 0 when there is none.
  int headless_frame_like(const Rgb8& picture, int limit) {
    return run_headless(kGyrate1, dir_, limit, std::make_unique<FrameFinder>(picture),
                        [](FrameFinder& f) { return f.found; });
  }

  std::string title_of(Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(x(), w, &name) && name) {
      title = name;
      XFree(name);
    }
    return title;
  }
  bool wait_for_title(Window w, const std::string& title) {
    if (eventually([&] { return title_of(w) == title; })) return true;
    ADD_FAILURE() << "the title is \"" << title_of(w) << "\", not \"" << title << "\"";
    return false;
  }
  static bool wait_for_file(const fs::path& path) {
    return eventually([&] { return fs::exists(path); });
  }

  // A recording from the first hotkey to the second, in the window of
  // child, of several frames however slowly they come.
  void record(Window w, const std::string& keys, const std::string& name) {
    type_key(w, keys);
    wait_for_title(w, "gyrate1 - recording " + name);
    EXPECT_TRUE(wait_for_new_pictures(w, kRecordedPictures));
    type_key(w, keys);
    wait_for_title(w, "gyrate1");
  }

  // A video that ffmpeg plays to its end without a word, at capture's 60 frames a second.
  static void expect_playable(const fs::path& video) {
    SCOPED_TRACE(video.filename().string());
    EXPECT_EQ(command_output({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_name,width,height,r_frame_rate", "-of", "default=nw=1",
                              video.string()}),
              "codec_name=h264\nwidth=1280\nheight=960\nr_frame_rate=60/1\n");
    std::string frames = command_output({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                         "stream=nb_read_frames", "-of", "csv=p=0", video.string()});
    EXPECT_GT(std::atoi(frames.c_str()), 1) << frames;
    testing_support::ChildResult played =
        testing_support::Child({"ffmpeg", "-v", "error", "-nostdin", "-i", video.string(), "-f", "null", "-"},
                               video.parent_path())
            .wait();
    EXPECT_EQ(played.exit_code, 0);
    EXPECT_EQ(played.out + played.err, "") << "ffmpeg cannot play it through";
  }
  static bool have_ffmpeg() { return have_command("ffmpeg") && have_command("ffprobe"); }

  // A recording runs while the window shows this many new pictures.
  static constexpr int kRecordedPictures = 5;

  // The first recording's name, an .mp4 through ffmpeg or a GIF without it.
  static std::string video_name() { return std::string("gyrate1-0001") + (have_ffmpeg() ? ".mp4" : ".gif"); }
  // Every advertised key of the window's table, in gyrate1 run in folder with env.
  void run_every_key(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& env);
};

TEST_P(Gyrate1WindowTest, CtrlF5WritesTheFrameOnScreenAsCaptureSeesItAndTheProgramGoesOn) {
  std::ofstream(dir_ / "gyrate1-0001.png") << "precious";
  auto child = start();
  Window w = wait_for_window(*child);
  ASSERT_NE(w, 0u);
  // Each screenshot after a new picture: the second is of a later frame.
  for (const char* name : {"gyrate1-0002.png", "gyrate1-0003.png"}) {
    EXPECT_TRUE(wait_for_new_pictures(w, 1));
    type_key(w, "ctrl+F5");
    EXPECT_TRUE(wait_for_file(dir_ / name)) << name;
  }
  EXPECT_TRUE(child->running()) << "Ctrl+F5 reached the program";
  end_with_space(*child, w, "gyrate1: wrote gyrate1-0002.png\ngyrate1: wrote gyrate1-0003.png\n");
  EXPECT_EQ(testing_support::read_text(dir_ / "gyrate1-0001.png"), "precious");

  // Each is one of the frames capture records, the second a later one.
  int earlier = 0;
  for (const char* name : {"gyrate1-0002.png", "gyrate1-0003.png"}) {
    Rgb8 picture = png_pixels(dir_ / name);
    ASSERT_EQ(picture.size(), 3u * 64000) << name;
    int frame = headless_frame_like(picture, 70 * 120);
    EXPECT_GT(frame, earlier) << name << " is no frame of the headless run after " << earlier;
    earlier = frame;
  }
}

// Started with standard input, output and error closed, the program has
// them on /dev/null, so its lines go nowhere rather than into the X
// connection or another descriptor that would take their numbers: after a
// screenshot's line the window is still live and a signal ends it.
TEST_P(Gyrate1WindowTest, WithStandardDescriptorsClosedAScreenshotLeavesTheWindowLive) {
  std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" <&- >&- 2>&-"};
  for (const std::string& word : command()) argv.push_back(word);
  Child child(argv, dir_, display().name());
  Window w = wait_for_window(child);
  ASSERT_NE(w, 0u);
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code error;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(owner_of(w)) + "/fd/" + std::to_string(fd), error),
              "/dev/null")
        << fd;
  }
  type_key(w, "ctrl+F5");
  EXPECT_TRUE(wait_for_file(dir_ / "gyrate1-0001.png"));
  child.signal(SIGTERM);
  EXPECT_EQ(child.wait_for_end(kEndTimeout), -SIGTERM);
}

// Ctrl+Alt+F5 where it reaches the window, and Ctrl+Shift+F5 where the
// display keeps Ctrl+Alt+F-keys for switching consoles, as X servers do.
TEST_P(Gyrate1WindowTest, RecordingHotkeysMakePlayableVideosAndTheProgramGoesOn) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  {
    // As on a display that lets Ctrl+Alt+F5 through: F5 with its plain
    // symbol alone, which leaves it no console-switching action.
    KeySym plain[] = {XK_F5};
    XChangeKeyboardMapping(x(), XKeysymToKeycode(x(), XK_F5), 1, plain, 1);
    XSync(x(), False);
  }
  auto child = start();
  Window w = wait_for_window(*child);
  ASSERT_NE(w, 0u);
  record(w, "ctrl+alt+F5", "gyrate1-0001.mp4");
  record(w, "ctrl+shift+F5", "gyrate1-0002.mp4");
  EXPECT_TRUE(child->running()) << "a recording hotkey reached the program";
  type_key(w, "space");
  EXPECT_EQ(child->wait_for_end(kEndTimeout), 0);
  EXPECT_EQ(child->out(), "");
  std::string err = child->err();
  EXPECT_TRUE(says_wrote(err, {"gyrate1-0001.mp4", "gyrate1-0002.mp4"})) << err;
  for (const char* name : {"gyrate1-0001.mp4", "gyrate1-0002.mp4"}) expect_playable(dir_ / name);
}

// However the program ends while it records, the video is finished whole.
TEST_P(Gyrate1WindowTest, EndingTheProgramFinishesTheVideoUnderWay) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char* name;
    int exit_code;
  };
  for (Case c : {Case{"space", 0}, Case{"close button", 0}, Case{"ctrl+c", 0}, Case{"SIGINT", -SIGINT},
                 Case{"SIGTERM", -SIGTERM}, Case{"SIGHUP", -SIGHUP}}) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    write_sample_pcx(folder);
    auto child = start(folder);
    Window w = wait_for_window(*child);
    ASSERT_NE(w, 0u);
    type_key(w, "ctrl+shift+F5");
    wait_for_title(w, "gyrate1 - recording gyrate1-0001.mp4");
    EXPECT_TRUE(wait_for_new_pictures(w, kRecordedPictures));
    std::string how = c.name;
    if (how == "close button")
      click_close_button(w);
    else if (how == "SIGINT")
      child->signal(SIGINT);
    else if (how == "SIGTERM")
      child->signal(SIGTERM);
    else if (how == "SIGHUP")
      child->signal(SIGHUP);
    else
      type_key(w, how);
    EXPECT_EQ(child->wait_for_end(kEndTimeout), c.exit_code);
    std::string err = child->err();
    EXPECT_TRUE(says_wrote(err, {"gyrate1-0001.mp4"})) << err;
    expect_playable(folder / "gyrate1-0001.mp4");
  }
}

// An ffmpeg that has stalled (stopped, as one writing to a FIFO nobody
// reads would be) does not hold the program up: the first stop signal ends
// it, the recording is given up on and leaves no file, and no ffmpeg
// outlives it. capture does the same (video_tests).
TEST_P(Gyrate1WindowTest, WithFfmpegStalledTheFirstSignalEndsTheProgramAndLeavesNoFile) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const fs::path folder = dir_ / ("stalled-" + std::to_string(sig)), bin = folder / "bin";
    fs::create_directories(bin);
    const fs::path pid_file = bin / "pid";
    // It says who it is once it has started, then stops itself.
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho $$ >" << pid_file.string() << ".new\nmv " << pid_file.string()
                                  << ".new " << pid_file.string() << "\nkill -STOP $$\n";
    fs::permissions(bin / "ffmpeg", fs::perms(0755));
    fs::path work = folder / "work";
    fs::create_directories(work);
    write_sample_pcx(work);
    auto child = std::make_unique<Child>(command(), work, display().name(),
                                         std::vector<std::pair<std::string, std::string>>{
                                             {"PATH", bin.string() + ":" + std::getenv("PATH")}});
    Window w = wait_for_window(*child);
    ASSERT_NE(w, 0u);
    type_key(w, "ctrl+shift+F5");
    ASSERT_TRUE(wait_for_file(pid_file)) << "the stalled ffmpeg never started";
    child->signal(sig);
    EXPECT_EQ(child->wait_for_end(60s), -sig) << "one signal must end it";
    const std::string err = child->err();
    EXPECT_NE(err.find("gyrate1-0001.mp4: interrupted by "), std::string::npos) << err;
    for (const auto& e : fs::directory_iterator(work)) {
      const std::string name = e.path().filename();
      EXPECT_TRUE(name == "sample.pcx" || name == "stdout.txt" || name == "stderr.txt") << "left behind: " << name;
    }
    const std::string pid_text = testing_support::read_text(pid_file);
    const pid_t ffmpeg = std::stoi(pid_text);
    EXPECT_NE(::kill(ffmpeg, 0), 0) << "the stalled ffmpeg outlives the program";
    if (::kill(ffmpeg, 0) == 0) ::kill(ffmpeg, SIGKILL);
  }
}

// Losing the X server while recording still finishes the video.
TEST_P(Gyrate1WindowTest, AnXServerThatGoesAwayFinishesTheVideoUnderWay) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  auto own = VirtualDisplay::of_its_own();
  if (!own->ok()) GTEST_SKIP() << own->why_not();
  write_sample_pcx(dir_);
  Child child(command(), dir_, own->name());
  Window w = wait_for_window(child, 0, own.get());
  ASSERT_NE(w, 0u);
  type_key(w, "ctrl+shift+F5", own.get());
  // The recording holds its name from its start: it is under way once the file is there.
  ASSERT_TRUE(wait_for_file(dir_ / "gyrate1-0001.mp4"));
  EXPECT_TRUE(wait_for_new_pictures(w, kRecordedPictures, own.get()));
  own->end_server();
  EXPECT_EQ(child.wait_for_end(kEndTimeout), 1);
  std::string err = child.err();
  const std::string lost = "gyrate1: lost the connection to the X display " + own->name() + "\n";
  ASSERT_EQ(err.rfind(lost, 0), 0u) << err;
  EXPECT_TRUE(says_wrote(err.substr(lost.size()), {"gyrate1-0001.mp4"})) << err;
  expect_playable(dir_ / "gyrate1-0001.mp4");
}

// A key of the window's table as xdotool names it: "Ctrl+Shift+F5" is ctrl+shift+F5.
std::string xdotool_name(std::string_view key) {
  std::string name;
  for (std::size_t from = 0; from <= key.size();) {
    std::size_t plus = key.find('+', from);
    if (plus == std::string_view::npos) plus = key.size();
    std::string part(key.substr(from, plus - from));
    if (plus == key.size())
      name += part == "Enter" ? "Return" : part;
    else {
      for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      name += part + "+";
    }
    from = plus + 1;
  }
  return name;
}

// Whether the shot shows the notice starting with `text` in the picture's
// bottom-left corner, pixel for pixel as the window draws it (white on black).
template <class Shot>
bool shows_notice(const Shot& shot, const std::string& text) {
  if (shot.pixels.empty()) return false;
  int w = shot.width, h = shot.height;
  if (w * 3 > h * 4) w = (h * 4 + 1) / 3; else h = (w * 3 + 2) / 4;
  display::FrameScaler::Rect picture{(shot.width - w) / 2, (shot.height - h) / 2, w, h};
  // The text drawn alone into a blank window of the shot's size; only the
  // columns of its own letters are compared, so a notice may go on after it.
  constexpr std::uint32_t kBlank = 0x123456, kInk = 0xffffff, kPaper = 0;
  std::vector<std::uint32_t> drawn(static_cast<std::size_t>(shot.width) * shot.height, kBlank);
  window::draw_overlay_text(drawn.data(), shot.width * 4, picture, text, kInk, kPaper, window::OverlayCorner::bottom_left);
  std::vector<std::uint32_t> longer(drawn.size(), kBlank);
  window::draw_overlay_text(longer.data(), shot.width * 4, picture, text + " ", kInk, kPaper,
                        window::OverlayCorner::bottom_left);
  int compared = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * shot.width + x;
      if (drawn[i] == kBlank || longer[i] == kBlank) continue;
      const Rgb want = drawn[i] == kInk ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      if (!(shot.at(x, y) == want)) return false;
      ++compared;
    }
  return compared > 0;
}

// Every key the window's table advertises, pressed in the window: it never
// reaches the program (which would end on it), does what the table says,
// and a file's key writes it under the effect's name and says so on the
// picture for a moment, while the file itself holds the effect's frame alone.
// With each way of drawing: X shared memory, SDL's window surface, the GPU.
TEST_P(Gyrate1WindowTest, EveryAdvertisedKeyDoesWhatTheTableSaysAndItsFileIsNamedAndNoticed) {
  struct Renderer {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Renderer renderers[] = {
      {"shm", {}},
      {"sdl-surface", {{"MODE13_RENDERER", "surface"}, {"MODE13_XSHM", "0"}}},
      // Mesa's software GL leaves allocations a leak check cannot tell from ours.
      {"gpu", {{"MODE13_RENDERER", "gpu"}, {"LSAN_OPTIONS", "detect_leaks=0"}}},
  };
  for (const Renderer& r : renderers) {
    SCOPED_TRACE(r.name);
    const fs::path folder = dir_ / r.name;
    fs::create_directories(folder);
    write_sample_pcx(folder);
    run_every_key(folder, r.env);
  }
}

void Gyrate1WindowTest::run_every_key(const fs::path& folder,
                                      const std::vector<std::pair<std::string, std::string>>& env) {
  auto child = std::make_unique<Child>(command(), folder, display().name(), env);
  Window w = wait_for_window(*child);
  ASSERT_NE(w, 0u);
  if (child->err().find("MODE13_RENDERER=gpu: no GPU renderer") != std::string::npos) {
    std::cout << "[   NOTE   ] no GL at all here: the GPU renderer not checked\n";
    child->signal(SIGTERM);
    child->wait_for_end(kEndTimeout);
    return;
  }
  ASSERT_TRUE(wait_for_size(w, {960, 720}));
  auto wait_for_notice = [&](const std::string& text) {
    Shot shot;
    if (eventually([&] { return shows_notice(shot = screenshot(w), text); })) return true;
    ADD_FAILURE() << "no notice \"" << text << "\" on the picture";
    if (!shot.pixels.empty()) save(shot, "notice");
    return false;
  };
  int keys = 0;
  for (const recording::WindowKey& key : recording::window_keys()) {
    if (!key.advertised) continue;
    ++keys;
    SCOPED_TRACE(key.name);
    const std::string press = xdotool_name(key.name);
    switch (key.action) {
      case recording::WindowKeyAction::full_screen:
        if (!display().has_window_manager()) {
          std::cout << "[   NOTE   ] no window manager (openbox): full screen not checked\n";
          break;
        }
        type_key(w, press);
        EXPECT_TRUE(wait_for_size(w, {kScreenWidth, kScreenHeight}));
        type_key(w, press);
        EXPECT_TRUE(wait_for_size(w, {960, 720}));
        break;
      case recording::WindowKeyAction::screenshot: {
        EXPECT_TRUE(wait_for_new_pictures(w, 1));
        type_key(w, press);
        EXPECT_TRUE(wait_for_file(folder / "gyrate1-0001.png"));
        EXPECT_TRUE(wait_for_notice("saved gyrate1-0001.png"));
        // For a moment: it goes again while the program runs on.
        EXPECT_TRUE(eventually([&] { return !shows_notice(screenshot(w), "saved"); })) << "the notice stays";
        break;
      }
      case recording::WindowKeyAction::record: {
        const std::string video = video_name();
        type_key(w, press);
        EXPECT_TRUE(wait_for_notice("recording " + video + "..."));
        wait_for_title(w, "gyrate1 - recording " + video);
        EXPECT_TRUE(wait_for_new_pictures(w, kRecordedPictures));
        type_key(w, press);
        wait_for_title(w, "gyrate1");
        EXPECT_TRUE(wait_for_notice("saved " + video + " ("));
        break;
      }
    }
    EXPECT_TRUE(child->running()) << key.name << " reached the program";
  }
  EXPECT_EQ(keys, 3);
  type_key(w, "space");
  EXPECT_EQ(child->wait_for_end(kEndTimeout), 0);
  const std::string err = child->err();
  EXPECT_NE(err.find("gyrate1: wrote gyrate1-0001.png\n"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(folder / video_name())) << "the recording is named after the effect";
  // The screenshot is a frame of the effect as the headless machine draws
  // it: the notice was the window's alone.
  Rgb8 picture = png_pixels(folder / "gyrate1-0001.png");
  ASSERT_EQ(picture.size(), 3u * 64000);
  EXPECT_GT(headless_frame_like(picture, 70 * 120), 0) << "the screenshot is no frame of the effect";
}

INSTANTIATE_TEST_SUITE_P(Hotkeys, Gyrate1WindowTest, ::testing::Values(kGyrate1),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
