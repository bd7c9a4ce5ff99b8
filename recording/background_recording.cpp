/*
 * Passes frames from the program's thread to a writer thread through a ring of slots guarded by
 * one mutex. push fills the slot behind the newest frame; run writes from the oldest and uncounts
 * it afterwards. close, or the destructor in its place, sets the end time, which run gives the
 * writer once the ring is empty.
 */
#include "recording/background_recording.h"

#include <algorithm>

namespace recording {

// thread_ is the last member declared, so the mutex, ring and flags exist before run uses them.
// Capacity 0 becomes 1, as the index arithmetic divides by the ring's size.
BackgroundRecording::BackgroundRecording(Open open, Done done, std::size_t capacity)
    : slots_(std::max<std::size_t>(capacity, 1)),
      thread_([this, open = std::move(open), done = std::move(done)]() mutable { run(std::move(open), std::move(done)); }) {}

BackgroundRecording::~BackgroundRecording() {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      closed_ = true;
      end_ = last_shown_ + pc::kDotsPerRefresh;
    }
  }
  ready_.notify_one();
  thread_.join();
}

bool BackgroundRecording::push(const Frame& frame) {
  if (failed_) return false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (pushed_ + dropped_ == 0) first_shown_ = frame.shown_at;
    last_shown_ = frame.shown_at;
    if (count_ == slots_.size()) {
      ++dropped_;
      return false;
    }
    // With 4 slots, first_ 3 and count_ 2, the frame goes into slot 1.
    slots_[(first_ + count_) % slots_.size()] = frame;
    ++count_;
    ++pushed_;
  }
  ready_.notify_one();
  return true;
}

void BackgroundRecording::close(pc::Dots end) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    end_ = end;
  }
  ready_.notify_one();
}

void BackgroundRecording::run(Open open, Done done) {
  Outcome outcome;
  try {
    std::unique_ptr<FrameWriter> writer = open();
    for (;;) {
      const Frame* next = nullptr;
      pc::Dots end = 0;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return count_ > 0 || closed_; });
        // Queued frames come before closed_, so those pushed before close are still written.
        if (count_ > 0)
          next = &slots_[first_];
        else
          end = end_;
      }
      if (!next) {
        writer->finish(end);
        break;
      }
      // The slot stays counted while it is written from, so push leaves it
      // alone: the frame loop never waits for a copy.
      writer->add(*next);
      std::lock_guard lock(mutex_);
      first_ = (first_ + 1) % slots_.size();
      --count_;
    }
  } catch (const std::exception& e) {
    outcome.error = e.what();
    failed_ = true;
  }
  {
    std::lock_guard lock(mutex_);
    outcome.frames = pushed_;
    outcome.dropped = dropped_;
    outcome.first_shown = first_shown_;
    outcome.end = end_;
  }
  done(outcome);
  done_ = true;
}

}  // namespace recording
