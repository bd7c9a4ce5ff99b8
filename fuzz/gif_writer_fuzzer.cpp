// capture's GIF writer on any sequence of frames, read back with giflib.
// The input is a little program of frames: each op byte says how long after
// the last frame the next one comes and how it differs (not at all, some
// bytes of video memory, a DAC entry, a whole row). Beyond writing a file
// giflib reads: every frame in the file is one of the frames given, in their
// order, with their pixels and colours; no two in a row are the same; every
// delay is at least 2 centiseconds, and together they last the recording's
// length; and the file is the same whether giflib compresses the frames or
// the writer's workers do. A byte after the recording's end, when there is
// one, picks a rate of 1..50 GIF frames a second (0, or none: every
// refresh); the delays then add up to the instants' time, floor(100 K / N)
// cs for the K instants k/N s within the refreshes shown.
#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "machine/clock.h"
#include "recording/image_files.h"

namespace {

constexpr int kMostFrames = 40;
constexpr pc::Dots kQuarterCs = pc::kDotClockHz / 400;

const std::string& gif_path() {
  static const std::string path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "fuzz-gif-XXXXXX").string();
    if (!::mkdtemp(folder.data())) fuzz::fail("cannot make a folder for the GIF");
    return folder + "/out.gif";
  }();
  return path;
}

