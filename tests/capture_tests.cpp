#include <gif_lib.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "machine/machine.h"
#include "machine/pc_keys.h"
#include "programs/plasma/plasma.h"
#include "programs/program_table.h"
#include "recording/frame_recorder.h"
#include "recording/image_files.h"
#include "recording/png_frames.h"
#include "support/keyboard.h"
#include "support/program.h"
#include "support/screen.h"
#include "test_support.h"
#include "tool_runs.h"
#include "tools/brew/brew.h"
#include "tools/capture/capture.h"
#include "tools/capture/progress_line.h"
#include "tools/samples/samples_lib.h"

namespace {

namespace fs = std::filesystem;
using recording::Frame;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in a scratch folder holding a brewed plasma.dat.
class CaptureTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    previous_dir_ = fs::current_path();
    fs::current_path(scratch());
    data_ = brew::brew_plasma_data(brew::kDefaultSeed);
    write_file("plasma.dat", data_);
  }
  void TearDown() override {
    fs::current_path(previous_dir_);
    MachineTest::TearDown();
  }

  // Records a program's frames 1..last with the keys given; returns its exit code.
  int record(pc::ProgramEntry program, std::int64_t last, const std::vector<std::string>& keys = {}) {
    for (const auto& text : keys) {
      auto key = recording::parse_key(text);
      EXPECT_TRUE(key) << text;
      if (key) recording::schedule_key(script(), *key);
    }
    recording::Recorder recorder(m(), last, [this](const Frame& f) { frames_.push_back(f); });
    int code = program(m(), {});
    recorder.finish();
    EXPECT_EQ(recorder.frames_recorded(), static_cast<std::int64_t>(frames_.size()));
    return code;
  }

  // Colour entry k of the brewed sequence.
  std::array<std::uint8_t, 3> colour(int k) const {
    const std::uint8_t* c = data_.data() + plasma::kMapBytes + plasma::kWindowBytes + 3 * k;
    return {c[0], c[1], c[2]};
  }

  std::vector<std::uint8_t> data_;
  std::vector<Frame> frames_;

 private:
  fs::path previous_dir_;
};

std::array<std::uint8_t, 3> entry(const Frame& f, int i) {
  return {f.dac[3 * i], f.dac[3 * i + 1], f.dac[3 * i + 2]};
}

// --- Frames and keys --------------------------------------------------------------

TEST_F(CaptureTest, FrameKIsPlasmasKthPassShownAtRefreshKAndTheLastEndsTheRun) {
  ASSERT_EQ(record(plasma::run, 6), 0);
  ASSERT_EQ(frames_.size(), 6u);
  for (int k = 1; k <= 6; ++k) {
    const Frame& f = frames_[k - 1];
    EXPECT_EQ(f.number, k);
    EXPECT_EQ(f.shown_at, pc::refresh_start(k));
    // Frame k draws frame_index k - 1: DAC entry 1 is colour entry k - 1.
    EXPECT_EQ(entry(f, 1), colour(k - 1)) << k;
  }
  // The stop held from frame 6's key check: plasma left through its normal end.
  EXPECT_EQ(m().retrace_waits(), 6);
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
  EXPECT_NE(frames_[4].vram, frames_[5].vram);
}

TEST_F(CaptureTest, ScriptedKeyEndsPlasmaAtThatFramesKeyCheck) {
  ASSERT_EQ(record(plasma::run, 50, {"4:space"}), 0);
  EXPECT_EQ(frames_.size(), 4u);
  EXPECT_EQ(m().retrace_waits(), 4);
  EXPECT_EQ(m().keyboard_buffer_size(), 1u);  // plasma leaves the key unread
}

TEST_F(CaptureTest, BreakKeyEndsPlasmaWith255AndItsLastFrameIsStillRecorded) {
  ASSERT_EQ(record(plasma::run, 50, {"4:ctrl-c"}), 255);
  ASSERT_EQ(frames_.size(), 4u);
  EXPECT_EQ(frames_.back().number, 4);
  EXPECT_EQ(m().video_mode(), pc::kGraphicsMode);
}

// A frame loop that logs what its key check sees: the byte in port 60h and
// whether a keystroke waits. It ends on Esc, as the stop request reads.
struct ProbeLog {
  std::vector<std::uint8_t> port;
  std::vector<bool> waiting;
};
ProbeLog probe_log;

int probe(pc::Machine& machine, const std::vector<std::string>&) {
  return support::run_program(machine, [&](support::Run& run) {
    support::set_graphics_mode(run);
    for (;;) {
      support::wait_retrace(run);
      probe_log.waiting.push_back(machine.bios_key_available());
      std::uint8_t port = machine.port_in(pc::kKeyboardDataPort);
      probe_log.port.push_back(port);
      if (port == 1) break;
    }
    support::text_mode(run);
    return 0;
  });
}

TEST_F(CaptureTest, KeyGoesDownBeforeItsFramesKeyCheckAndUpAtTheNextRetraceWait) {
  probe_log = {};
  ASSERT_EQ(record(probe, 8, {"3:a", "5:up"}), 0);
  EXPECT_EQ(frames_.size(), 8u);
  EXPECT_EQ(probe_log.port, (std::vector<std::uint8_t>{0, 0, 0x1E, 0x9E, 0x48, 0xC8, 0xC8, 1}));
  EXPECT_EQ(probe_log.waiting,
            (std::vector<bool>{false, false, true, true, true, true, true, true}));
}

TEST(CaptureKeyTest, AcceptsTheKeyTablesNamesOnly) {
  for (const char* good : {"1:a", "2:z", "3:0", "4:9", "5:esc", "6:space", "7:enter", "8:up",
                           "9:down", "10:left", "11:right", "12:f1", "13:f12", "14:ctrl-c",
                           "15:ctrl-break", "16:tab", "17:pagedown", "99999:a"})
    EXPECT_TRUE(recording::parse_key(good)) << good;
  for (const char* bad : {"0:a", "-1:a", "x:a", ":a", "3:", "3", "3:f0", "3:f13", "3:f01",
                          "3:A", "3:ctrl-x", "3 :a", "3:a:b", "100000:a", "9223372036854775807:esc",
                          "+3:a", "03x:a"})
    EXPECT_FALSE(recording::parse_key(bad)) << bad;
  // What --help and the messages list is the table itself.
  const std::string names = recording::key_names();
  for (const pc::PcKey& key : pc::all_pc_keys())
    EXPECT_NE(names.find(std::string(key.name)), std::string::npos) << key.name;
  EXPECT_TRUE(names.ends_with("ctrl-c, ctrl-break"));
  auto key = recording::parse_key("7:ctrl-break");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->frame, 7);
  EXPECT_TRUE(key->press.break_key);
}

TEST(CaptureKeyTest, FrameNumbersAre1To99999InPlainDecimal) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> frame;
  };
  for (Case c : {Case{"1", 1}, {"300", 300}, {"99999", 99999}, {"007", 7}, {"0", {}}, {"100000", {}},
                 {"-1", {}}, {"+1", {}}, {" 1", {}}, {"1 ", {}}, {"1e3", {}}, {"0x10", {}}, {"", {}},
                 {"99999999999999999999", {}}, {"9223372036854775807", {}}})
    EXPECT_EQ(recording::parse_frame_number(c.text), c.frame) << c.text;
}

// Seconds as refreshes of 359200 / 25175000 s, rounded to the nearest; a
// length too short for one is one.
TEST(CaptureKeyTest, SecondsAreFramesOfARefreshEachRounded) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> frames;
  };
  for (Case c : {Case{"1", 70}, {"2.5", 175}, {".5", 35}, {"5.", 350}, {"20", 1402}, {"0.0072", 1},
                 {"0.0071", 1}, {"0.000001", 1}, {"1426.8", 99999}, {"01426.800000", 99999}, {"1426.81", {}},
                 {"99999.999999", {}}, {"0", {}}, {"0.000000", {}}, {".", {}}, {"", {}}, {"-1", {}},
                 {"+1", {}}, {"1e2", {}}, {"1,5", {}}, {"1.5.", {}}, {" 1", {}}, {"0.0000001", {}},
                 {"100000", {}}})
    EXPECT_EQ(recording::frames_of_seconds(c.text), c.frames) << c.text;
}

