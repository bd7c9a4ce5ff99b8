// capture --video and the video writer under it: what ffprobe and ffmpeg,
// which nobody here wrote, read back from the files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "display/dac_colour.h"
#include "display/frame_scaler.h"
#include "recording/ffmpeg_process.h"
#include "recording/frame_recorder.h"
#include "recording/image_files.h"
#include "recording/video_writer.h"
#include "test_support.h"
#include "tool_runs.h"
#include "tools/brew/brew.h"

namespace {

namespace fs = std::filesystem;
using testing_support::absent;
using testing_support::OutputCase;

// A video frame's pixels as 8-bit red, green, blue, top row first.
using Pixels = std::vector<std::uint8_t>;

// ffprobe's answers, flat: "streams.stream.0.codec_name" -> "h264".
std::map<std::string, std::string> probe(const fs::path& video, const std::vector<std::string>& extra = {}) {
  // The flat format prints one key=value pair a line. The extra options go ahead of -show_entries;
  // callers pass -count_frames there, which makes ffprobe decode the stream and count, and so
  // fills nb_read_frames. Without it that entry holds no number.
  std::vector<std::string> args = {"-v", "error", "-of", "flat"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-show_entries",
                           "stream=codec_name,pix_fmt,width,height,r_frame_rate,avg_frame_rate,nb_frames,nb_read_frames,"
                           "color_space:format=duration",
                           video.string()});
  // ffprobe is given by bare name, so the one on PATH runs, in the video's own folder.
  auto run = testing_support::run_tool("ffprobe", args, video.parent_path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Split at the first '=' only, so a value may hold one itself. Text comes quoted and numbers
    // bare: codec_name="h264" is stored as h264, width=1280 as 1280. Lines without '=' are passed
    // over.
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, equals)] = value;
  }
  // Callers read this map with operator[], so an entry ffprobe did not give reads as "" and fails
  // its comparison instead of stopping the test.
  return values;
}

// Every frame ffmpeg decodes from the video, as RGB.
std::vector<Pixels> decode(const fs::path& video, int width, int height) {
  // rawvideo in rgb24 is the bare pixels, three bytes each, with no header and no padding between
  // rows or frames; "-" sends them to standard output, where the run collects them. -nostdin keeps
  // ffmpeg from taking its input as key presses.
  auto run = testing_support::run_tool(
      "ffmpeg", {"-v", "error", "-nostdin", "-i", video.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
      video.parent_path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // At -v error ffmpeg prints only what went wrong. A damaged frame may be reported there while
  // the exit code is still 0, so both are checked.
  EXPECT_EQ(run.err, "");
  const std::size_t frame_bytes = std::size_t(width) * height * 3;
  // A remainder means a frame was cut short or the video is not width x height. At 320x240 a frame
  // is 230400 bytes, so six frames must come to 1382400.
  EXPECT_EQ(run.out.size() % frame_bytes, 0u);
  std::vector<Pixels> frames;
  // Only whole frames are copied; a short tail, already reported above, is left out.
  for (std::size_t at = 0; at + frame_bytes <= run.out.size(); at += frame_bytes)
    frames.emplace_back(run.out.begin() + at, run.out.begin() + at + frame_bytes);
  return frames;
}

// Video memory and a 6-bit DAC through the window's sharp 4:3 scaler, as RGB.
Pixels scaled(const std::uint8_t* vram, const std::uint8_t* dac, int width, int height,
              display::FrameScaler::Placement placement = display::FrameScaler::Placement::fit) {
  // This is the expected picture the decoded frames are compared with, byte for byte. It uses the
  // project's own scaler, so it shows that the video keeps what the scaler draws, not that the
  // scaler draws the right thing; the test of the lossless frames checks single pixels for that.
  display::FrameScaler scaler;
  scaler.set_target(width, height, placement);
  std::uint32_t colour[256];
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t rgb[4] = {display::dac_to_8bit(dac[3 * i]), display::dac_to_8bit(dac[3 * i + 1]),
                                 display::dac_to_8bit(dac[3 * i + 2]), 0};
    // The bytes are copied in as red, green, blue, 0 and copied out below in the same way, so the
    // result does not depend on the machine's byte order. Shifting in one place and copying in the
    // other would swap red and blue on a little-endian machine.
    std::memcpy(&colour[i], rgb, 4);
  }
  std::vector<std::uint32_t> out(std::size_t(width) * height);
  // The last argument is the length of a row in bytes, hence four for each pixel.
  scaler.draw(vram, colour, 0, out.data(), width * 4);
  Pixels pixels;
  for (std::uint32_t p : out) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &p, 4);
    // The fourth byte is padding and is dropped, which gives the same three-byte layout that
    // decode returns.
    pixels.insert(pixels.end(), bytes, bytes + 3);
  }
  return pixels;
}

// find_ffmpeg gives an empty path where there is none. The fixture asks the same function as the
// recordings here, so a test is skipped on the same finding.
bool have_ffmpeg() { return !recording::find_ffmpeg().empty(); }

// Runs in a scratch folder holding a brewed plasma.dat.
class VideoTest : public testing_support::MachineTest {
 protected:
  // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test's body, so without
  // ffmpeg no plasma.dat is written and nothing is recorded. The tests of rates and sizes do not
  // use this fixture and run without ffmpeg.
  void SetUp() override {
    MachineTest::SetUp();
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    testing_support::put_file(scratch() / "plasma.dat", {data_.begin(), data_.end()});
  }
  static std::string tool() { return testing_support::tool_path("capture"); }
  // The tool runs inside scratch(), so relative names among the arguments, such as "a.mkv" or
  // "raw", end up there and are read back from there.
  testing_support::ChildResult capture(const std::vector<std::string>& args) {
    return testing_support::run_tool(tool(), args, scratch());
  }

  // GoogleTest makes a new fixture object for each test, so the data is brewed once a test, before
  // SetUp needs it. Tests that run capture in a folder of their own write these bytes there again.
  const std::vector<std::uint8_t> data_ = brew::brew_plasma_data(brew::kDefaultSeed);
};

