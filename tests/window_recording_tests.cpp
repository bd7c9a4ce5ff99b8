// The window's screenshots and recordings, driven as the window drives them
// (frames shown, hotkeys pressed) but with no window; and the bounded queue
// that keeps the frame loop from ever waiting for a writer.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "display/dac_colour.h"
#include "recording/background_recording.h"
#include "recording/ffmpeg_process.h"
#include "recording/image_files.h"
#include "recording/scaled_pictures.h"
#include "recording/window_recording.h"
#include "test_support.h"
#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;
using recording::BackgroundRecording;
using recording::Frame;

// A frame whose every pixel is colour 1, entry 1 of its DAC having red red.
Frame frame_of(std::uint8_t red, pc::Dots at) {
  Frame f;
  f.shown_at = at;
  f.vram.fill(1);
  f.vram[0] = 0;
  f.dac[3] = red;
  return f;
}

std::string no_ffmpeg() { return {}; }

class WindowRecordingTest : public testing_support::MachineTest {
 protected:
  std::unique_ptr<recording::WindowRecording> recorder(std::function<std::string()> ffmpeg = no_ffmpeg,
                                                     const fs::path& folder = {}) {
    return std::make_unique<recording::WindowRecording>("probe", (folder.empty() ? scratch() : folder).string(),
                                                      lines_, std::move(ffmpeg));
  }
  void show(recording::WindowRecording& r, const Frame& f) { r.frame_shown(f.vram.data(), f.dac.data(), f.shown_at); }
  std::string path(const std::string& name) { return (scratch() / name).string(); }
  std::string lines() const { return lines_.str(); }

  std::ostringstream lines_;
};

TEST_F(WindowRecordingTest, ScreenshotsAreCapturesPngsOfTheFrameOnScreenInKeyOrder) {
  testing_support::put_file(scratch() / "probe-0001.png", "precious");
  const Frame first = frame_of(10, 100), second = frame_of(50, 200);
  {
    auto r = recorder();
    r->take_screenshot();
    show(*r, first);
    r->take_screenshot();
    show(*r, second);
    r->take_screenshot();
  }  // every file is done
  EXPECT_EQ(lines(), "probe: no frame shown yet, so no screenshot\n"
                     "probe: wrote probe-0002.png\n"
                     "probe: wrote probe-0003.png\n");
  auto planted = testing_support::file_bytes(scratch() / "probe-0001.png");
  EXPECT_EQ(std::string(planted.begin(), planted.end()), "precious");
  // Byte for byte what capture --png writes for the same frame at its
  // default size, whatever the window's.
  for (auto [name, f] : {std::pair{"probe-0002.png", &first}, {"probe-0003.png", &second}}) {
    recording::write_picture_png(path("reference.png"), f->vram.data(), f->dac.data(), recording::kPictureSize);
    EXPECT_EQ(testing_support::file_bytes(scratch() / name), testing_support::file_bytes(scratch() / "reference.png"))
        << name;
  }
}

TEST_F(WindowRecordingTest, WithoutFfmpegARecordingIsAGifAndTheStatusNamesIt) {
  {
    auto r = recorder();
    show(*r, frame_of(10, pc::refresh_start(1)));
    EXPECT_EQ(r->status(), "");
    r->toggle_recording(pc::refresh_start(1));
    EXPECT_EQ(r->status(), "recording probe-0001.gif");
    // Fewer frames than the queue holds: none is dropped, however slow the
    // writer. Each has a palette of its own, never the first one's again.
    for (int k = 2; k <= 40; ++k) show(*r, frame_of(static_cast<std::uint8_t>(10 + k), pc::refresh_start(k)));
    r->toggle_recording(pc::refresh_start(41));
    EXPECT_EQ(r->status(), "");
  }
  EXPECT_EQ(lines(), "probe: ffmpeg is not installed (the Debian package ffmpeg brings it): recording a GIF instead\n"
                     "probe: wrote probe-0001.gif (0.6 s)\n");
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path("probe-0001.gif").c_str(), &error);
  ASSERT_TRUE(gif);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_GT(gif->ImageCount, 1);
  EXPECT_EQ(gif->SWidth, recording::kGifSize.width) << "capture's GIF size";
  EXPECT_EQ(gif->SHeight, recording::kGifSize.height);
  EXPECT_EQ(gif->SColorMap->Colors[1].Red, display::dac_to_8bit(10)) << "it starts with the frame on screen";
  DGifCloseFile(gif, &error);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), {}), 1) << "a temporary is left";
}