// The progress line on a clock of the test's own: the first frame at once,
// then at most one update a tenth of a second, the pace from the first
// frame on, a shorter text padded over a longer one, and a clear that
// leaves the line blank with the cursor at its start.
TEST(CaptureProgressTest, TheLineShowsFramesPaceAndTimeLeftAtMostTenTimesASecond) {
  using namespace std::chrono_literals;
  struct Step {
    std::chrono::milliseconds at;
    std::int64_t frames;
    std::string written;  // "" when it waits
  };
  struct Case {
    std::int64_t total;
    std::vector<Step> steps;
  };
  const std::string p = "\rcapture: p: frame ";
  for (const Case& c : std::vector<Case>{
           {300,
            {{0ms, 1, p + "1 of 300 (0%)"},
             {50ms, 20, ""},
             {100ms, 41, p + "41 of 300 (13%), 400.0 frames/s, 0:01 left"},
             {199ms, 80, ""},
             {200ms, 81, p + "81 of 300 (27%), 400.0 frames/s, 0:01 left"},
             {10000ms, 300, p + "300 of 300 (100%), 29.9 frames/s, 0:00 left"}}},
           {99999,
            {{0ms, 1, p + "1 of 99999 (0%)"}, {1000ms, 11, p + "11 of 99999 (0%), 10.0 frames/s, 2:46:39 left"}}},
           // A shorter text than the one before is padded over it.
           {1000,
            {{0ms, 1, p + "1 of 1000 (0%)"},
             {1000ms, 2, p + "2 of 1000 (0%), 1.0 frames/s, 16:38 left"},
             {1100ms, 3, p + "3 of 1000 (0%), 1.8 frames/s, 9:09 left "},
             {1200ms, 999, p + "999 of 1000 (99%), 831.7 frames/s, 0:01 left"}}},
           {10, {}},  // no frame, no line
       }) {
    SCOPED_TRACE(c.total);
    std::chrono::steady_clock::time_point now{};
    std::ostringstream out;
    {
      capture::ProgressLine line(out, "p", c.total, [&] { return now; });
      for (const Step& step : c.steps) {
        now = std::chrono::steady_clock::time_point{} + step.at;
        const std::size_t before = out.str().size();
        line.frames_done(step.frames);
        EXPECT_EQ(out.str().substr(before), step.written) << step.at.count() << " ms";
      }
      // Blanks over the last text, the cursor back at the line's start.
      const std::string cleared =
          c.steps.empty() ? "" : "\r" + std::string(c.steps.back().written.size() - 1, ' ') + "\r";
      const std::size_t before = out.str().size();
      line.clear();
      EXPECT_EQ(out.str().substr(before), cleared);
      line.clear();
      EXPECT_EQ(out.str().size(), before + cleared.size()) << "cleared once";
    }
  }
  EXPECT_EQ(capture::minutes_and_seconds(0), "0:00");
  EXPECT_EQ(capture::minutes_and_seconds(3599), "59:59");
  EXPECT_EQ(capture::minutes_and_seconds(3600), "1:00:00");
}

// --- Files ------------------------------------------------------------------------

struct GifFile {
  GifFileType* gif = nullptr;
  explicit GifFile(const fs::path& path) {
    int error = 0;
    gif = DGifOpenFileName(path.c_str(), &error);
    if (gif && DGifSlurp(gif) != GIF_OK) {
      DGifCloseFile(gif, &error);
      gif = nullptr;
    }
  }
  ~GifFile() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

bool has_loop_extension(const ExtensionBlock* blocks, int count) {
  for (int i = 0; i + 1 < count; ++i)
    if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
        std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0)
      return true;
  return false;
}

// A frame's colours as a GIF or PNG shows them: 8-bit red, green, blue per pixel.
std::vector<std::uint8_t> rgb_pixels(const std::uint8_t* vram, const std::uint8_t* rgb8) {
  std::vector<std::uint8_t> out(3 * 64000);
  for (int i = 0; i < 64000; ++i) std::memcpy(&out[3 * i], rgb8 + 3 * vram[i], 3);
  return out;
}

// A PNG's pixels as 8-bit red, green, blue, as libpng decodes them; empty
// when it is no 320x200 PNG.
std::vector<std::uint8_t> png_pixels(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  if (image.width != 320 || image.height != 200) return {};
  return pixels;
}

TEST_F(CaptureTest, WritesRawPngAndGifFramesOfWhatTheDisplayShowed) {
  capture::Options options;
  options.frames = 12;
  options.raw_dir = "raw";
  options.png_dir = "png";
  options.gif_file = "out/plasma.gif";
  options.gif_size = options.png_size = recording::kExactFrame;
  options.gif_rate = {};  // every refresh: the GIF's own rule for short frames below
  options.program = "plasma";
  fs::create_directory("out");
  std::ostringstream err;
  ASSERT_EQ(capture::run_capture(m(), options, err), 0) << err.str();
  EXPECT_EQ(err.str(),
            "capture: plasma: 12 frames recorded, exit code 0, raw frames in raw, PNG files in png, "
            "GIF out/plasma.gif (6 GIF frames)\n");

  // Raw frames: video memory and the DAC's 6-bit values; DAC entry 1 of frame k
  // is colour entry k - 1.
  std::vector<std::vector<std::uint8_t>> vram, dac;
  for (int k = 1; k <= 12; ++k) {
    vram.push_back(read_bytes("raw/" + recording::frame_stem(k) + ".vram"));
    dac.push_back(read_bytes("raw/" + recording::frame_stem(k) + ".dac"));
    ASSERT_EQ(vram.back().size(), 64000u);
    ASSERT_EQ(dac.back().size(), 768u);
    auto c = colour(k - 1);
    EXPECT_TRUE(std::equal(c.begin(), c.end(), dac.back().begin() + 3)) << k;
  }
  EXPECT_FALSE(fs::exists("raw/00013.vram"));

  // PNG: decoded by libpng, each frame's pixels are its raw frame through the
  // scaled DAC (written on several threads, no frame takes another's name).
  for (int k = 1; k <= 12; ++k) {
    std::string path = "png/" + recording::frame_stem(k) + ".png";
    auto rgb8 = recording::rgb8_from_dac(dac[k - 1].data());
    EXPECT_EQ(png_pixels(path), rgb_pixels(vram[k - 1].data(), rgb8.data())) << path;
  }
  EXPECT_FALSE(fs::exists("png/00013.png"));

  // GIF: GIF89a, looping, 256-colour maps. Frame k starts at (k - 1) refreshes,
  // 1.427 cs each: rounded 0, 1, 3, 4, 6, 7, 9, 10, 11, 13, 14, 16, and the
  // recording ends at 17. A frame shorter than 2 cs is dropped (the one before
  // stays on), which leaves frames 1, 3, 5, 7, 9 and 10 for 3, 3, 3, 2, 2 and
  // 1 + 3 cs (frame 12's single centisecond goes to frame 10).
  const int kShownFrames[] = {1, 3, 5, 7, 9, 10};
  const int kDelays[] = {3, 3, 3, 2, 2, 4};
  auto gif_bytes = read_bytes("out/plasma.gif");
  EXPECT_EQ(std::string(gif_bytes.begin(), gif_bytes.begin() + std::min<std::size_t>(6, gif_bytes.size())),
            "GIF89a");
  GifFile gif("out/plasma.gif");
  ASSERT_TRUE(gif.gif);
  ASSERT_EQ(gif.gif->ImageCount, 6);
  ASSERT_TRUE(gif.gif->SColorMap);
  EXPECT_EQ(gif.gif->SColorMap->ColorCount, 256);
  EXPECT_TRUE(has_loop_extension(gif.gif->SavedImages[0].ExtensionBlocks,
                                 gif.gif->SavedImages[0].ExtensionBlockCount) ||
              has_loop_extension(gif.gif->ExtensionBlocks, gif.gif->ExtensionBlockCount));
  for (int i = 0; i < gif.gif->ImageCount; ++i) {
    const SavedImage& image = gif.gif->SavedImages[i];
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, kDelays[i]) << i;
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif.gif->SColorMap;
    EXPECT_EQ(i == 0, image.ImageDesc.ColorMap == nullptr) << "plasma's DAC changes every frame";
    ASSERT_EQ(map->ColorCount, 256);
    std::vector<std::uint8_t> shown(3 * 64000);
    for (int p = 0; p < 64000; ++p) {
      const GifColorType& c = map->Colors[image.RasterBits[p]];
      shown[3 * p] = c.Red, shown[3 * p + 1] = c.Green, shown[3 * p + 2] = c.Blue;
    }
    int k = kShownFrames[i];
    EXPECT_EQ(shown, rgb_pixels(vram[k - 1].data(), recording::rgb8_from_dac(dac[k - 1].data()).data()))
        << "GIF frame " << i << " is not raw frame " << k;
  }

  // Files get the usual mode, not giflib's 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status("out/plasma.gif").permissions(),
            static_cast<fs::perms>(0666 & ~mask));
  for (const auto& e : fs::recursive_directory_iterator("."))
    EXPECT_FALSE(e.path().filename().string().starts_with(".partial")) << e.path();
}