// 70 refreshes at 25175000/359200 Hz, which ffprobe shows reduced.
constexpr const char* kVgaRate = "125875/1796";
// About 0.99877 s, a little under one second. At 60 frames a second the instants 0 to 59/60 s fall
// inside it, so 70 refreshes give 60 video frames.
const double kSeventyRefreshes = 70 * 359200.0 / 25175000.0;

// Video frame k at N a second shows refresh floor(k * 25175000 / (N * 359200)):
// the one whose interval holds k/N s. Rates below the VGA's skip refreshes,
// rates above it show one refresh in several frames.
TEST(VideoRateTest, EachVideoFrameShowsTheRefreshWhoseIntervalHoldsItsInstant) {
  // The expected refreshes are written out as numbers instead of computed by the same formula, so
  // a slip in the formula cannot hide in the test.
  struct Case {
    int fps;  // 0: the VGA's own rate
    std::int64_t k, refresh;
  };
  // The cases sit on both sides of a skip. At 60, frame 5 falls at 5.84 refreshes and shows 5,
  // while frame 6 falls at 7.01 and shows 7, so refresh 6 is never seen. At 70, frame 811 falls at
  // 811.9999 and frame 812 at 813.001: rounding in the arithmetic would move the first to 812.
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{0, 99998, 99998}, Case{60, 0, 0}, Case{60, 1, 1},
                        Case{60, 5, 5}, Case{60, 6, 7}, Case{60, 59, 68}, Case{60, 60, 70}, Case{50, 1, 1},
                        Case{50, 2, 2}, Case{50, 3, 4}, Case{30, 1, 2}, Case{30, 3, 7}, Case{24, 24, 70},
                        Case{70, 1, 1}, Case{70, 811, 811}, Case{70, 812, 813}, Case{240, 1, 0},
                        Case{240, 4, 1}, Case{1, 1, 70}, Case{1, 2, 140}})
    EXPECT_EQ(recording::refresh_shown(c.k, {c.fps}), c.refresh) << c.fps << " fps, frame " << c.k;
  // The video frames whose instants lie within the first refreshes.
  struct Length {
    int fps;
    std::int64_t refreshes, frames;
  };
  // The count is the number of instants k/N that lie before the end of the last refresh, the
  // instant 0 included, so even one refresh at 1 a second gives a frame. Twelve refreshes last
  // 0.1712 s, or 5.14 frames at 30, which makes the instants 0 to 5: six. The case with 99999
  // refreshes multiplies to far more than 32 bits hold.
  for (const Length& c : {Length{0, 70, 70}, Length{60, 70, 60}, Length{60, 1, 1}, Length{25, 70, 25},
                          Length{30, 12, 6}, Length{240, 1, 4}, Length{1, 1, 1}, Length{1, 71, 2},
                          Length{240, 99999, 342432}})
    EXPECT_EQ(recording::video_frames_within(c.refreshes, {c.fps}), c.frames) << c.fps << " fps, " << c.refreshes;
  // A rate is plain digits from 1 to 240 or exactly "vga". Signs, spaces, fractions and other
  // letter cases are refused, not trimmed or rounded.
  for (const char* bad : {"0", "241", "60.0", "", "x", "-60", " 60", "+60", "VGA", "vga "})
    EXPECT_FALSE(recording::parse_video_rate(bad)) << bad;
  EXPECT_EQ(recording::parse_video_rate("60"), (recording::VideoRate{60}));
  EXPECT_EQ(recording::parse_video_rate("240"), (recording::VideoRate{240}));
  EXPECT_EQ(recording::parse_video_rate("vga"), (recording::VideoRate{}));  // every refresh
  // The two formats meant for sites default to 60 a second; the lossless .mkv keeps each refresh.
  // The tests below that give no --fps rely on this for their frame counts.
  EXPECT_EQ(recording::default_video_rate(recording::VideoFormat::mp4), (recording::VideoRate{60}));
  EXPECT_EQ(recording::default_video_rate(recording::VideoFormat::webm), (recording::VideoRate{60}));
  EXPECT_EQ(recording::default_video_rate(recording::VideoFormat::mkv), (recording::VideoRate{}));
  // The VGA's rate is handed on as an unreduced fraction, so that no rounding creeps in. Dividing
  // both numbers by 200 gives 125875/1796, the form ffprobe shows.
  EXPECT_EQ(recording::video_frame_rate({60}), "60/1");
  EXPECT_EQ(recording::video_frame_rate({}), "25175000/359200");
}

// Lossless at another rate: each decoded frame is the raw frame of the
// refresh its instant falls in, through the scaler.
TEST_F(VideoTest, AtAnotherRateEachVideoFrameIsTheScreenAtItsInstant) {
  // The raw frames come from a run of their own, because capture refuses --raw together with
  // --fps. The comparison therefore rests on plasma showing the same frames in both runs.
  auto raw = capture({"--frames", "12", "--raw", "raw", "plasma"});
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  struct Case {
    const char* fps;
    std::size_t frames;
  };
  // Twelve refreshes last 0.1712 s: 5.14 frames at 30 a second give the instants 0 to 5, and 41.09
  // frames at 240 give 0 to 41. The first rate skips refreshes and the second repeats them.
  for (const Case& c : {Case{"30", 6}, Case{"240", 42}}) {
    SCOPED_TRACE(c.fps);
    auto run = capture({"--frames", "12", "--fps", c.fps, "--video", "a.mkv", "--size", "320x240", "plasma"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "capture: plasma: 12 frames recorded, exit code 0, video a.mkv (" + std::to_string(c.frames) +
                           " video frames)\n");
    auto frames = decode(scratch() / "a.mkv", 320, 240);
    ASSERT_EQ(frames.size(), c.frames);
    const recording::VideoRate rate{std::stoi(c.fps)};
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // Refresh 0 is frame 1's.
      std::string stem =
          (scratch() / "raw" / recording::frame_stem(recording::refresh_shown(std::int64_t(k), rate) + 1)).string();
      // Two files make up one raw frame: the screen's pixels as colour indexes, and the palette
      // they were shown with. Both must come from the same stem, or the colours would be those of
      // another refresh.
      auto vram = testing_support::file_bytes(stem + ".vram");
      auto dac = testing_support::file_bytes(stem + ".dac");
      EXPECT_TRUE(frames[k] == scaled(vram.data(), dac.data(), 320, 240)) << "video frame " << k;
    }
  }
}