int gif_images(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return -1;
  int images = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : -1;
  DGifCloseFile(gif, &error);
  return images;
}

// The second's name is the next number even while the first is still
// being finished, and each file gets the name its title showed.
TEST_F(WindowRecordingTest, ASecondRecordingStartedWhileTheFirstIsFinishingTakesTheNextNumber) {
  {
    auto r = recorder();
    show(*r, frame_of(10, pc::refresh_start(1)));
    r->toggle_recording(pc::refresh_start(1));
    for (int k = 2; k <= 40; ++k) show(*r, frame_of(static_cast<std::uint8_t>(10 + k), pc::refresh_start(k)));
    r->toggle_recording(pc::refresh_start(41));
    r->toggle_recording(pc::refresh_start(41));
    EXPECT_EQ(r->status(), "recording probe-0002.gif");
    r->toggle_recording(pc::refresh_start(42));
  }
  EXPECT_GT(gif_images(path("probe-0001.gif")), 1);
  EXPECT_EQ(gif_images(path("probe-0002.gif")), 1);
}

// Each window's number is its own from the start, so two windows (each its
// own WindowRecording) that start together show two names, and each file
// gets the name its title showed; with every number taken, no recording
// starts, and the line says so at once.
TEST_F(WindowRecordingTest, EachRecordingHoldsItsNameFromItsStartAndNoneStartsWithoutOne) {
  for (int n = 1; n <= 9997; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "probe-%04d.gif", n);
    testing_support::put_file(scratch() / name, "taken");
  }
  std::ostringstream third_lines;
  {
    auto first = recorder(), second = recorder();
    recording::WindowRecording third("probe", scratch().string(), third_lines, no_ffmpeg);
    for (auto* r : {first.get(), second.get(), &third}) {
      show(*r, frame_of(10, pc::refresh_start(1)));
      r->toggle_recording(pc::refresh_start(1));
    }
    EXPECT_EQ(first->status(), "recording probe-9998.gif");
    EXPECT_EQ(second->status(), "recording probe-9999.gif");
    EXPECT_EQ(third.status(), "");
    EXPECT_EQ(third_lines.str(),
              "probe: ffmpeg is not installed (the Debian package ffmpeg brings it): recording a GIF instead\n"
              "probe: cannot write " + path("probe-9999.gif") + ": every name from " + path("probe-0001.gif") +
                  " on is taken\n");
    show(*second, frame_of(20, pc::refresh_start(10)));
    second->toggle_recording(pc::refresh_start(20));
  }
  EXPECT_EQ(gif_images(path("probe-9998.gif")), 1);
  EXPECT_EQ(gif_images(path("probe-9999.gif")), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), {}), 9999) << "a temporary is left";
}