// Frames go to the PNG workers in order and are written in any order; a
// failure stops what has not begun, and the earliest frame's is the one
// reported, whichever came first. Frames before it are all whole.
// Scaled pictures: a PNG is the window's scaler's picture; a GIF repeats
// pixels, so its indices are the frame's and its palette the DAC's.
TEST_F(CaptureTest, ScaledPngAndGifFramesAreTheScalersPictureOfTheRawFrame) {
  struct Case {
    recording::PictureSize png, gif;
  };
  const capture::Options defaults;
  // A GIF as small as can be and keep every column; a PNG at a size people post.
  EXPECT_EQ(defaults.gif_size, (recording::PictureSize{320, 240}));
  EXPECT_EQ(defaults.png_size, (recording::PictureSize{1280, 960}));
  const auto fill = recording::Placement::fill;
  for (const Case& c : {Case{defaults.png_size, defaults.gif_size}, Case{{1280, 720}, {960, 720}},
                        Case{{1600, 1200}, {1600, 1200}}, Case{{320, 240}, {320, 240}},
                        Case{{1080, 1080, fill}, {1080, 1080, fill}}, Case{{360, 640, fill}, {360, 640, fill}},
                        Case{{640, 480, fill}, {640, 480, fill}}}) {
    SCOPED_TRACE(std::to_string(c.png.width) + "x" + std::to_string(c.png.height) + " " +
                 std::to_string(c.gif.width) + "x" + std::to_string(c.gif.height));
    fs::remove_all("raw"), fs::remove_all("png"), fs::remove("a.gif");
    capture::Options options;
    options.frames = 3;
    options.raw_dir = "raw";
    options.png_dir = "png";
    options.gif_file = "a.gif";
    options.png_size = c.png;
    options.gif_size = c.gif;
    options.program = "plasma";
    std::ostringstream err;
    pc::Machine machine;  // each run on a machine as a program starts
    ASSERT_EQ(capture::run_capture(machine, options, err), 0) << err.str();
    const auto vram = read_bytes("raw/00001.vram");
    const auto dac = read_bytes("raw/00001.dac");
    ASSERT_EQ(vram.size(), 64000u);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, "png/00001.png"));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> png(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, png.data(), 0, nullptr));
    EXPECT_EQ(int(image.width), c.png.width);
    EXPECT_EQ(int(image.height), c.png.height);
    const auto scaled = recording::scaled_rgb(vram.data(), dac.data(), c.png);
    EXPECT_EQ(png, scaled);

    GifFile gif("a.gif");
    ASSERT_TRUE(gif.gif);
    EXPECT_EQ(gif.gif->SWidth, c.gif.width);
    EXPECT_EQ(gif.gif->SHeight, c.gif.height);
    const SavedImage& first = gif.gif->SavedImages[0];
    ASSERT_EQ(first.ImageDesc.Width, c.gif.width);
    ASSERT_EQ(first.ImageDesc.Height, c.gif.height);
    const auto indices = recording::replicated_indices(vram.data(), c.gif);
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), first.RasterBits));
    // Filling 1080x1080, the picture is 1440x1080 from x -180: the centre
    // shows the screen's centre, the left edge column 40 of the same row.
    if (c.gif == recording::PictureSize{1080, 1080, fill}) {
      EXPECT_EQ(first.RasterBits[540 * 1080 + 540], vram[100 * 320 + 160]);
      EXPECT_EQ(first.RasterBits[540 * 1080], vram[100 * 320 + 40]);
      EXPECT_EQ(first.RasterBits[540 * 1080 + 1079], vram[100 * 320 + 279]);
    }
    // At 320x240 every column stays and each row is the source row under
    // its centre: five rows become six, the middle one shown twice.
    if (c.gif == recording::PictureSize{320, 240}) {
      for (int y = 0; y < 240; ++y)
        EXPECT_TRUE(std::equal(vram.begin() + (2 * y + 1) * 5 / 12 * 320,
                               vram.begin() + ((2 * y + 1) * 5 / 12 + 1) * 320, first.RasterBits + y * 320))
            << "GIF row " << y;
    }
    // 5 times across and 6 down, the scaler blends no edge: both forms agree.
    if (c.png == c.gif && c.png == recording::PictureSize{1600, 1200}) {
      const auto rgb8 = recording::rgb8_from_dac(dac.data());
      std::vector<std::uint8_t> replicated(3 * indices.size());
      for (std::size_t i = 0; i < indices.size(); ++i) std::memcpy(&replicated[3 * i], &rgb8[3 * indices[i]], 3);
      EXPECT_EQ(replicated, scaled);
    }
  }
}

TEST_F(CaptureTest, PngFramesReportTheEarliestFailureAndKeepTheFramesBeforeIt) {
  for (unsigned workers : {0u, 1u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const std::string dir = "png" + std::to_string(workers);
    for (const char* planted : {"00003.png", "00006.png"}) fs::create_directories(dir + "/" + planted);
    std::vector<Frame> frames(20);
    {
      recording::PngFrames png(dir, workers);
      for (int k = 1; k <= 20; ++k) {
        Frame& f = frames[k - 1];
        f.number = k;
        for (std::size_t i = 0; i < f.vram.size(); ++i) f.vram[i] = static_cast<std::uint8_t>(i / 320 + k);
        for (std::size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = static_cast<std::uint8_t>((i * 7 + k) & 63);
        png.add(f);
      }
      png.finish();
      EXPECT_EQ(png.failure().frame, 3);
      EXPECT_EQ(png.failure().line, "cannot write " + dir + "/00003.png: Is a directory");
      EXPECT_EQ(png.written_through(), 2);
    }
    for (int k : {1, 2}) {
      auto rgb8 = recording::rgb8_from_dac(frames[k - 1].dac.data());
      EXPECT_EQ(png_pixels(dir + "/" + recording::frame_stem(k) + ".png"),
                rgb_pixels(frames[k - 1].vram.data(), rgb8.data()))
          << k;
    }
    // Nothing after the failed frame, even what other workers wrote meanwhile.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"00001.png", "00002.png", "00003.png", "00006.png"}));
  }
}

// A frame loop that holds each of its pictures for kHeldFrames refreshes,
// as an effect that draws slower than the display does; it ends at the key
// check that sees a key. Frame k's image is what pass k + 1 drew before its
// retrace wait, so picture p is frames p * kHeldFrames + 1 on.
constexpr int kHeldFrames = 6;
std::uint8_t held_picture(int picture, int x, int y) {
  return static_cast<std::uint8_t>((x + y + 17 * picture) & 255);
}
int hold_pictures(pc::Machine& machine, const std::vector<std::string>&) {
  return support::run_program(machine, [&](support::Run& run) {
    support::set_graphics_mode(run);
    std::uint8_t ramp[3 * 256];
    for (int i = 0; i < 3 * 256; ++i) ramp[i] = static_cast<std::uint8_t>((i / 3) & 63);
    support::upload_colours(run, 0, 256, ramp);
    for (int frame = 0;; ++frame) {
      std::uint8_t* vram = machine.video_memory();
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
          vram[y * 320 + x] = held_picture(std::max(frame - 1, 0) / kHeldFrames, x, y);
      support::wait_retrace(run);
      if (support::key_pressed(run)) break;
    }
    support::text_mode(run);
    return 0;
  });
}

// Frames equal to the one on screen are no new GIF frames: each picture is
// one GIF frame, shown for as long as it was held, and the delays still add
// up to the recording's real time.
TEST_F(CaptureTest, RepeatedFramesMergeIntoOneGifFrameOfTheirWholeTime) {
  constexpr int kPictures = 7;
  ASSERT_EQ(record(hold_pictures, kPictures * kHeldFrames), 0);
  ASSERT_EQ(frames_.size(), std::size_t{kPictures * kHeldFrames});
  {
    recording::GifWriter gif("held.gif");
    for (const Frame& f : frames_) gif.add(f);
    gif.finish(pc::refresh_start(kPictures * kHeldFrames + 1));
    EXPECT_EQ(gif.frames_written(), kPictures);
  }
  GifFile gif("held.gif");
  ASSERT_TRUE(gif.gif);
  ASSERT_EQ(gif.gif->ImageCount, kPictures);
  int total_cs = 0;
  for (int i = 0; i < kPictures; ++i) {
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.gif, i, &control), GIF_OK);
    total_cs += control.DelayTime;
    // Six refreshes are 8.56 cs: 8 or 9 as they round.
    EXPECT_GE(control.DelayTime, 8) << i;
    EXPECT_LE(control.DelayTime, 9) << i;
    const GifByteType* shown = gif.gif->SavedImages[i].RasterBits;
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) wrong += shown[y * 320 + x] != held_picture(i, x, y);
    EXPECT_EQ(wrong, 0) << "GIF frame " << i;
  }
  // 42 refreshes from the first frame's start: 59.93 cs, rounded.
  EXPECT_EQ(total_cs, 60);
}

