#pragma once
// Writing recorded frames: raw video memory and DAC, PNG (libpng) and an
// animated GIF (giflib). Every file goes through output_file: whole under
// its name or not at all (a pipe or a device is written as it is), and a
// frame's two raw files stand or fall together. Failures throw
// std::runtime_error with a message naming the file.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "machine/clock.h"
#include "recording/frame_rates.h"
#include "recording/frame_recorder.h"
#include "recording/scaled_pictures.h"

namespace recording {

template <typename Result>
class OrderedWorkers;

// The DAC's 6-bit values as 8-bit ones, v * 255 / 63 rounded.
std::array<std::uint8_t, pc::kDacBytes> rgb8_from_dac(const std::uint8_t* dac);

// "00042" for frame 42, and so on.
std::string frame_stem(std::int64_t number);

// dir/NNNNN.vram (64000 bytes) and dir/NNNNN.dac (768 bytes, 6-bit values).
void write_raw_frame(const std::string& dir, const Frame& frame);
// A 320x200 indexed PNG of video memory with the DAC as its palette.
void write_png(const std::string& path, const std::uint8_t* vram, const std::uint8_t* dac);
// Any picture as a PNG: rgb holds width * height * 3 bytes, top row first.
void write_rgb_png(const std::string& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb);

// What a GIF of size at rate costs a second, roughly, in megabytes: fitted
// to the larger of the seven effects' GIFs at 640x480 to 2560x1920 (a
// repeated pixel costs less than a new one, so bytes grow slower than
// pixels). At the VGA's rate a GIF shows about 40 frames a second.
double expected_gif_megabytes_a_second(PictureSize size, VideoRate rate);

// One looping animated GIF. At N frames a second (rate, 1..50), GIF frame k
// is the screen at k/N s from the first frame's refresh, as a video's frame
// k is (frame_rates.h), and starts at floor(100 k / N) centiseconds: each
// delay is 100/N cs rounded one way or the other, and together they keep
// the recording's real time. At the VGA's rate (rate 0) each refresh is a
// frame, but delays are at least 2 centiseconds (browsers slow smaller ones
// down) and add up to the recording's real time: a frame that would show
// for less is dropped, and the frame before it stays on. A frame equal to
// the one on screen (video memory and DAC) is no new GIF frame either: the
// one on screen stays on, its delay growing by the repeat's.
// A local colour table goes with every frame whose DAC differs from the
// first frame's, which is the global one.
// Frames are compressed on `workers` threads (ordered_workers.h) and written
// in order; with workers 0 giflib compresses each one as it is written, on
// the caller's thread. The file is the same byte for byte.
class GifWriter {
 public:
  // Opens the output file. Its frames are size: the exact frame, or the
  // picture scaled 4:3 by repeating pixels (with no bars: size 4:3, or
  // filled).
  explicit GifWriter(const std::string& path, unsigned workers = std::thread::hardware_concurrency(),
                     PictureSize size = kExactFrame, VideoRate rate = {});
  ~GifWriter();                                 // discards it unless finished
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void add(const Frame& frame);
  // The recording ended at time end (the last frame went off screen then).
  void finish(pc::Dots end);
  // How many frames the file holds; whether any frame was added.
  int frames_written() const { return written_; }
  bool empty() const { return !started_; }

 private:
  struct Held {
    Frame frame;
    long start_cs = 0;  // from the first frame's start
    int delay_cs = 0;
    std::vector<std::uint8_t> scaled;  // its picture when not the exact frame, once put
  };
  // The picture's palette indices, size_.width * size_.height of them.
  const std::uint8_t* picture(const Held& held) const;
  long centiseconds(pc::Dots t) const;
  // At a rate: the frame on screen for the refreshes [from, to) from the
  // first, and the GIF frames whose instants fall in them.
  void show_refreshes(std::int64_t from, std::int64_t to);
  // frame starts at start_cs: the one on screen ends there.
  void show(const Frame& frame, long start_cs);
  void emit(const Held& held);
  void put(const Held& held);
  // The oldest frame handed to the encoders, once its data is back.
  void write_oldest();
  // A frame into the file: its data compressed already, or (null) by giflib.
  void write_frame(const Held& held, const std::vector<std::uint8_t>* lzw_blocks);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Held> showing_;  // the frame on screen, its end still open
  std::unique_ptr<Held> ready_;    // complete, written once the next one is
  PictureSize size_;
  VideoRate rate_;
  std::unique_ptr<Frame> pending_;  // at a rate: on screen, how long still open
  std::int64_t pending_refresh_ = 0, first_refresh_ = 0;
  pc::Dots first_ = 0;
  bool started_ = false;
  int written_ = 0;
  // Frames being compressed, in order; the encoders, which read their
  // pixels, go first.
  std::deque<Held> compressing_;
  std::unique_ptr<OrderedWorkers<std::vector<std::uint8_t>>> encoders_;
};

}  // namespace recording
