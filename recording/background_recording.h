#pragma once
// A recording written on a thread of its own, so the program's frame loop
// never waits for an encoder: frames are handed over through a bounded
// queue. When the writer falls behind and the queue is full, a new frame is
// dropped and the one before it stays on screen longer in the recording,
// so the recording keeps its length and only shows fewer distinct frames.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/clock.h"
#include "recording/frame_recorder.h"

namespace recording {

// What the thread writes to: a GIF or a video writer.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  virtual void add(const Frame& frame) = 0;
  virtual void finish(pc::Dots end) = 0;
};

template <typename Writer>
class FrameWriterOf : public FrameWriter {
 public:
  template <typename... Args>
  explicit FrameWriterOf(Args&&... args) : writer_(std::forward<Args>(args)...) {}
  void add(const Frame& frame) override { writer_.add(frame); }
  void finish(pc::Dots end) override { writer_.finish(end); }

 private:
  Writer writer_;
};

class BackgroundRecording {
 public:
  // Opens the writer (on the thread: opening may take a moment); throws on failure.
  using Open = std::function<std::unique_ptr<FrameWriter>()>;
  struct Outcome {
    std::string error;          // empty when the file is whole
    std::int64_t frames = 0;    // frames handed to the writer
    std::int64_t dropped = 0;   // frames dropped because the queue was full
    pc::Dots first_shown = 0;   // when the first frame went on screen
    pc::Dots end = 0;           // when the recording ended
  };
  // Called on the thread once the writer is finished or has failed.
  using Done = std::function<void(const Outcome&)>;

  BackgroundRecording(Open open, Done done, std::size_t capacity);
  // Ends the recording at the last frame's time if close() was not called,
  // and waits for the thread.
  ~BackgroundRecording();
  BackgroundRecording(const BackgroundRecording&) = delete;
  BackgroundRecording& operator=(const BackgroundRecording&) = delete;

  // From the program's thread; never waits. False when the frame was
  // dropped (the queue is full) or the writer has failed.
  bool push(const Frame& frame);
  // No more frames: the recording ended at time end. Returns at once.
  void close(pc::Dots end);
  bool failed() const { return failed_; }
  // Whether the thread is done (the outcome has been reported).
  bool done() const { return done_; }

 private:
  void run(Open open, Done done);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Frame> slots_;  // a ring of capacity frames
  std::size_t first_ = 0, count_ = 0;
  bool closed_ = false;
  pc::Dots end_ = 0;
  pc::Dots first_shown_ = 0, last_shown_ = 0;
  std::int64_t pushed_ = 0, dropped_ = 0;
  std::atomic<bool> failed_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace recording