// The top-level boxes of an MP4 file, in order ("ftyp", "moov", "mdat", ...).
std::vector<std::string> mp4_boxes(const fs::path& path) {
  // A box begins with its size, four bytes with the highest first, that counts the header too, and
  // then four letters of type. Only the outermost boxes are listed: adding the size steps over all
  // that a box contains.
  const std::vector<std::uint8_t> bytes = testing_support::file_bytes(path.string());
  std::vector<std::string> boxes;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    std::uint64_t size = std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
                         std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    boxes.emplace_back(bytes.begin() + at + 4, bytes.begin() + at + 8);
    // The value 1 cannot be a real size, since the header alone is 8 bytes; it says that the true
    // size is in the 8 bytes after the type. Where the file ends before those, size stays 1 and
    // the check below stops the walk.
    if (size == 1 && at + 16 <= bytes.size()) {  // a 64-bit size follows the type
      size = 0;
      for (int i = 0; i < 8; ++i) size = size << 8 | bytes[at + 8 + i];
    }
    // A smaller size would not carry the position past the header, and with 0 the loop would never
    // end. The box has been added to the list by now, so a last box that runs to the end of the
    // file is still reported.
    if (size < 8) break;  // 0: to the end of the file
    at += size;
  }
  return boxes;
}

// The rate ffprobe gives ("60/1") as a number.
double rate_of(const std::string& fraction) {
  // For example "125875/1796" gives about 70.086. Text without a slash is read as a plain number.
  const auto slash = fraction.find('/');
  if (slash == std::string::npos) return std::stod(fraction);
  return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

// What the sites take as it is by default: at most 60 frames a second
// (each an exact refresh), yuv420p, the MP4's index (moov) ahead of its
// frames (mdat). --fps vga gives every refresh; --fps N, N/1 and the
// frames whose instants fall within the 70 refreshes.
TEST_F(VideoTest, Mp4AndWebmHoldTheFramesOfTheirRate) {
  struct Case {
    std::string file, size, fps, codec;
    int width, height;
    bool exact_rate;  // WebM counts time in milliseconds
    int frames;
    std::string rate;
  };
  // An empty size or fps leaves that option out, so those rows check the tool's defaults. The
  // video gets 1280x960 where no size is given, and 60 frames a second where no rate is.
  for (const Case& c : {Case{"a.mp4", "", "", "h264", 1280, 960, true, 60, "60/1"},
                        Case{"a.webm", "640x480", "", "vp9", 640, 480, false, 60, "60/1"},
                        Case{"vga.mp4", "", "vga", "h264", 1280, 960, true, 70, kVgaRate},
                        Case{"vga.webm", "640x480", "vga", "vp9", 640, 480, false, 70, kVgaRate},
                        Case{"b.mp4", "", "50", "h264", 1280, 960, true, 50, "50/1"},
                        Case{"b.webm", "", "30", "vp9", 1280, 960, false, 30, "30/1"}}) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"--frames", "70", "--video", c.file};
    if (!c.size.empty()) args.insert(args.end(), {"--video-size", c.size});
    if (!c.fps.empty()) args.insert(args.end(), {"--fps", c.fps});
    args.push_back("plasma");
    auto run = capture(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "capture: plasma: 70 frames recorded, exit code 0, video " + c.file + " (" +
                           std::to_string(c.frames) + " video frames)\n");
    // -count_frames has ffprobe decode the whole stream, so the number checked below is of frames
    // that are really there, whatever the file's header says.
    auto p = probe(scratch() / c.file, {"-count_frames"});
    EXPECT_EQ(p["streams.stream.0.codec_name"], c.codec);
    EXPECT_EQ(p["streams.stream.0.pix_fmt"], "yuv420p");
    EXPECT_EQ(p["streams.stream.0.color_space"], "bt709");
    EXPECT_EQ(p["streams.stream.0.width"], std::to_string(c.width));
    EXPECT_EQ(p["streams.stream.0.height"], std::to_string(c.height));
    EXPECT_EQ(p["streams.stream.0.nb_read_frames"], std::to_string(c.frames));
    // This covers the WebM as well, whose rate is not compared exactly below: even there the rate
    // read back must not pass 60.
    if (c.fps.empty()) {
      EXPECT_LE(rate_of(p["streams.stream.0.r_frame_rate"]), 60.0);
      EXPECT_LE(rate_of(p["streams.stream.0.avg_frame_rate"]), 60.0);
    }
    // An MP4 stores its frame count and exact frame times, so the rate and nb_frames can be
    // compared as text. WebM rounds its times to milliseconds, which makes the rate read from them
    // inexact, so it is left out here.
    if (c.exact_rate) {
      EXPECT_EQ(p["streams.stream.0.r_frame_rate"], c.rate);
      EXPECT_EQ(p["streams.stream.0.avg_frame_rate"], c.rate);
      EXPECT_EQ(p["streams.stream.0.nb_frames"], std::to_string(c.frames));
      // Faststart: the index first, so that a page plays it while it downloads.
      const auto boxes = mp4_boxes(scratch() / c.file);
      const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
      const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
      // Both must be found before their order means anything: a missing mdat would be the end
      // iterator, and moov would then seem to come ahead of it.
      ASSERT_NE(moov, boxes.end());
      ASSERT_NE(mdat, boxes.end());
      EXPECT_LT(moov, mdat);
    }
    // At a rate of N the file lasts frames/N, for example 50/50 = 1 s for b.mp4, and not the
    // 0.99877 s of the refreshes, because the last video frame is held for its full 1/N s. Only at
    // the VGA's own rate do the two lengths agree.
    const double seconds = c.fps == "vga" ? kSeventyRefreshes : c.frames / (c.fps.empty() ? 60.0 : std::stod(c.fps));
    EXPECT_NEAR(std::stod(p["format.duration"]), seconds, c.exact_rate ? 0.0015 : 0.002);
  }
  // This looks once, after the six recordings, so a working file left by any of them is found.
  for (const auto& e : fs::directory_iterator(scratch()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".partial")) << e.path();
}