// At capture's 60 frames a second: the instants k/60 s within the 41
// refreshes from the key to the key.
TEST_F(WindowRecordingTest, AnMp4HasSixtyFramesASecondFromTheKeyToTheKey) {
  if (recording::find_ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not installed";
  testing_support::put_file(scratch() / "probe-0001.mp4", "taken");
  {
    auto r = recorder(recording::find_ffmpeg);
    show(*r, frame_of(10, pc::refresh_start(1)));
    r->toggle_recording(pc::refresh_start(1));
    EXPECT_EQ(r->status(), "recording probe-0002.mp4");
    // Frames 2..30, then the program waits for a key until refresh 40 (fewer
    // frames than the queue holds: none is dropped, however slow the writer).
    for (int k = 2; k <= 30; ++k) show(*r, frame_of(static_cast<std::uint8_t>(k), pc::refresh_start(k)));
    show(*r, frame_of(40, pc::refresh_start(40)));
    r->toggle_recording(pc::refresh_start(42));
  }
  EXPECT_EQ(lines(), "probe: wrote probe-0002.mp4 (0.6 s)\n");
  auto run = testing_support::run_tool(
      "ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames,width,height,r_frame_rate",
                  "-of", "default=nw=1", path("probe-0002.mp4")},
      scratch());
  EXPECT_EQ(run.out, "width=1280\nheight=960\nr_frame_rate=60/1\nnb_read_frames=36\n") << run.err;
}