// At N GIF frames a second, frame k is the screen at k/N s (the refresh
// whose interval holds it) and starts at floor(100 k / N) cs: played back,
// the GIF shows at each instant the screen's frame there, and its delays
// add up to the instants' time. A picture held over several instants is
// one GIF frame.
void expect_gif_at_rate(const std::vector<Frame>& frames, int fps, int gif_frames) {
  SCOPED_TRACE(std::to_string(fps) + " a second");
  ASSERT_FALSE(frames.empty());
  const std::int64_t refreshes = static_cast<std::int64_t>(frames.size());
  const recording::VideoRate rate{fps};
  {
    recording::GifWriter gif("rate.gif", 2, recording::kExactFrame, rate);
    for (const Frame& f : frames) gif.add(f);
    gif.finish(frames.back().shown_at + pc::kDotsPerRefresh);
    EXPECT_EQ(gif.frames_written(), gif_frames);
  }
  GifFile gif("rate.gif");
  ASSERT_TRUE(gif.gif);
  ASSERT_EQ(gif.gif->ImageCount, gif_frames);
  // When each GIF frame comes on, in centiseconds from the start.
  std::vector<int> starts;
  int total_cs = 0;
  for (int i = 0; i < gif.gif->ImageCount; ++i) {
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.gif, i, &control), GIF_OK);
    EXPECT_GE(control.DelayTime, 2) << i;
    starts.push_back(total_cs);
    total_cs += control.DelayTime;
  }
  const std::int64_t instants = recording::video_frames_within(refreshes, rate);
  EXPECT_EQ(total_cs, instants * 100 / fps) << "the delays keep the instants' time";
  for (std::int64_t k = 0; k < instants; ++k) {
    const long at = static_cast<long>(k * 100 / fps);
    const int image = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
    const SavedImage& shown = gif.gif->SavedImages[image];
    const ColorMapObject* map = shown.ImageDesc.ColorMap ? shown.ImageDesc.ColorMap : gif.gif->SColorMap;
    std::vector<std::uint8_t> rgb(3 * 64000);
    for (int p = 0; p < 64000; ++p) {
      const GifColorType& colour = map->Colors[shown.RasterBits[p]];
      rgb[3 * p] = colour.Red, rgb[3 * p + 1] = colour.Green, rgb[3 * p + 2] = colour.Blue;
    }
    const Frame& want = frames[static_cast<std::size_t>(recording::refresh_shown(k, rate))];
    EXPECT_EQ(rgb, rgb_pixels(want.vram.data(), recording::rgb8_from_dac(want.dac.data()).data()))
        << "instant " << k << " (GIF frame " << image << ")";
  }
}

TEST_F(CaptureTest, GifAtARateShowsTheScreenAtEachInstantWithExactDelays) {
  ASSERT_EQ(record(plasma::run, 40), 0);
  // 40 refreshes hold the instants 0 .. 14/25 s; at 30, delays 3, 3, 4, ...
  for (auto [fps, gif_frames] : {std::pair{25, 15}, {50, 29}, {30, 18}, {7, 4}, {1, 1}})
    expect_gif_at_rate(frames_, fps, gif_frames);
}

TEST_F(CaptureTest, GifAtARateKeepsAPictureHeldOverSeveralInstantsAsOneFrame) {
  ASSERT_EQ(record(hold_pictures, 5 * kHeldFrames), 0);
  expect_gif_at_rate(frames_, 25, 5);  // six refreshes a picture: 2 or 3 instants each
}

// 10 s of each effect at capture's defaults (320x240, 25 frames a second)
// fit the 10 MB that chat and forum sites take.
TEST_F(CaptureTest, TenSecondsOfEachEffectAsADefaultGifFitTenMegabytes) {
  write_file("sample.pcx", indexed_images::encode_pcx(samples::sample_pcx_image()));
  write_file("sample.tga", indexed_images::encode_tga(samples::sample_tga_image()));
  for (const programs::ProgramInfo& p : programs::all_programs()) {
    SCOPED_TRACE(p.name);
    capture::Options options;
    options.frames = *recording::frames_of_seconds("10");
    options.gif_file = std::string(p.name) + ".gif";
    options.program = p.name;
    if (p.input == programs::Input::pcx) options.args = {"sample.pcx"};
    if (p.input == programs::Input::tga) options.args = {"sample.tga"};
    pc::Machine machine;
    std::ostringstream err;
    ASSERT_EQ(capture::run_capture(machine, options, err), 0) << err.str();
    EXPECT_TRUE(err.str().ends_with("(251 GIF frames)\n")) << err.str();
    EXPECT_LE(fs::file_size(options.gif_file), 10'000'000u);
  }
}

// A GIF larger than 640x480 says how large it will be, about, before it
// starts; one up to 640x480 says nothing but its summary.
TEST_F(CaptureTest, ALargeGifSaysItsExpectedSizeFirst) {
  const auto fill = recording::Placement::fill;
  struct Case {
    recording::PictureSize size;
    std::string first_line;  // empty: the summary alone
  };
  for (const Case& c : {Case{{640, 480}, ""}, Case{{640, 480, fill}, ""}, Case{{360, 640, fill}, ""},
                        Case{{1080, 1080, fill}, "capture: big.gif: a 1080x1080 GIF, about "},
                        Case{{1280, 960}, "capture: big.gif: a 1280x960 GIF, about "}}) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
    capture::Options options;
    options.frames = 3;
    options.gif_file = "big.gif";
    options.gif_size = c.size;
    options.program = "plasma";
    pc::Machine machine;
    std::ostringstream err;
    ASSERT_EQ(capture::run_capture(machine, options, err), 0) << err.str();
    const std::string summary = "capture: plasma: 3 frames recorded, exit code 0, GIF big.gif (2 GIF frames)\n";
    if (c.first_line.empty()) {
      EXPECT_EQ(err.str(), summary);
    } else {
      EXPECT_TRUE(err.str().starts_with(c.first_line)) << err.str();
      EXPECT_TRUE(err.str().ends_with("for less)\n" + summary)) << err.str();
    }
  }
}

// Frames compressed on worker threads make the file giflib makes compressing
// each frame itself, byte for byte: recordings of an effect and of held
// pictures, and frames whose strings run long (one colour, four colours:
// the codes grow to 12 bits), short (every byte random: the table fills and
// is cleared many times) and with colours of their own.
std::vector<Frame> synthetic_frames(int count, int colours, bool own_dacs) {
  std::vector<Frame> frames(static_cast<std::size_t>(count));
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(colours);
  for (int k = 0; k < count; ++k) {
    Frame& f = frames[static_cast<std::size_t>(k)];
    f.number = k + 1;
    f.shown_at = pc::refresh_start(3 * k + 1);
    for (auto& byte : f.vram) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>((seed >> 24) % static_cast<std::uint32_t>(colours));
    }
    for (int i = 0; i < 3 * 256; ++i)
      f.dac[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i + (own_dacs ? k : 0)) & 63);
  }
  return frames;
}

// hold_pictures' frames as a recording of it has them, made without a
// machine: a second run on the fixture's machine would end at once, the
// first run's stop request still standing.
std::vector<Frame> held_picture_frames(int pictures) {
  std::vector<Frame> frames(static_cast<std::size_t>(pictures * kHeldFrames));
  for (int k = 1; k <= pictures * kHeldFrames; ++k) {
    Frame& f = frames[static_cast<std::size_t>(k - 1)];
    f.number = k;
    f.shown_at = pc::refresh_start(k);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) f.vram[y * 320 + x] = held_picture((k - 1) / kHeldFrames, x, y);
    for (int i = 0; i < 3 * 256; ++i) f.dac[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / 3) & 63);
  }
  return frames;
}