// Above 1280x960 the encoders get bounds on their threads and look-ahead
// (ffmpeg's memory grows with both); this ffmpeg takes them at every
// size's step, and the video holds its frames.
TEST_F(VideoTest, EncodersTakeTheirMemoryBoundsAtEachStepOfSize) {
  // The sizes come in pairs around a step, 1280x960 with 1280x962 and 1920x1440 with 1920x1442.
  // The height grows by two because odd sizes are refused, so these are the nearest sizes on
  // either side.
  for (const char* file : {"a.mp4", "a.webm"})
    for (const char* size : {"1280x960", "1280x962", "1920x1440", "1920x1442"}) {
      SCOPED_TRACE(std::string(file) + " " + size);
      auto run = capture({"--frames", "12", "--video", file, "--size", size, "plasma"});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      // No --fps is given, so the rate is 60: twelve refreshes last 0.1712 s, or 10.27 frames,
      // which makes the instants 0 to 10.
      EXPECT_EQ(run.err, "capture: plasma: 12 frames recorded, exit code 0, video " + std::string(file) +
                             " (11 video frames)\n");
      auto p = probe(scratch() / file, {"-count_frames"});
      EXPECT_EQ(p["streams.stream.0.nb_read_frames"], "11");
      EXPECT_EQ(p["streams.stream.0.pix_fmt"], "yuv420p");
    }
}

