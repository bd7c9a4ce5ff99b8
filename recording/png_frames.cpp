#include "recording/png_frames.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <system_error>

#include "recording/image_files.h"
#include "lib/stop_signals/stop_signals_blocked.h"

namespace recording {

namespace {
// Frames waiting per worker: enough to keep every worker busy while the
// program draws the next one.
constexpr std::size_t kQueuedPerWorker = 2;
}  // namespace

PngFrames::PngFrames(std::string dir, unsigned workers, PictureSize size)
    : dir_(std::move(dir)), size_(size) {
  pc::StopSignalsBlocked blocked;
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those there are do the work (none: add() does).
  }
  capacity_ = kQueuedPerWorker * workers_.size();
}

PngFrames::~PngFrames() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PngFrames::add(const Frame& frame) {
  std::unique_lock lock(mutex_);
  if (failure_.frame) return;
  last_added_ = frame.number;
  unfinished_.insert(frame.number);
  if (workers_.empty()) {
    lock.unlock();
    write(frame);
    return;
  }
  changed_.wait(lock, [this] { return queue_.size() < capacity_; });
  queue_.push_back(frame);
  lock.unlock();
  changed_.notify_all();
}

void PngFrames::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

PngFrames::Failure PngFrames::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::int64_t PngFrames::written_through() const {
  std::lock_guard lock(mutex_);
  return unfinished_.empty() ? last_added_ : *unfinished_.begin() - 1;
}

void PngFrames::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and nothing left
    Frame frame = std::move(queue_.front());
    queue_.pop_front();
    if (failure_.frame) {  // given up: stays unfinished
      changed_.notify_all();
      continue;
    }
    ++busy_;
    lock.unlock();
    changed_.notify_all();  // room in the queue
    write(frame);
    lock.lock();
    --busy_;
    changed_.notify_all();
  }
}

std::string PngFrames::path_of(std::int64_t frame) const { return dir_ + "/" + frame_stem(frame) + ".png"; }

void PngFrames::write(const Frame& frame) {
  std::string why;
  try {
    write_picture_png(path_of(frame.number), frame.vram.data(), frame.dac.data(), size_);
  } catch (const std::bad_alloc&) {  // on a thread of its own: said with the frame's failure
    why = "not enough memory";
  } catch (const std::exception& e) {
    why = e.what();
  }
  std::lock_guard lock(mutex_);
  if (why.empty()) {
    unfinished_.erase(frame.number);
    written_ahead_.insert(frame.number);
  } else if (!failure_.frame || frame.number < failure_.frame) {
    failure_ = {frame.number, why};
  }
  if (failure_.frame) {
    remove_frames_after_failure();
    return;
  }
  // Every frame before the first unfinished one is safe from a failure.
  written_ahead_.erase(written_ahead_.begin(), unfinished_.empty() ? written_ahead_.end()
                                                                   : written_ahead_.lower_bound(*unfinished_.begin()));
}

void PngFrames::remove_frames_after_failure() {
  for (auto it = written_ahead_.upper_bound(failure_.frame); it != written_ahead_.end();) {
    ::unlink(path_of(*it).c_str());
    unfinished_.insert(*it);  // not there after all
    it = written_ahead_.erase(it);
  }
}

}  // namespace recording