TEST_F(CaptureTest, GifCompressedOnWorkersIsByteForByteGiflibsOwn) {
  ASSERT_EQ(record(plasma::run, 40), 0);
  const std::vector<Frame> plasma_frames = frames_;
  const std::vector<Frame> held_frames = held_picture_frames(5);
  const struct {
    const char* what;
    std::vector<Frame> frames;
  } recordings[] = {
      {"plasma", plasma_frames},
      {"held pictures", held_frames},
      {"one colour", synthetic_frames(3, 1, false)},
      {"four colours", synthetic_frames(4, 4, false)},
      {"random bytes, own colours", synthetic_frames(4, 256, true)},
      {"one frame", synthetic_frames(1, 256, false)},
      {"no frames", {}},
  };
  // Every refresh, and capture's default rate.
  for (const auto& recording : recordings)
    for (recording::VideoRate rate : {recording::VideoRate{}, recording::kGifRate}) {
      SCOPED_TRACE(std::string(recording.what) + ", " + std::to_string(rate.per_second) + " a second");
      std::vector<std::vector<std::uint8_t>> files;
      for (unsigned workers : {0u, 1u, 4u}) {
        const std::string path = "workers-" + std::to_string(workers) + ".gif";
        {
          recording::GifWriter gif(path, workers, recording::kExactFrame, rate);
          for (const Frame& f : recording.frames) gif.add(f);
          gif.finish(pc::refresh_start(200));
        }
        files.push_back(read_bytes(path));
      }
      ASSERT_GT(files[0].size(), 800u);
      EXPECT_EQ(files[1], files[0]) << "1 worker";
      EXPECT_EQ(files[2], files[0]) << "4 workers";
    }
}

// A frame back on the first frame's colours after one with its own uses
// the global map again, and shows the colours it had (the sanitizer build
// also sees that no colour map is lost on the way).
TEST_F(CaptureTest, GifFramesGoBackToTheGlobalColoursAfterOwnOnes) {
  Frame first, own, back;
  for (int i = 0; i < 3 * 256; ++i) first.dac[i] = static_cast<std::uint8_t>(i % 64);
  own.dac = first.dac;
  own.dac[3] = 63 - own.dac[3];
  back.dac = first.dac;
  first.vram.fill(1), own.vram.fill(1), back.vram.fill(2);
  first.shown_at = pc::refresh_start(1), own.shown_at = pc::refresh_start(11),
  back.shown_at = pc::refresh_start(21);
  {
    recording::GifWriter gif("back.gif");
    for (const Frame* f : {&first, &own, &back}) gif.add(*f);
    gif.finish(pc::refresh_start(31));
  }
  GifFile gif("back.gif");
  ASSERT_TRUE(gif.gif);
  ASSERT_EQ(gif.gif->ImageCount, 3);
  const Frame* frames[] = {&first, &own, &back};
  for (int i = 0; i < 3; ++i) {
    const SavedImage& image = gif.gif->SavedImages[i];
    EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, i == 1) << i;
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif.gif->SColorMap;
    int index = frames[i]->vram[0];
    auto rgb = recording::rgb8_from_dac(frames[i]->dac.data());
    EXPECT_EQ(map->Colors[image.RasterBits[0]].Red, rgb[3 * index]) << i;
  }
}

