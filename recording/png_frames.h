#pragma once
// Recorded frames as DIR/NNNNN.png, encoded on worker threads (one per
// core) while the program goes on: a bounded queue of frames between the
// recorder and the workers, so a slow disk holds the program back instead
// of piling frames up. Each file is written by write_png, through
// output_file, as a single-threaded run would write it.
//
// The first failure stops it: frames not yet begun are not written, and
// failure() names the earliest frame that failed, with its one line. What
// stays is exactly the frames before that one: a later frame written
// meanwhile on another worker is removed again, so the frames never have
// holes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recording/frame_recorder.h"
#include "recording/scaled_pictures.h"

namespace recording {

class PngFrames {
 public:
  // workers 0: every frame is written at once, in add(). Each picture at
  // size: the exact frame (indexed, the DAC as its palette) or scaled (RGB).
  explicit PngFrames(std::string dir, unsigned workers = std::thread::hardware_concurrency(),
                     PictureSize size = kExactFrame);
  ~PngFrames();  // finishes the frames in hand
  PngFrames(const PngFrames&) = delete;
  PngFrames& operator=(const PngFrames&) = delete;

  // Hands over a frame (a copy of it), in increasing frame numbers; waits
  // while the queue is full. Nothing more is written after a failure.
  void add(const Frame& frame);
  // Returns once every frame handed over is written or given up.
  void finish();
  // The earliest frame that failed (0: none so far) and its one line.
  struct Failure {
    std::int64_t frame = 0;
    std::string line;
  };
  Failure failure() const;
  // The highest k such that frames 1..k handed over are all written.
  std::int64_t written_through() const;

 private:
  void work();
  void write(const Frame& frame);
  std::string path_of(std::int64_t frame) const;
  // Removes the frames written after the earliest failure; under mutex_.
  void remove_frames_after_failure();

  const std::string dir_;
  const PictureSize size_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  std::size_t capacity_ = 0;
  int busy_ = 0;                       // frames being written right now
  std::set<std::int64_t> unfinished_;  // handed over, not written (yet)
  // Written, but with an unfinished frame before them: a failure there
  // would make them frames after the failure.
  std::set<std::int64_t> written_ahead_;
  std::int64_t last_added_ = 0;
  Failure failure_;  // the earliest
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace recording
