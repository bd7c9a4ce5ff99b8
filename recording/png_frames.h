#pragma once
// Recorded frames as DIR/NNNNN.png, encoded on worker threads (one per
// core, ordered_workers.h) while the program goes on: a bounded number of
// frames in hand between the recorder and the workers, so a slow disk holds
// the program back instead of piling frames up. Each file is written by write_png, through
// output_file, as a single-threaded run would write it.
//
// The first failure stops it: frames not yet begun are not written, and
// failure() names the earliest frame that failed, with its one line. What
// stays is exactly the frames before that one: a later frame written
// meanwhile on another worker is removed again, so the frames never have
// holes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "recording/frame_recorder.h"
#include "recording/ordered_workers.h"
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
  // The earliest frame that failed (0: none so far) and its one line, as
  // known at the last add() or finish(): each frame's outcome is taken in
  // order, once every frame before it is done.
  struct Failure {
    std::int64_t frame = 0;
    std::string line;
  };
  Failure failure() const;
  // The highest k such that frames 1..k handed over are all written (as
  // known then too; exact after finish()).
  std::int64_t written_through() const;

 private:
  // What became of one frame handed to a worker.
  struct Outcome {
    enum class Kind { written, failed, skipped } kind = Kind::skipped;
    std::int64_t frame = 0;
    std::string why;  // when it failed
  };
  Outcome write(const Frame& frame);
  std::string path_of(std::int64_t frame) const;
  // Takes the oldest outcome (waiting for it) into the record.
  void take_oldest();
  // Takes the outcomes already there, in order; after a failure, all of
  // them, removing the frames written after it.
  void collect();

  const std::string dir_;
  const PictureSize size_;
  std::atomic<bool> given_up_ = false;  // after a failure: frames not begun stay unwritten
  std::int64_t written_through_ = 0;
  Failure failure_;  // the earliest
  // Last: the workers, which write through this object, go first.
  std::unique_ptr<OrderedWorkers<Outcome>> workers_;
};

}  // namespace recording