// Rows that repeat the one above and rows that do not take different
// filters: each decodes to its pixels, at any size, with no word from libpng.
TEST_F(CaptureTest, RgbPngOfAnySizeDecodesToItsPixels) {
  struct Case {
    int width, height;
    std::vector<int> rows;  // which of a few distinct rows each row is
  };
  for (const Case& c : {Case{7, 1, {0}}, Case{1, 3, {0, 0, 1}}, Case{5, 6, {0, 0, 1, 1, 1, 0}},
                        Case{4, 4, {0, 1, 2, 3}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<std::uint8_t> rgb;
    for (int row : c.rows)
      for (int i = 0; i < c.width * 3; ++i) rgb.push_back(static_cast<std::uint8_t>(i * 12 + row * 71));
    auto path = (scratch() / "rows.png").string();
    testing::internal::CaptureStderr();
    recording::write_rgb_png(path, c.width, c.height, rgb);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(int(image.width), c.width);
    EXPECT_EQ(int(image.height), c.height);
    EXPECT_EQ(pixels, rgb);
    EXPECT_THROW(recording::write_rgb_png(path, c.width + 1, c.height, rgb), std::invalid_argument);
  }
}

TEST_F(CaptureTest, RefusesWhatItCannotDoWithOneLineAndNoFileLeftBehind) {
  fs::create_directory("taken.gif");  // a GIF path that cannot be renamed onto
  write_file("file", {1});
  struct Case {
    std::string program, key, gif, png;
  };
  std::vector<Case> cases = {
      {"nosuch", "", "", ""},
      {"plasma", "3:nokey", "", ""},
      {"plasma", "0:esc", "", ""},
      {"plasma", "", "taken.gif", ""},
      {"plasma", "", "missing/dir/a.gif", ""},
      {"plasma", "", "", "file/png"},
  };
  for (const Case& c : cases) {
    capture::Options options;
    options.frames = 3;
    options.program = c.program;
    if (!c.key.empty()) options.keys = {c.key};
    options.gif_file = c.gif;
    options.png_dir = c.png;
    std::ostringstream err;
    EXPECT_EQ(capture::run_capture(m(), options, err), 1) << c.program << c.key << c.gif << c.png;
    std::string text = err.str();
    EXPECT_TRUE(text.starts_with("capture: ")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  EXPECT_TRUE(fs::is_directory("taken.gif"));
  EXPECT_TRUE(fs::is_empty("taken.gif"));
  for (const auto& e : fs::recursive_directory_iterator("."))
    EXPECT_FALSE(e.path().filename().string().starts_with(".partial")) << e.path();
}

// --- The executable ----------------------------------------------------------------

// Runs build/<preset>/bin/capture in the current folder; its exit status.
int run_capture_executable(const std::string& args) {
  std::string command = std::string(MODE13_BINARY_DIR) + "/bin/capture " + args + " >out.txt 2>err.txt";
  return testing_support::run_shell(command);
}

std::string text_of(const char* path) {
  auto bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST_F(CaptureTest, ExecutablePassesTheProgramsOutputAndExitCodeThrough) {
  EXPECT_EQ(run_capture_executable("--frames 9 --key 2:ctrl-break plasma"), 255);
  EXPECT_EQ(text_of("out.txt"), "");
  EXPECT_EQ(text_of("err.txt"), "capture: plasma: 2 frames recorded, exit code 255, "
                                "nothing written (no --raw, --png, --gif or --video)\n");

  fs::remove("plasma.dat");
  EXPECT_EQ(run_capture_executable("--gif a.gif plasma"), 1);
  EXPECT_EQ(text_of("out.txt"), "Cannot load file PLASMA.DAT. Generate it first with BREW progs.\n");
  EXPECT_EQ(text_of("err.txt"), "capture: plasma: 0 frames recorded, exit code 1, no GIF (no frames to show)\n");
  EXPECT_FALSE(fs::exists("a.gif"));

  for (const char* bad : {"", "--frames 0 plasma", "--bogus plasma", "--key 2 plasma", "--bench --gif a.gif plasma"}) {
    EXPECT_NE(run_capture_executable(bad), 0) << bad;
    EXPECT_EQ(text_of("out.txt"), "") << bad;
    EXPECT_FALSE(text_of("err.txt").empty()) << bad;
  }
}

// --- The executable's output files ------------------------------------------------------

using testing_support::absent;
using testing_support::holds;
using testing_support::OutputCase;

// Runs the capture executable, each case in a folder of its own holding a brewed plasma.dat.
class CaptureToolTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The GIF every successful case writes, made once in a clean folder.
    fs::path clean = scratch() / "reference";
    fs::create_directories(clean);
    testing_support::put_file(clean / "plasma.dat", {data_.begin(), data_.end()});
    auto run = testing_support::run_tool(tool(), gif_run("a.gif"), clean);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    gif_ = testing_support::file_bytes(clean / "a.gif");
    ASSERT_GT(gif_.size(), 6u);
  }
  static std::string tool() { return testing_support::tool_path("capture"); }
  void check(std::vector<OutputCase> cases) {
    for (OutputCase& c : cases)
      c.prepare = [this, prepare = c.prepare](const fs::path& d) {
        testing_support::put_file(d / "plasma.dat", {data_.begin(), data_.end()});
        prepare(d);
      };
    testing_support::check_output_cases(tool(), cases, scratch());
  }
  // Twelve frames of plasma into a GIF, and their summary line.
  static std::vector<std::string> gif_run(const std::string& name) {
    return {"--frames", "12", "--gif", name, "plasma"};
  }
  static std::string recorded(const std::string& name) {
    // 12 refreshes at 25 GIF frames a second: instants 0, 1/25, ..., 4/25 s.
    return "capture: plasma: 12 frames recorded, exit code 0, GIF " + name + " (5 GIF frames)\n";
  }

  const std::vector<std::uint8_t> data_ = brew::brew_plasma_data(brew::kDefaultSeed);
  std::vector<std::uint8_t> gif_;
};

std::string bad_frames(const std::string& text) {
  return "capture: bad --frames '" + text + "': expected a frame count 1..99999\n";
}
std::string bad_key(const std::string& text) {
  return "capture: bad --key '" + text + "': expected N:NAME, N a frame 1..99999, NAME one of " +
         recording::key_names() + "\n";
}

std::string bad_seconds(const std::string& text) {
  return "capture: bad --seconds '" + text + "': expected seconds, more than 0 and at most 1426.8 (99999 frames)\n";
}

TEST_F(CaptureToolTest, BadOutputsAndNumbersFailWithOneLineAndPlantedNamesAreNeverFollowed) {
  const std::string long_name(NAME_MAX, 'g');
  // plasma's own exit code when it has no plasma.dat, recording nothing.
  fs::create_directories(scratch() / "no-data");
  const int failed_code = testing_support::run_tool(tool(), {"plasma"}, scratch() / "no-data").exit_code;
  auto frames = [](const char* n) { return std::vector<std::string>{"--frames", n, "--gif", "a.gif", "plasma"}; };
  auto key = [](const char* k) { return std::vector<std::string>{"--key", k, "--gif", "a.gif", "plasma"}; };
  std::vector<OutputCase> cases = {
      {.name = "a folder as the GIF",
       .prepare = [](const fs::path& d) { fs::create_directory(d / "taken"); },
       .args = gif_run("taken"),
       .exit_code = 1,
       .err = "capture: cannot write taken: Is a directory\n"},
      {.name = "a GIF in a missing folder",
       .args = gif_run("missing/a.gif"),
       .exit_code = 1,
       .err = "capture: cannot write missing/a.gif: No such file or directory\n",
       .leaves = {{"missing", absent()}}},
      {.name = "a socket as the GIF",
       .prepare = [](const fs::path& d) { ASSERT_EQ(testing_support::make_socket(d / "sock"), ""); },
       .args = gif_run("sock"),
       .exit_code = 1,
       .err = "capture: cannot write sock: a socket (only regular files, FIFOs and character "
              "devices are written)\n"},
      // A frame is both raw files or neither: a .dac that cannot be written takes its .vram along.
      {.name = "a folder at frame 1's .dac",
       .prepare = [](const fs::path& d) { fs::create_directories(d / "raw" / "00001.dac"); },
       .args = {"--frames", "3", "--raw", "raw", "plasma"},
       .exit_code = 1,
       .err = "capture: cannot write raw/00001.dac: Is a directory\n",
       .leaves = {{"raw/00001.vram", absent()}}},
      // Frames encoded on several workers: none after the failed one stays.
      {.name = "a folder at frame 1's PNG",
       .prepare = [](const fs::path& d) { fs::create_directories(d / "png" / "00001.png"); },
       .args = {"--frames", "40", "--png", "png", "plasma"},
       .exit_code = 1,
       .err = "capture: cannot write png/00001.png: Is a directory\n"},
      // Numbers: 1..99999 in plain decimal, nothing clamped, nothing overflows.
      {.name = "--frames 0", .args = frames("0"), .exit_code = 1, .err = bad_frames("0"),
       .leaves = {{"a.gif", absent()}}},
      {.name = "--frames 100000", .args = frames("100000"), .exit_code = 1, .err = bad_frames("100000"),
       .leaves = {{"a.gif", absent()}}},
      {.name = "--frames of twenty digits", .args = frames("99999999999999999999"), .exit_code = 1,
       .err = bad_frames("99999999999999999999"), .leaves = {{"a.gif", absent()}}},
      {.name = "--frames x", .args = frames("x"), .exit_code = 1, .err = bad_frames("x"),
       .leaves = {{"a.gif", absent()}}},
      {.name = "--key at the largest int64", .args = key("9223372036854775807:esc"), .exit_code = 1,
       .err = bad_key("9223372036854775807:esc"), .leaves = {{"a.gif", absent()}}},
      {.name = "--key at frame 100000", .args = key("100000:esc"), .exit_code = 1,
       .err = bad_key("100000:esc"), .leaves = {{"a.gif", absent()}}},
      {.name = "--key at frame 0", .args = key("0:esc"), .exit_code = 1, .err = bad_key("0:esc"),
       .leaves = {{"a.gif", absent()}}},
      // A length in seconds instead of frames, never both.
      {.name = "--seconds", .args = {"--seconds", "0.17", "--gif", "a.gif", "plasma"}, .err = recorded("a.gif"),
       .leaves = {{"a.gif", holds(gif_)}}},
      {.name = "--seconds 0", .args = {"--seconds", "0", "--gif", "a.gif", "plasma"}, .exit_code = 1,
       .err = bad_seconds("0"), .leaves = {{"a.gif", absent()}}},
      {.name = "--seconds longer than 99999 frames", .args = {"--seconds", "1427", "--gif", "a.gif", "plasma"},
       .exit_code = 1, .err = bad_seconds("1427"), .leaves = {{"a.gif", absent()}}},
      {.name = "--seconds and --frames",
       .args = {"--seconds", "2", "--frames", "12", "--gif", "a.gif", "plasma"},
       .exit_code = 1,
       .err = "capture: --frames and --seconds both say how long to record; give one\n",
       .leaves = {{"a.gif", absent()}}},
      // Outputs that would destroy each other or the program's input: refused before it runs.
      {.name = "the GIF and the video one name",
       .args = {"--gif", "same.mp4", "--video", "same.mp4", "plasma"},
       .exit_code = 1,
       .err = "capture: --gif same.mp4 and --video same.mp4 are the same file, nothing written\n",
       .leaves = {{"same.mp4", absent()}}},
      {.name = "the GIF and the video one file through a link",
       .prepare = [](const fs::path& d) { fs::create_symlink("a.gif", d / "a.mp4"); },
       .args = {"--gif", "a.gif", "--video", "a.mp4", "plasma"},
       .exit_code = 1,
       .err = "capture: --gif a.gif and --video a.mp4 are the same file, nothing written\n",
       .leaves = {{"a.gif", absent()}}},
      {.name = "the GIF over plasma.dat",
       .args = {"--gif", "plasma.dat", "plasma"},
       .exit_code = 1,
       .err = "capture: --gif plasma.dat would overwrite plasma's input plasma.dat, nothing written\n"},
      {.name = "the GIF a hard link to plasma.dat",
       .prepare = [](const fs::path& d) { fs::create_hard_link(d / "plasma.dat", d / "a.gif"); },
       .args = gif_run("a.gif"),
       .exit_code = 1,
       .err = "capture: --gif a.gif would overwrite plasma's input plasma.dat, nothing written\n"},
      {.name = "the GIF over gyrate1's picture",
       .prepare = [](const fs::path& d) { testing_support::put_file(d / "pic.pcx", "mine"); },
       .args = {"--gif", "./pic.pcx", "gyrate1", "pic.pcx"},
       .exit_code = 1,
       .err = "capture: --gif ./pic.pcx would overwrite gyrate1's input pic.pcx, nothing written\n"},
      {.name = "the GIF and the video one FIFO",
       .prepare = [](const fs::path& d) { fs::create_symlink("pipe", d / "pipe.mp4"); },
       .args = {"--frames", "3", "--gif", "pipe", "--video", "pipe.mp4", "plasma"},
       .exit_code = 1,
       .err = "capture: --gif pipe and --video pipe.mp4 are the same file, nothing written\n",
       .leaves = {{"pipe", holds({})}},
       .fifos = {"pipe"}},
      // Options: one line naming the tool, exit 1; --version answers with exit 0.
      {.name = "an unknown option", .args = {"--nosuch", "plasma"}, .exit_code = 1,
       .err = "capture: The following argument was not expected: --nosuch (capture --help shows the "
              "options)\n"},
      {.name = "--gif without its FILE", .args = {"--gif"}, .exit_code = 1,
       .err = "capture: --gif: 1 required FILE missing (capture --help shows the options)\n"},
      {.name = "no program", .args = {"--frames", "3"}, .exit_code = 1,
       .err = "capture: no PROGRAM given (one of " + programs::program_names() + ") "
              "(capture --help shows the options)\n"},
      {.name = "an unknown option after the known ones", .args = {"--frames", "3", "-x", "plasma"}, .exit_code = 1,
       .err = "capture: The following argument was not expected: -x (capture --help shows the options)\n"},
      // An empty value is a bad one, never the option left out (which ran
      // with the defaults).
      {.name = "--fps ''", .args = {"--fps", "", "--video", "v.mp4", "plasma"}, .exit_code = 1,
       .err = "capture: --fps: the value is empty (capture --help shows the options)\n", .leaves = {{"v.mp4", absent()}}},
      {.name = "--seconds ''", .args = {"--seconds", "", "--gif", "a.gif", "plasma"}, .exit_code = 1,
       .err = "capture: --seconds: the value is empty (capture --help shows the options)\n", .leaves = {{"a.gif", absent()}}},
      {.name = "--frames ''", .args = {"--frames", "", "plasma"}, .exit_code = 1,
       .err = "capture: --frames: the value is empty (capture --help shows the options)\n"},
      {.name = "--size ''", .args = {"--size", "", "--gif", "a.gif", "plasma"}, .exit_code = 1,
       .err = "capture: --size: the value is empty (capture --help shows the options)\n", .leaves = {{"a.gif", absent()}}},
      {.name = "--key ''", .args = {"--key", "", "plasma"}, .exit_code = 1,
       .err = "capture: --key: the value is empty (capture --help shows the options)\n"},
      {.name = "--gif ''", .args = {"--gif", "", "plasma"}, .exit_code = 1,
       .err = "capture: --gif: the value is empty (capture --help shows the options)\n"},
      {.name = "--png ''", .args = {"--png", "", "plasma"}, .exit_code = 1,
       .err = "capture: --png: the value is empty (capture --help shows the options)\n"},
      {.name = "--raw ''", .args = {"--raw", "", "plasma"}, .exit_code = 1,
       .err = "capture: --raw: the value is empty (capture --help shows the options)\n"},
      {.name = "--video ''", .args = {"--video", "", "plasma"}, .exit_code = 1,
       .err = "capture: --video: the value is empty (capture --help shows the options)\n"},
      {.name = "--version", .args = {"--version"}, .out = testing_support::version_line("capture")},
      // What could be planted at the old temporary's name stays as it was.
      {.name = "a symlink at a.gif.partial",
       .prepare =
           [](const fs::path& d) {
             testing_support::put_file(d / "victim", "precious");
             fs::create_symlink("victim", d / "a.gif.partial");
           },
       .args = gif_run("a.gif"),
       .err = recorded("a.gif"),
       .leaves = {{"a.gif", holds(gif_)}}},
      // Pipes are written as they are; a link's target is replaced, the link kept.
      {.name = "a FIFO as the GIF",
       .args = gif_run("pipe"),
       .err = recorded("pipe"),
       .leaves = {{"pipe", holds(gif_)}},
       .fifos = {"pipe"}},
      {.name = "a symlink to a GIF in another folder",
       .prepare = testing_support::link_to_file("link.gif", "elsewhere/target.gif"),
       .args = gif_run("link.gif"),
       .err = recorded("link.gif"),
       .leaves = {{"elsewhere/target.gif", holds(gif_)}}},
      {.name = "the longest name a file can have",
       .args = gif_run(long_name),
       .err = recorded(long_name),
       .leaves = {{long_name, holds(gif_)}}},
      {.name = "standard output",
       .args = gif_run("-"),
       .err = recorded("-"),
       .out = std::string(gif_.begin(), gif_.end())},
      // Nothing to show: not one byte of GIF, and the program's line stays out of the data.
      {.name = "standard output, no frames",
       .prepare = [](const fs::path& d) { fs::remove(d / "plasma.dat"); },
       .args = gif_run("-"),
       .exit_code = failed_code,
       .err = "Cannot load file PLASMA.DAT. Generate it first with BREW progs.\n"
              "capture: plasma: 0 frames recorded, exit code " + std::to_string(failed_code) +
              ", no GIF (no frames to show)\n"},
  };
  check(cases);
}

TEST_F(CaptureToolTest, DevicesOfItsOwnAreWrittenAsTheyAreAndAFullOneIsAFailure) {
  if (std::string why = testing_support::devices_unavailable(scratch()); !why.empty()) GTEST_SKIP() << why;
  using testing_support::device_at;
  check({
      {.name = "a full device as the GIF",
       .prepare = device_at("full", 'c', 1, 7),
       .args = gif_run("full"),
       .exit_code = 1,
       .err = "capture: cannot write full: No space left on device\n"},
      {.name = "--list into a full standard output",
       .prepare = device_at("full", 'c', 1, 7),
       .args = {"--list"},
       .exit_code = 1,
       .err = "capture: cannot write to standard output (No space left on device)\n",
       .stdout_to = "full"},
      {.name = "a null device as the GIF",
       .prepare = device_at("null", 'c', 1, 3),
       .args = gif_run("null"),
       .err = recorded("null")},
      {.name = "a block device as the GIF",
       .prepare = device_at("disk", 'b', 7, 255),
       .args = gif_run("disk"),
       .exit_code = 1,
       .err = "capture: cannot write disk: a block device (only regular files, FIFOs and character "
              "devices are written)\n"},
      {.name = "a full device at frame 1's .dac",
       .prepare = device_at("raw/00001.dac", 'c', 1, 7),
       .args = {"--frames", "3", "--raw", "raw", "plasma"},
       .exit_code = 1,
       .err = "capture: cannot write raw/00001.dac: No space left on device\n",
       .leaves = {{"raw/00001.vram", absent()}}},
  });
}

TEST_F(CaptureToolTest, AFullDiskKeepsWholeFramePairsAndLeavesNoGif) {
  const long page = ::sysconf(_SC_PAGESIZE);
  auto pages = [page](long bytes) { return (bytes + page - 1) / page; };
  testing_support::put_file(scratch() / "plasma.dat", {data_.begin(), data_.end()});
  // Room for frame 1's two files and frame 2's .vram, not for its .dac.
  int raw_kib = static_cast<int>((2 * pages(64000) + pages(768)) * page / 1024);
  std::string why;
  auto raw = testing_support::run_on_small_tmpfs(tool(), {"--frames", "5", "--raw", "small/raw", "plasma"},
                                                 scratch(), "small", raw_kib, why);
  if (!raw) GTEST_SKIP() << why;
  testing_support::expect_failure_leaving(*raw, "capture: cannot write small/raw/00002.dac: No space left on device\n",
                                          {"d raw", "f 64000 raw/00001.vram", "f 768 raw/00001.dac"});

  // One page holds the start of the GIF and no more.
  auto gif = testing_support::run_on_small_tmpfs(tool(), {"--frames", "30", "--gif", "small/a.gif", "plasma"},
                                                 scratch(), "small", static_cast<int>(page / 1024), why);
  ASSERT_TRUE(gif) << why;
  testing_support::expect_failure_leaving(*gif, "capture: cannot write small/a.gif: No space left on device\n", {});
}

// Frames written on several threads into a disk that fills: the one line
// names the earliest frame that did not fit, every frame before it is
// there and none after it (later ones written meanwhile are removed), and
// no temporary is left behind.
TEST_F(CaptureToolTest, AFullDiskStopsThePngFramesAtTheEarliestThatDidNotFit) {
  testing_support::put_file(scratch() / "plasma.dat", {data_.begin(), data_.end()});
  std::string why;
  auto run = testing_support::run_on_small_tmpfs(tool(), {"--frames", "200", "--png", "small/png", "plasma"},
                                                 scratch(), "small", 64, why);
  if (!run) GTEST_SKIP() << why;
  EXPECT_EQ(run->result.exit_code, 1);
  EXPECT_EQ(run->result.out, "");
  const std::string start = "capture: cannot write small/png/", end = ".png: No space left on device\n";
  const std::string& err = run->result.err;
  ASSERT_TRUE(err.starts_with(start) && err.ends_with(end) && err.size() == start.size() + 5 + end.size())
      << err;
  // Frames in flight together share what room there is, so any of them,
  // even frame 1, may be the one that does not fit.
  const int failed = std::stoi(err.substr(start.size(), 5));
  EXPECT_GE(failed, 1);
  std::set<int> present;
  for (const std::string& entry : run->listing) {
    EXPECT_EQ(entry.find(".partial"), std::string::npos) << entry;
    if (entry == "d png") continue;
    auto slash = entry.find("png/");
    ASSERT_NE(slash, std::string::npos) << entry;
    present.insert(std::stoi(entry.substr(slash + 4, 5)));
  }
  std::set<int> before;
  for (int k = 1; k < failed; ++k) before.insert(k);
  EXPECT_EQ(present, before);
}

// Interrupted, capture lets the program end as it normally does, keeps the
// frames it wrote whole, drops the GIF, and then ends by the same signal.
TEST_F(CaptureToolTest, InterruptedItEndsByTheSignalWithWholeFramesAndNoGif) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::string name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    SCOPED_TRACE(name);
    fs::path dir = scratch() / name;
    fs::create_directories(dir / "raw");
    testing_support::put_file(dir / "plasma.dat", {data_.begin(), data_.end()});
    testing_support::Child run(
        {tool(), "--frames", "99999", "--raw", "raw", "--png", "png", "--gif", "a.gif", "--size", "320x200", "plasma"},
        dir);
    // Once frame 3 is whole the recording is well under way (a minute at the most, should
    // the machine be very busy).
    for (int i = 0; i < 6000 && !fs::exists(dir / "raw" / "00003.dac"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::kill(run.pid(), sig), 0);
    testing_support::ChildResult result = run.wait();
    EXPECT_EQ(result.exit_code, -sig);

    // Frames 1..N, each both files at their full sizes, and nothing else.
    std::int64_t last = 0;
    while (fs::exists(dir / "raw" / (recording::frame_stem(last + 1) + ".vram"))) ++last;
    EXPECT_GE(last, 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "raw"), {}), 2 * last);
    for (std::int64_t k = 1; k <= last; ++k) {
      std::string stem = (dir / "raw" / recording::frame_stem(k)).string();
      EXPECT_EQ(fs::file_size(stem + ".vram"), 64000u) << k;
      EXPECT_EQ(fs::file_size(stem + ".dac"), 768u) << k;
    }
    // The PNG files still being written when the signal came are finished.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "png"), {}), last);
    for (std::int64_t k = 1; k <= last; ++k)
      EXPECT_FALSE(png_pixels((dir / "png" / (recording::frame_stem(k) + ".png")).string()).empty()) << k;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3) << "plasma.dat, raw and png, no GIF";
    EXPECT_EQ(result.err, "capture: plasma: interrupted by " + name + " after frame " + std::to_string(last) +
                              ", raw frames in raw, PNG files in png, no GIF (interrupted)\n");
  }
}