// Lossless (FFV1), the decoded frames are exactly the raw frames through the
// sharp 4:3 scaler, with black bars where the size is not 4:3; and at the
// centre of each screen pixel's block, that pixel's colour.
TEST_F(VideoTest, DecodedLosslessFramesAreTheRawFramesScaled) {
  struct Case {
    const char* size;
    int width, height;
    int picture_x, picture_y, picture_width, picture_height;
    // Below twice the screen's size some screen pixels have no video pixel
    // wholly their own: every one straddles an edge.
    bool has_whole_pixels;
    bool fill = false;  // cropped to fill the size, the picture's place partly outside it
  };
  // The picture's place follows from a 4:3 picture centred in the size. In 400x240 it is 320 wide,
  // with (400 - 320) / 2 = 40 black columns on either side. Filling 360x640 takes a width of 640 *
  // 4 / 3 = 853, which starts at (360 - 853) / 2 = -246. The last row fills a size that is already
  // 4:3, so nothing is cropped and the place is that of the first row.
  for (const Case& c : {Case{"640x480", 640, 480, 0, 0, 640, 480, true},
                        Case{"400x240", 400, 240, 40, 0, 320, 240, false},
                        Case{"320x300", 320, 300, 0, 30, 320, 240, false},
                        Case{"480x480", 480, 480, -80, 0, 640, 480, true, true},
                        Case{"360x640", 360, 640, -246, 0, 853, 640, true, true},
                        Case{"640x480", 640, 480, 0, 0, 640, 480, true, true}}) {
    SCOPED_TRACE(std::string(c.size) + (c.fill ? " --fill" : ""));
    // Each case records the raw frames anew, so those read below come from the same run as the
    // video and not from the case before.
    fs::remove_all(scratch() / "raw");
    std::vector<std::string> args = {"--frames", "12", "--raw", "raw", "--video", "a.mkv", "--video-size", c.size};
    if (c.fill) args.push_back("--fill");
    args.push_back("plasma");
    auto run = capture(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto frames = decode(scratch() / "a.mkv", c.width, c.height);
    // An .mkv without --fps holds one video frame for each refresh, so decoded frame k - 1 pairs
    // with raw frame k, whose names count from 1.
    ASSERT_EQ(frames.size(), 12u);
    for (int k = 1; k <= 12; ++k) {
      std::string stem = (scratch() / "raw" / recording::frame_stem(k)).string();
      auto vram = testing_support::file_bytes(stem + ".vram");
      auto dac = testing_support::file_bytes(stem + ".dac");
      const Pixels& frame = frames[k - 1];
      const auto placement = c.fill ? display::FrameScaler::Placement::fill : display::FrameScaler::Placement::fit;
      ASSERT_TRUE(frame == scaled(vram.data(), dac.data(), c.width, c.height, placement)) << "frame " << k;
      auto at = [&](int x, int y) { return &frame[(std::size_t(y) * c.width + x) * 3]; };
      // Two opposite corners, the middle and two odd places: an offset or a scale that is slightly
      // wrong shows at the corners even where the middle is still right.
      for (auto [sx, sy] : {std::pair{0, 0}, {319, 199}, {160, 100}, {57, 191}, {233, 9}}) {
        if (!c.has_whole_pixels) break;
        // The centre of screen column sx is (sx + 1/2) / 320 of the picture's width, written with
        // whole numbers as (2 * sx + 1) / 640; rows do the same with 200 and 400. At 640x480 the
        // pixel (160, 100) is looked up at x = 321 and y = 241. The centre is furthest from the
        // edges of the block, where a neighbour's colour may mix in.
        int x = c.picture_x + (2 * sx + 1) * c.picture_width / 640;
        int y = c.picture_y + (2 * sy + 1) * c.picture_height / 400;
        // When filling, the place can lie outside the frame. At 480x480 the column 0 gives x = -80
        // + 1 = -79, and column 319 gives 639 - 80 = 559, past the right edge.
        if (x < 0 || x >= c.width || y < 0 || y >= c.height) continue;  // cropped away
        // Video memory is 320 bytes a row, one colour index each, and the palette has three bytes
        // an entry. This goes from screen pixel to colour without the scaler, so it would catch a
        // mistake that the comparison above shares.
        const std::uint8_t* want = &dac[3 * vram[sy * 320 + sx]];
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(at(x, y)[ch], display::dac_to_8bit(want[ch])) << sx << "," << sy;
      }
      // Only a positive offset leaves bars; a negative one means the picture is cropped. With bars
      // at the sides or at the top and bottom, the top left corner lies in one of them.
      if (c.picture_x > 0 || c.picture_y > 0) {
        EXPECT_EQ(Pixels(at(0, 0), at(0, 0) + 3), Pixels(3, 0)) << "the bars are black";
      }
    }
  }
}

// A frame stays in the video for every refresh it stays on screen; one
// replaced within its own refresh never shows.
TEST_F(VideoTest, AFrameIsRepeatedForEachRefreshItStaysOnScreen) {
  // All of video memory holds index 1, so the whole screen has the colour of entry 1, and one red
  // value is enough to tell the frames apart.
  auto frame = [](std::uint8_t colour, pc::Dots at) {
    recording::Frame f;
    f.shown_at = at;
    f.vram.fill(1);
    f.dac[3] = colour;  // entry 1's red
    return f;
  };
  const fs::path path = scratch() / "repeats.mkv";
  {
    // The writer lives in a block of its own, so it is finished and destroyed before the file is
    // decoded.
    recording::VideoWriter writer(path.string(), recording::VideoFormat::mkv, recording::kSmallestVideo,
                                recording::EncoderPace::smallest_file, recording::find_ffmpeg());
    // The first frame starts at refresh 10, and the video starts with it: the ten refreshes before
    // it add no frames, as the count of six shows.
    writer.add(frame(10, pc::refresh_start(10)));       // on for refreshes 10, 11, 12
    writer.add(frame(20, pc::refresh_start(13)));       // 13
    writer.add(frame(30, pc::refresh_start(14)));       // replaced within refresh 14
    writer.add(frame(40, pc::refresh_start(14) + 99));  // 14, 15
    // The end given here is exclusive. The last frame is on screen until refresh 16 begins, so 15
    // is the last one written, and the refreshes 10 to 15 make six frames.
    writer.finish(pc::refresh_start(16));
    EXPECT_EQ(writer.frames_written(), 6);
  }
  auto frames = decode(path, 320, 240);
  std::vector<int> reds;
  // The first byte of a frame is the red of its top left pixel. At 320x240 the picture is 4:3 and
  // has no bars, so that pixel belongs to the screen.
  for (const Pixels& f : frames) reds.push_back(f[0]);
  std::vector<int> want;
  for (int colour : {10, 10, 10, 20, 40, 40}) want.push_back(display::dac_to_8bit(static_cast<std::uint8_t>(colour)));
  EXPECT_EQ(reds, want);
}

// An MP4 normally gets its index once all frames are known, which means going back in the file,
// and a pipe cannot go back. The bytes are read as they arrive, saved to a regular file and
// probed: they must form a video that plays, with each frame in it.
TEST_F(VideoTest, AnMp4IntoAPipeIsWrittenInFragments) {
  ASSERT_EQ(testing_support::make_fifo(scratch() / "pipe.mp4"), "");
  std::string received;
  // Opening a FIFO waits until its other end is opened too, so the reader needs a thread of its
  // own, started before capture runs. It reads until the last writer has closed the pipe.
  std::thread reader([&] {
    int fd = ::open((scratch() / "pipe.mp4").c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
    ::close(fd);
  });
  auto run = capture({"--frames", "20", "--video", "pipe.mp4", "--video-size", "320x240", "plasma"});
  // The join comes before the first ASSERT: a failing ASSERT returns from the test, and destroying
  // a thread that is still joinable ends the whole program. It also makes received complete and
  // free to read from this thread.
  reader.join();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  testing_support::put_file(scratch() / "received.mp4", received);
  auto p = probe(scratch() / "received.mp4", {"-count_frames"});
  // 20 refreshes at 60 frames a second: the instants 0 to 17/60 s.
  EXPECT_EQ(p["streams.stream.0.nb_read_frames"], "18");
  EXPECT_EQ(p["streams.stream.0.r_frame_rate"], "60/1");
}

// The message names --size even where the cases pass --video-size.
std::string bad_size(const std::string& text) {
  return "capture: bad --size '" + text + "': expected WxH, W and H even, 320x240 to 3840x2880, or 320x200\n";
}

TEST_F(VideoTest, WhatCannotBeAVideoIsOneLineAndNoFile) {
  // Without a size the option is left out, so such a case can only be refused for its name or its
  // place. Three frames keep the run short, should one start after all.
  auto video = [](const char* name, const char* size = nullptr) {
    std::vector<std::string> args = {"--frames", "3", "--video", name};
    if (size) args.insert(args.end(), {"--video-size", size});
    args.push_back("plasma");
    return args;
  };
  // Each case gives the whole of standard error, so a second line or another wording fails it. The
  // names under leaves must not exist afterwards, and the check also requires that nothing else in
  // the folder changed, so cases without leaves are covered too.
  std::vector<OutputCase> cases = {
      {.name = "another extension", .args = video("a.avi"), .exit_code = 1,
       .err = "capture: --video a.avi: the name must end in .mp4, .webm or .mkv\n", .leaves = {{"a.avi", absent()}}},
      {.name = "standard output", .args = video("-"), .exit_code = 1,
       .err = "capture: --video -: the name must end in .mp4, .webm or .mkv\n"},
      {.name = "an odd width", .args = video("a.mp4", "321x240"), .exit_code = 1, .err = bad_size("321x240"),
       .leaves = {{"a.mp4", absent()}}},
      {.name = "an odd height", .args = video("a.mp4", "640x481"), .exit_code = 1, .err = bad_size("640x481")},
      // FFV1 above 2560x1920 needs more than 1 GiB (about 170 bytes a pixel).
      {.name = "a lossless video larger than its encoder keeps within 1 GiB", .args = video("a.mkv", "2560x1922"),
       .exit_code = 1,
       .err = "capture: --size 2560x1922: a lossless .mkv is at most 2560x1920 (its encoder needs more than 1 GiB "
              "of memory above that); an .mp4 or a .webm takes up to 3840x2880\n",
       .leaves = {{"a.mkv", absent()}}},
      {.name = "too small", .args = video("a.mp4", "318x240"), .exit_code = 1, .err = bad_size("318x240")},
      {.name = "too large", .args = video("a.mp4", "3842x2880"), .exit_code = 1, .err = bad_size("3842x2880")},
      {.name = "no height", .args = video("a.mp4", "640x"), .exit_code = 1, .err = bad_size("640x")},
      {.name = "another separator", .args = video("a.mp4", "640*480"), .exit_code = 1, .err = bad_size("640*480")},
      {.name = "a size and no video", .args = {"--video-size", "640x480", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: --size is the size of a --gif, --png or --video; there is none\n"},
      {.name = "the exact frame as a video", .args = video("a.mp4", "320x200"), .exit_code = 1,
       .err = "capture: --size 320x200 is the exact frame, for --gif and --png; a video is 320x240 or larger\n",
       .leaves = {{"a.mp4", absent()}}},
      // An X reads as an x, as picture --size reads it.
      {.name = "the exact frame as a video, with an X", .args = video("a.mp4", "320X200"), .exit_code = 1,
       .err = "capture: --size 320x200 is the exact frame, for --gif and --png; a video is 320x240 or larger\n",
       .leaves = {{"a.mp4", absent()}}},
      {.name = "a GIF not 4:3, with an X", .args = {"--size", "1080X1080", "--gif", "a.gif", "--frames", "3", "plasma"},
       .exit_code = 1,
       .err = "capture: --size 1080X1080 is not 4:3; a GIF keeps the screen's 256 colours and has no bars "
              "(--fill crops the picture to fill it)\n",
       .leaves = {{"a.gif", absent()}}},
      {.name = "a GIF not 4:3", .args = {"--size", "1080x1080", "--gif", "a.gif", "--frames", "3", "plasma"},
       .exit_code = 1,
       .err = "capture: --size 1080x1080 is not 4:3; a GIF keeps the screen's 256 colours and has no bars "
              "(--fill crops the picture to fill it)\n",
       .leaves = {{"a.gif", absent()}}},
      {.name = "--fill and nothing to fill", .args = {"--fill", "--frames", "3", "--raw", "raw", "plasma"},
       .exit_code = 1, .err = "capture: --fill is how a --gif, --png or --video takes its --size; there is none\n",
       .leaves = {{"raw", absent()}}},
      {.name = "--fill and the exact frame",
       .args = {"--fill", "--size", "320x200", "--gif", "a.gif", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: --fill crops the picture to fill a --size; 320x200 is the exact frame\n",
       .leaves = {{"a.gif", absent()}}},
      {.name = "--fps 0", .args = {"--fps", "0", "--video", "a.mp4", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: bad --fps '0': expected frames a second, 1..240 (a GIF 1..50), or vga\n", .leaves = {{"a.mp4", absent()}}},
      {.name = "--fps 241", .args = {"--fps", "241", "--video", "a.mp4", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: bad --fps '241': expected frames a second, 1..240 (a GIF 1..50), or vga\n"},
      {.name = "--fps 29.97", .args = {"--fps", "29.97", "--video", "a.mp4", "--frames", "3", "plasma"},
       .exit_code = 1, .err = "capture: bad --fps '29.97': expected frames a second, 1..240 (a GIF 1..50), or vga\n"},
      {.name = "--fps and neither GIF nor video", .args = {"--fps", "60", "--png", "png", "--frames", "3", "plasma"},
       .exit_code = 1, .err = "capture: --fps is the rate of a --gif or a --video; there is none\n",
       .leaves = {{"png", absent()}}},
      {.name = "--fps above a GIF's", .args = {"--fps", "60", "--gif", "a.gif", "--frames", "3", "plasma"},
       .exit_code = 1,
       .err = "capture: --fps 60 is more than a GIF shows: at most 50 frames a second (its delays are centiseconds, "
              "none under 2), or vga\n",
       .leaves = {{"a.gif", absent()}}},
      {.name = "--fps above a GIF's beside a video",
       .args = {"--fps", "51", "--gif", "a.gif", "--video", "a.mp4", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: --fps 51 is more than a GIF shows: at most 50 frames a second (its delays are centiseconds, "
              "none under 2), or vga\n",
       .leaves = {{"a.gif", absent()}, {"a.mp4", absent()}}},
      {.name = "--fps and every frame as PNG",
       .args = {"--fps", "60", "--video", "a.mp4", "--png", "png", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: --fps is the rate of the GIF and the video; --png and --raw write every frame, so leave "
              "them out\n",
       .leaves = {{"a.mp4", absent()}, {"png", absent()}}},
      {.name = "--fps and every frame raw",
       .args = {"--fps", "60", "--video", "a.mp4", "--raw", "raw", "--frames", "3", "plasma"}, .exit_code = 1,
       .err = "capture: --fps is the rate of the GIF and the video; --png and --raw write every frame, so leave "
              "them out\n",
       .leaves = {{"raw", absent()}}},
      {.name = "--bench", .args = {"--bench", "--video", "a.mp4", "plasma"}, .exit_code = 1,
       .err = "capture: --bench records nothing; leave out --raw, --png, --gif and --video\n",
       .leaves = {{"a.mp4", absent()}}},
      {.name = "a folder as the video",
       .prepare = [](const fs::path& d) { fs::create_directory(d / "taken.mkv"); },
       .args = video("taken.mkv"), .exit_code = 1, .err = "capture: cannot write taken.mkv: Is a directory\n"},
      {.name = "a video in a missing folder", .args = video("missing/a.mkv"), .exit_code = 1,
       .err = "capture: cannot write missing/a.mkv: No such file or directory\n", .leaves = {{"missing", absent()}}},
  };
  // Each preparation is wrapped so that plasma.dat is there first; otherwise a run could fail for
  // want of its data and not for the reason under test. The old function is copied into the new
  // one before c.prepare is replaced, and cases that set none carry one that does nothing, so the
  // call is valid for all of them.
  for (OutputCase& c : cases)
    c.prepare = [this, prepare = c.prepare](const fs::path& d) {
      testing_support::put_file(d / "plasma.dat", {data_.begin(), data_.end()});
      prepare(d);
    };
  testing_support::check_output_cases(tool(), cases, scratch() / "cases");
}

// ffmpeg found on PATH as it is given to capture: none, one that cannot be
// run, one that fails at once, one that stops reading.
TEST_F(VideoTest, WithoutAWorkingFfmpegItSaysSoAndLeavesNoFile) {
  const std::string no_ffmpeg = "capture: --video needs ffmpeg: ffmpeg is not installed (the Debian package "
                                "ffmpeg brings it)\n";
  struct Case {
    std::string name;
    std::string script;  // the ffmpeg on PATH; empty: none; "-": a file that cannot be run
    std::string err;
  };
  const Case cases[] = {
      {"no ffmpeg", "", no_ffmpeg},
      {"an ffmpeg that cannot be run", "-", no_ffmpeg},
      {"an ffmpeg without the encoder", "#!/bin/sh\necho \"Unknown encoder 'libx264'\" >&2\nexit 1\n",
       "capture: cannot write a.mp4: ffmpeg: Unknown encoder 'libx264'\n"},
      {"an ffmpeg that stops reading", "#!/bin/sh\nexit 0\n",
       "capture: cannot write a.mp4: ffmpeg stopped reading frames\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders are emptied for each case, so neither the script nor a file of the case before
    // can affect the count of what is left.
    fs::path dir = scratch() / "ffmpeg-cases", bin = scratch() / "ffmpeg-bin";
    fs::remove_all(dir);
    fs::remove_all(bin);
    fs::create_directories(dir);
    fs::create_directories(bin);
    if (!c.script.empty()) {
      // The "-" case is a file with the right name but without the permission to execute. It must
      // be treated like no ffmpeg at all, with the same message.
      testing_support::put_file(bin / "ffmpeg", c.script == "-" ? "not a program" : c.script);
      fs::permissions(bin / "ffmpeg", c.script == "-" ? fs::perms(0644) : fs::perms(0755));
    }
    // Without an ffmpeg nothing may run, and no plasma.dat is there: had
    // plasma run, it would have said so. With one, plasma shows its frames.
    bool starts = c.err != no_ffmpeg;
    if (starts) testing_support::put_file(dir / "plasma.dat", {data_.begin(), data_.end()});
    // PATH holds only the bin folder, so an ffmpeg installed on the machine cannot be found in its
    // place. capture is named by its path and needs no search, and the scripts name /bin/sh in
    // full and use only what the shell has built in.
    auto run = testing_support::run_tool(
        "env", {"PATH=" + bin.string(), tool(), "--frames", "3", "--video", "a.mp4", "plasma"}, dir);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    // The only entry allowed is the plasma.dat put there above, so neither a.mp4 nor a working
    // file under another name may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), starts ? 1 : 0) << "a file is left";
  }
}

// The two halves have different needs: the first must be able to make device nodes, the second to
// mount a tmpfs. Where nodes cannot be made, the first is passed over and the second still runs.
TEST_F(VideoTest, AFullDeviceOrDiskIsAFailureAndLeavesNoFile) {
  if (std::string why = testing_support::devices_unavailable(scratch()); why.empty()) {
    SCOPED_TRACE("a full device");
    fs::path dir = scratch() / "device";
    fs::create_directories(dir);
    testing_support::put_file(dir / "plasma.dat", {data_.begin(), data_.end()});
    // device_at returns a preparation for the tables of cases; here it is called directly, on this
    // folder. Writing to the full device fails with "No space left on device".
    testing_support::device_at("full.mkv", 'c', 1, 7)(dir);
    auto run = testing_support::run_tool(tool(), {"--frames", "3", "--video", "full.mkv", "plasma"}, dir);
    EXPECT_EQ(run.exit_code, 1);
    // ffmpeg's own words, after an exit code of 0 that it gives here.
    EXPECT_TRUE(run.err.starts_with("capture: cannot write full.mkv: ffmpeg: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with("No space left on device\n")) << run.err;
  }
  std::string why;
  // The disk is mounted at small in the scratch folder and has 64 KiB, too little for 30 lossless
  // frames of 640x480. The mount lasts only as long as the tool, so what was left on it comes back
  // as a listing.
  auto full = testing_support::run_on_small_tmpfs(
      tool(), {"--frames", "30", "--video", "small/a.mkv", "--video-size", "640x480", "plasma"}, scratch(), "small",
      64, why);
  // This skip comes after the device checks on purpose: they have run by now, and a failure among
  // them still counts.
  if (!full) GTEST_SKIP() << why;
  EXPECT_EQ(full->result.exit_code, 1);
  EXPECT_TRUE(full->result.err.starts_with("capture: cannot write small/a.mkv: ffmpeg: ")) << full->result.err;
  EXPECT_TRUE(full->result.err.ends_with("No space left on device\n")) << full->result.err;
  // An empty listing rules out the video and also an unfinished file under another name, which
  // would keep the disk full.
  EXPECT_EQ(full->listing, std::vector<std::string>{}) << "something is left on the full disk";
}

// Whether process pid has ended (gone, or a zombie nobody has reaped yet).
bool has_ended(pid_t pid) {
  // The line looks like "1234 (ffmpeg) Z 1 ...": number, name in brackets, state letter. The name
  // may itself contain spaces or brackets, so the last ')' is searched for, and the state is two
  // characters after it. A stopped process shows T and so does not count as ended.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  auto paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// Interrupted, a video cut short would look whole: there is none. The first
// signal ends the run even with ffmpeg stalled (stopped, as one writing to a
// FIFO nobody reads would be), and no ffmpeg outlives capture, even a
// capture killed outright.
TEST_F(VideoTest, InterruptedTheVideoIsDroppedAndNoFfmpegOutlivesCapture) {
  // The two stalled kinds differ in when they stop: one never reads a frame, so capture is caught
  // while sending; the other reads to the end of its input, so capture is caught waiting for it to
  // finish.
  enum class Ffmpeg { real, stalled_at_once, stalled_at_the_end };
  struct Case {
    const char* name;
    Ffmpeg ffmpeg;
    int sig;
    const char* frames;
    std::string err_end;  // how standard error ends; SIGKILL leaves none
  };
  const std::string dropped = ", raw frames in raw, no video (interrupted)\n";
  // 99999 frames keep the recording going until the signal arrives. The case that stalls at the
  // end asks for only 3, so that they are all sent and the wait for ffmpeg has begun.
  const Case cases[] = {
      {"SIGTERM", Ffmpeg::real, SIGTERM, "99999", dropped},
      {"SIGHUP", Ffmpeg::real, SIGHUP, "99999", dropped},
      {"SIGINT, ffmpeg stalled", Ffmpeg::stalled_at_once, SIGINT, "99999", dropped},
      {"SIGTERM, ffmpeg stalled", Ffmpeg::stalled_at_once, SIGTERM, "99999", dropped},
      {"SIGHUP, ffmpeg stalled", Ffmpeg::stalled_at_once, SIGHUP, "99999", dropped},
      // Every frame sent: the wait for ffmpeg to finish gives up too.
      {"SIGTERM, ffmpeg stalled at the end", Ffmpeg::stalled_at_the_end, SIGTERM, "3",
       "capture: cannot write a.mkv: interrupted by SIGTERM\n"},
      {"SIGKILL, ffmpeg stalled", Ffmpeg::stalled_at_once, SIGKILL, "99999", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = scratch() / "interrupted", bin = scratch() / "stalled-ffmpeg";
    fs::remove_all(dir);
    fs::remove_all(bin);
    fs::create_directories(dir / "raw");
    fs::create_directories(bin);
    testing_support::put_file(dir / "plasma.dat", {data_.begin(), data_.end()});
    // The stalled ffmpeg says who it is once it has stopped reading, then stops itself.
    const fs::path pid_file = bin / "pid";
    // The number is written under another name and then renamed, so once the file exists it is
    // complete: the test waits for exactly that and then reads it. With cat in front, the script
    // gets that far only when its input is closed, after the last frame. $$ is the shell itself,
    // so the process that stops is the one whose number is written.
    testing_support::put_file(bin / "ffmpeg", std::string("#!/bin/sh\n") +
                                                  (c.ffmpeg == Ffmpeg::stalled_at_the_end ? "cat >/dev/null\n" : "") +
                                                  "echo $$ >" + pid_file.string() + ".new\nmv " + pid_file.string() +
                                                  ".new " + pid_file.string() + "\nkill -STOP $$\n");
    fs::permissions(bin / "ffmpeg", fs::perms(0755));
    std::vector<std::string> args = {"--frames", c.frames, "--raw", "raw", "--video", "a.mkv",
                                     "--video-size", "320x240", "plasma"};
    const bool stalled = c.ffmpeg != Ffmpeg::real;
    if (stalled) args.insert(args.begin(), {"PATH=" + bin.string() + ":" + std::getenv("PATH"), tool()});
    // The command becomes env PATH=... capture ..., or capture alone for the real ffmpeg. env
    // replaces itself with the program it starts, so in both forms run.pid() is capture's own
    // process, and the signal below reaches capture directly.
    args.insert(args.begin(), stalled ? "env" : tool());
    testing_support::Child run(args, dir);
    // Under way: frame 3 whole, or the stalled ffmpeg stopped (a minute at
    // the most, should the machine be very busy).
    const fs::path progress = stalled ? pid_file : dir / "raw" / "00003.dac";
    // The signal must not come before there is something to interrupt, so the test looks every 10
    // ms, up to 6000 times, and goes on as soon as the file is there.
    for (int i = 0; i < 6000 && !fs::exists(progress); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(progress));
    ASSERT_EQ(::kill(run.pid(), c.sig), 0);
    auto result = run.wait();
    // A negative code means the signal itself ended the process. capture must therefore end by the
    // signal after its clean-up, not with an ordinary exit code, so that whoever started it can
    // see it was interrupted.
    EXPECT_EQ(result.exit_code, -c.sig);
    EXPECT_TRUE(result.err.ends_with(c.err_end)) << result.err;
    // SIGKILL cannot be caught, so capture has no chance to remove its working file, and the
    // folder is not checked in that case. After the other signals only the data and the raw frames
    // may remain.
    if (c.sig != SIGKILL) {
      for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "plasma.dat" || e.path().filename() == "raw") << e.path();
    }
    if (stalled) {
      const auto pid_text = testing_support::file_bytes(pid_file);
      // The file ends in a newline, where stoi stops reading.
      const pid_t ffmpeg = std::stoi(std::string(pid_text.begin(), pid_text.end()));
      // ffmpeg may end a moment after capture does, so this waits for up to a minute as well. A
      // stopped process does not act on most signals until it is continued; SIGKILL ends it even
      // so.
      for (int i = 0; i < 6000 && !has_ended(ffmpeg); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(has_ended(ffmpeg)) << "ffmpeg outlives capture";
      // If the check failed, the stopped process would stay on the machine after the tests, so it
      // is ended here.
      if (!has_ended(ffmpeg)) ::kill(ffmpeg, SIGKILL);
    }
  }
}

// Unlike the rest, this needs neither ffmpeg nor a scratch folder: it calls the parser directly.
TEST(VideoSizeTest, IsWxHEvenWithinTheBounds) {
  struct Case {
    const char* text;
    std::optional<recording::PictureSize> size;
  };
  // Each refused size near a bound is just outside it: 320x238 and 320x2882 in height, 3842x240 in
  // width, while 319x240 is odd as well as too narrow. 1920x1080 shows that a size need not be
  // 4:3. The whole text must match, so a third number, a leading space or a sign is refused, and a
  // width too large for 32 bits is refused instead of wrapping round to a valid one.
  for (Case c : {Case{"1280x960", recording::PictureSize{1280, 960}}, {"320x240", recording::PictureSize{320, 240}},
                 {"3840x2880", recording::PictureSize{3840, 2880}}, {"1920x1080", recording::PictureSize{1920, 1080}},
                 {"319x240", {}}, {"320x238", {}}, {"3842x240", {}}, {"320x2882", {}},
                 {"1280X960", recording::PictureSize{1280, 960}},  // x or X, as picture --size takes it
                 {"1280x960x2", {}}, {" 1280x960", {}}, {"+1280x960", {}}, {"x", {}}, {"", {}},
                 {"99999999999x960", {}}})
    EXPECT_EQ(recording::parse_video_size(c.text), c.size) << c.text;
}

}  // namespace