TEST_F(WindowRecordingTest, AFailedRecordingSaysSoByItsNameAndLeavesTheTitle) {
  {
    auto r = recorder(no_ffmpeg, scratch() / "missing");
    show(*r, frame_of(10, 100));
    r->toggle_recording(100);
    for (int i = 0; i < 500 && !r->status().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(r->status(), "");
    show(*r, frame_of(10, 200));
  }
  EXPECT_EQ(lines(), "probe: ffmpeg is not installed (the Debian package ffmpeg brings it): recording a GIF instead\n"
                     "probe: cannot write " + path("missing/probe-0001.gif") + ": No such file or directory\n");
}

// The next notice for the window, once the file's thread has one; a hang
// guard only, long enough for a busy machine.
std::string next_notice(recording::ScreenRecorder& r) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::string notice = r.take_notice();
    if (!notice.empty() || std::chrono::steady_clock::now() > until) return notice;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// As under the launcher: files named after the effect on screen,
// screenshots in the pictures folder and recordings in the videos one
// (each made at its first file, one level only), and for each a notice for
// the window that names the folder, home as "~"; a failure's notice is its line.
TEST_F(WindowRecordingTest, FilesAreNamedAfterTheEffectInTheirFoldersAndEachHasANotice) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  ::setenv("HOME", scratch().c_str(), 1);
  const fs::path pictures = scratch() / "Pictures", videos = scratch() / "Videos";
  {
    recording::WindowRecording r("mode13", recording::WindowRecording::Folders{pictures, videos, true}, lines_,
                                 no_ffmpeg);
    EXPECT_EQ(r.take_notice(), "");
    r.name_files_after("gyrate1");
    show(r, frame_of(10, pc::refresh_start(1)));
    r.take_screenshot();
    EXPECT_EQ(next_notice(r), "saved ~/Pictures/gyrate1-0001.png");
    r.toggle_recording(pc::refresh_start(1));
    EXPECT_EQ(r.take_notice(), "recording ~/Videos/gyrate1-0001.gif...") << "at once, over the GIF's line";
    for (int k = 2; k <= 10; ++k) show(r, frame_of(static_cast<std::uint8_t>(10 + k), pc::refresh_start(k)));
    r.toggle_recording(pc::refresh_start(11));
    const std::string saved = next_notice(r);
    EXPECT_TRUE(saved.starts_with("saved ~/Videos/gyrate1-0001.gif (") && saved.ends_with(" s)")) << saved;
    r.name_files_after("plasma");
    r.take_screenshot();
    EXPECT_EQ(next_notice(r), "saved ~/Pictures/plasma-0001.png");
  }
  EXPECT_TRUE(fs::is_regular_file(pictures / "gyrate1-0001.png"));
  EXPECT_TRUE(fs::is_regular_file(pictures / "plasma-0001.png"));
  EXPECT_TRUE(fs::is_regular_file(videos / "gyrate1-0001.gif"));
  std::istringstream said(lines());
  std::string first;
  std::getline(said, first);
  EXPECT_EQ(first, "mode13: wrote gyrate1-0001.png") << "the line keeps its form";
  {
    const fs::path nowhere = scratch() / "no" / "Pictures";
    recording::WindowRecording r("mode13", recording::WindowRecording::Folders{nowhere, nowhere, true}, lines_,
                                 no_ffmpeg);
    show(r, frame_of(10, 100));
    r.take_screenshot();
    EXPECT_EQ(next_notice(r), "cannot write " + (nowhere / "mode13-0001.png").string() + ": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(scratch() / "no")) << "only the last level is made";
  if (home)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

// --- The queue between the frame loop and the writer ------------------------------

// Blocks in its first add until released; keeps what it was given.
struct SlowWriter : recording::FrameWriter {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<pc::Dots>* seen;
  pc::Dots* ended;
  int fail_at = 0;
  SlowWriter(std::vector<pc::Dots>* s, pc::Dots* e) : seen(s), ended(e) {}
  void add(const Frame& f) override {
    if (seen->empty()) {
      entered.set_value();
      released.wait();
    }
    seen->push_back(f.shown_at);
    if (static_cast<int>(seen->size()) == fail_at) throw std::runtime_error("cannot write x: disk full");
  }
  void finish(pc::Dots end) override { *ended = end; }
};

TEST(BackgroundRecordingTest, AFullQueueDropsNewFramesAndTheRestArriveInOrder) {
  std::vector<pc::Dots> seen;
  pc::Dots ended = 0;
  std::promise<BackgroundRecording::Outcome> outcome;
  auto writer = std::make_unique<SlowWriter>(&seen, &ended);
  SlowWriter& slow = *writer;
  std::future<void> entered = slow.entered.get_future();
  {
    BackgroundRecording recording([&writer] { return std::move(writer); },
                                  [&outcome](const BackgroundRecording::Outcome& o) { outcome.set_value(o); }, 4);
    EXPECT_TRUE(recording.push(frame_of(1, 1)));
    entered.wait();  // the writer is on frame 1, which keeps its slot meanwhile
    for (pc::Dots t = 2; t <= 4; ++t) EXPECT_TRUE(recording.push(frame_of(1, t))) << t;
    for (pc::Dots t = 5; t <= 7; ++t) EXPECT_FALSE(recording.push(frame_of(1, t))) << t;
    slow.release.set_value();
    recording.close(100);
  }
  EXPECT_EQ(seen, (std::vector<pc::Dots>{1, 2, 3, 4}));
  EXPECT_EQ(ended, 100);
  auto o = outcome.get_future().get();
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.frames, 4);
  EXPECT_EQ(o.dropped, 3);
  EXPECT_EQ(o.first_shown, 1);
  EXPECT_EQ(o.end, 100);
}

TEST(BackgroundRecordingTest, AWriterThatFailsEndsItAndLaterFramesAreRefused) {
  struct Case {
    const char* name;
    bool open_fails;
  };
  for (Case c : {Case{"opening", true}, Case{"the third frame", false}}) {
    SCOPED_TRACE(c.name);
    std::vector<pc::Dots> seen;
    pc::Dots ended = 0;
    std::promise<BackgroundRecording::Outcome> outcome;
    BackgroundRecording recording(
        [&]() -> std::unique_ptr<recording::FrameWriter> {
          if (c.open_fails) throw std::runtime_error("cannot write x: no such folder");
          auto w = std::make_unique<SlowWriter>(&seen, &ended);
          w->release.set_value();
          w->fail_at = 3;
          return w;
        },
        [&outcome](const BackgroundRecording::Outcome& o) { outcome.set_value(o); }, 8);
    for (pc::Dots t = 1; t <= 3; ++t) recording.push(frame_of(1, t));
    auto o = outcome.get_future().get();
    EXPECT_EQ(o.error, c.open_fails ? "cannot write x: no such folder" : "cannot write x: disk full");
    EXPECT_TRUE(recording.failed());
    EXPECT_FALSE(recording.push(frame_of(1, 4)));
    EXPECT_EQ(ended, 0) << "a failed writer is not finished";
  }
}

}  // namespace