// A signal the shell had capture ignore (a background job's SIGINT) stays
// ignored: only SIGTERM ends this one.
TEST_F(CaptureToolTest, ASignalIgnoredAtTheStartStaysIgnored) {
  testing_support::put_file(scratch() / "plasma.dat", {data_.begin(), data_.end()});
  fs::create_directories(scratch() / "raw");
  // The shell ignores SIGINT and starts capture in its place, as for "capture ... &".
  testing_support::Child run(
      {"sh", "-c", "trap '' INT; exec \"$0\" \"$@\"", tool(), "--frames", "99999", "--raw", "raw", "plasma"},
      scratch());
  for (int i = 0; i < 6000 && !fs::exists(scratch() / "raw" / "00003.dac"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  EXPECT_EQ(run.wait().exit_code, -SIGTERM);
}

// The executable with standard error on a terminal of its own (a pty) and
// standard output on /dev/null: what the terminal received, its "\r\n"
// back to "\n", and the exit code.
struct TerminalRun {
  bool started = false;  // false: no pseudo-terminal to be had
  std::string text;
  int exit_code = -1;
};
TerminalRun run_on_terminal(const std::string& tool, const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::ChildOptions options;
  options.stdout_to = "/dev/null";
  options.stderr_on_terminal = true;
  testing_support::Child child(argv, dir, options);
  TerminalRun run;
  run.started = child.pid() > 0;
  if (!run.started) return run;
  const testing_support::ChildResult end = child.wait();
  run.text = end.err;
  run.exit_code = end.exit_code;
  return run;
}

// The frame an update of a 30-frame plasma run shows ("capture: plasma:
// frame K of 30 (P%)", then perhaps ", R frames/s, M:SS left", then
// blanks); 0 when the text is none.
int update_frame(const std::string& text) {
  int frame = 0, percent = 0, used = 0;
  if (std::sscanf(text.c_str(), "capture: plasma: frame %d of 30 (%d%%)%n", &frame, &percent, &used) != 2 ||
      used == 0)
    return 0;
  std::string rest = text.substr(std::size_t(used));
  if (rest.starts_with(",")) {
    double rate = 0;
    int minutes = 0, seconds = 0;
    used = 0;
    if (std::sscanf(rest.c_str(), ", %lf frames/s, %d:%2d left%n", &rate, &minutes, &seconds, &used) != 3 ||
        used == 0)
      return 0;
    rest = rest.substr(std::size_t(used));
  }
  return rest.find_first_not_of(' ') == std::string::npos ? frame : 0;
}

// On a terminal the progress line comes and goes before the summary; on a
// pipe or a file, and with --bench, there is none.
TEST_F(CaptureToolTest, AProgressLineOnATerminalOnlyAndGoneBeforeTheSummary) {
  testing_support::put_file(scratch() / "plasma.dat", {data_.begin(), data_.end()});
  const std::vector<std::string> args = {"--frames", "30", "--gif", "a.gif", "plasma"};
  const std::string summary = "capture: plasma: 30 frames recorded, exit code 0, GIF a.gif (";
  TerminalRun run = run_on_terminal(tool(), args, scratch());
  if (!run.started) GTEST_SKIP() << "no pseudo-terminal here";
  ASSERT_EQ(run.exit_code, 0) << run.text;
  // "\r" TEXT ... "\r" BLANKS "\r" SUMMARY: each TEXT an update, frames in order.
  std::vector<std::string> parts;
  for (std::size_t from = 0, at; from <= run.text.size(); from = at + 1) {
    at = std::min(run.text.find('\r', from), run.text.size());
    parts.push_back(run.text.substr(from, at - from));
  }
  ASSERT_GE(parts.size(), 4u) << run.text;
  EXPECT_EQ(parts.front(), "");
  EXPECT_EQ(parts[1], "capture: plasma: frame 1 of 30 (3%)") << "the first frame's at once";
  int last = 0;
  for (std::size_t i = 1; i + 2 < parts.size(); ++i) {
    const int frame = update_frame(parts[i]);
    EXPECT_GT(frame, last) << parts[i];
    last = frame;
  }
  EXPECT_EQ(parts[parts.size() - 2].find_first_not_of(' '), std::string::npos) << "the line blanked";
  EXPECT_TRUE(parts.back().starts_with(summary)) << parts.back();
  EXPECT_EQ(std::count(parts.back().begin(), parts.back().end(), '\n'), 1);
  EXPECT_TRUE(parts.back().ends_with("GIF frames)\n"));

  // --bench on a terminal: the one line it always writes.
  run = run_on_terminal(tool(), {"--frames", "30", "--bench", "plasma"}, scratch());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.text.starts_with("capture: plasma: 30 frames in ")) << run.text;
  EXPECT_EQ(run.text.find('\r'), std::string::npos) << run.text;

  // A pipe, and a file.
  auto piped = testing_support::run_tool(tool(), args, scratch());
  EXPECT_TRUE(piped.err.starts_with(summary)) << piped.err;
  EXPECT_EQ(std::count(piped.err.begin(), piped.err.end(), '\n'), 1) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos);
  std::vector<std::string> to_file = {"-c", "exec \"$0\" \"$@\" 2>err.txt", tool()};
  to_file.insert(to_file.end(), args.begin(), args.end());
  EXPECT_EQ(testing_support::run_tool("sh", to_file, scratch()).exit_code, 0);
  const auto in_file = testing_support::file_bytes(scratch() / "err.txt");
  const std::string written(in_file.begin(), in_file.end());
  EXPECT_TRUE(written.starts_with(summary)) << written;
  EXPECT_EQ(written.find('\r'), std::string::npos);
}

}  // namespace