class Program {
 public:
  Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The frames the program describes; the time the recording ends.
std::vector<recording::Frame> frames_of(Program& program, pc::Dots& end) {
  std::vector<recording::Frame> frames;
  recording::Frame frame;
  pc::Dots t = 0;
  while (program.more() && static_cast<int>(frames.size()) < kMostFrames) {
    const std::uint8_t op = program.next();
    t += (op & 0x3F) * kQuarterCs + (op & 1);  // an odd dot now and then: rounding
    switch (op >> 6) {
      case 0:
        break;
      case 1:
        for (int n = program.next() & 15; n > 0; --n) {
          const std::size_t offset = (program.next() | program.next() << 8) % frame.vram.size();
          frame.vram[offset] = program.next();
        }
        break;
      case 2: {
        const std::size_t entry = program.next();
        for (int c = 0; c < 3; ++c) frame.dac[3 * entry + c] = program.next() & 63;
        break;
      }
      default: {
        const std::size_t row = program.next() % pc::kScreenHeight;
        std::fill_n(frame.vram.begin() + row * pc::kScreenWidth, pc::kScreenWidth, program.next());
      }
    }
    frame.number = static_cast<std::int64_t>(frames.size()) + 1;
    frame.shown_at = t;
    frames.push_back(frame);
  }
  end = t + (program.next() & 0x3F) * kQuarterCs;
  return frames;
}

// How long a GIF at rate lasts, in centiseconds: the instants k/N s within
// the refreshes from the first frame's to the one the recording ends in
// (the last frame's refresh at least).
long length_at_rate(const std::vector<recording::Frame>& frames, pc::Dots end, recording::VideoRate rate) {
  const std::int64_t first = frames.front().shown_at / pc::kDotsPerRefresh;
  const std::int64_t last = frames.back().shown_at / pc::kDotsPerRefresh;
  const std::int64_t to = std::max((end + pc::kDotsPerRefresh - 1) / pc::kDotsPerRefresh, last + 1) - first;
  return static_cast<long>(recording::video_frames_within(to, rate) * 100 / rate.per_second);
}

long centiseconds(pc::Dots t) { return static_cast<long>((t * 100 + pc::kDotClockHz / 2) / pc::kDotClockHz); }

bool same_colours(const ColorMapObject& a, const ColorMapObject& b) {
  return a.ColorCount == b.ColorCount &&
         std::memcmp(a.Colors, b.Colors, sizeof(GifColorType) * static_cast<std::size_t>(a.ColorCount)) == 0;
}

bool shows(const SavedImage& image, const ColorMapObject& colours, const recording::Frame& frame) {
  if (!std::equal(frame.vram.begin(), frame.vram.end(), image.RasterBits)) return false;
  const auto rgb = recording::rgb8_from_dac(frame.dac.data());
  for (int k = 0; k < 256; ++k) {
    const GifColorType& c = colours.Colors[k];
    if (c.Red != rgb[3 * k] || c.Green != rgb[3 * k + 1] || c.Blue != rgb[3 * k + 2]) return false;
  }
  return true;
}

// at_rate: a frame replaced within its own refresh never shows, the first
// one given too.
void check_file(const std::vector<recording::Frame>& given, long length_cs, bool at_rate = false) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(gif_path().c_str(), &error);
  fuzz::require(gif != nullptr, "giflib cannot open the GIF");
  fuzz::require(DGifSlurp(gif) == GIF_OK, [&] { return std::string("giflib cannot read the GIF: ") + GifErrorString(gif->Error); });
  fuzz::require(gif->SWidth == pc::kScreenWidth && gif->SHeight == pc::kScreenHeight && gif->ImageCount >= 1,
                "not a 320x200 GIF with frames");
  const SavedImage& first = gif->SavedImages[0];
  fuzz::require(std::any_of(first.ExtensionBlocks, first.ExtensionBlocks + first.ExtensionBlockCount,
                            [](const ExtensionBlock& b) {
                              return b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                                     std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0;
                            }),
                "no loop extension before the first frame");
  std::size_t next = 0;  // the first given frame the next GIF frame may be
  long total_cs = 0;
  const SavedImage* previous = nullptr;
  const ColorMapObject* previous_colours = nullptr;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    fuzz::require(d.Left == 0 && d.Top == 0 && d.Width == pc::kScreenWidth && d.Height == pc::kScreenHeight && !d.Interlace,
                  "a frame that is not the whole screen");
    const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
    fuzz::require(colours && colours->ColorCount == 256, "a frame without 256 colours");
    if (i == 0 && !at_rate)
      fuzz::require(shows(image, *colours, given[0]), "the first frame is not the first frame given");
    else
      while (next < given.size() && !shows(image, *colours, given[next])) ++next;
    fuzz::require(next < given.size(), [&] { return "frame " + std::to_string(i + 1) + " is none of the frames given, in order"; });
    ++next;
    if (previous)
      fuzz::require(!std::equal(image.RasterBits, image.RasterBits + pc::kScreenBytes, previous->RasterBits) ||
                        !same_colours(*colours, *previous_colours),
                    "two frames in a row alike");
    previous = &image;
    previous_colours = colours;
    GraphicsControlBlock control{};
    fuzz::require(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK, "a frame without its delay");
    fuzz::require(control.DelayTime >= 2, "a delay of less than 2 centiseconds");
    total_cs += control.DelayTime;
  }
  fuzz::require(total_cs == length_cs, [&] {
    return "the delays add up to " + std::to_string(total_cs) + " cs, the recording lasts " + std::to_string(length_cs);
  });
  DGifCloseFile(gif, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Program program(data, size);
  pc::Dots end = 0;
  std::vector<recording::Frame> frames = frames_of(program, end);
  const recording::VideoRate rate{program.next() % (recording::kHighestGifRate + 1)};
  // Compressed on workers and by giflib itself: the same file.
  std::string files[2];
  for (unsigned workers : {0u, 3u}) {
    {
      recording::GifWriter writer(gif_path(), workers, recording::kExactFrame, rate);
      for (const recording::Frame& frame : frames) writer.add(frame);
      writer.finish(end);
    }
    std::ifstream in(gif_path(), std::ios::binary);
    files[workers ? 1 : 0].assign(std::istreambuf_iterator<char>(in), {});
  }
  fuzz::require(files[0] == files[1], "the frames compressed on workers differ from giflib's own");
  // An empty recording is one black frame, for the least delay; any other
  // lasts from its first frame to its end, and each frame at least 2 cs.
  if (frames.empty()) {
    frames.emplace_back();
    check_file(frames, 2);
  } else if (rate.per_second != 0) {
    check_file(frames, length_at_rate(frames, end, rate), true);
  } else {
    check_file(frames, std::max(centiseconds(end - frames[0].shown_at), 2L));
  }
  return 0;
}
