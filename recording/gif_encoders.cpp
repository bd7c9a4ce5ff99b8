/*
 * Compresses pixel buffers into GIF LZW blocks on worker threads and hands the results back in the
 * order they were added. Each job is shared by two queues under one mutex: jobs_ keeps the order
 * for take(), while waiting_ feeds the workers. Without workers, take() compresses the job itself.
 */
#include "recording/gif_encoders.h"

#include <algorithm>
#include <system_error>

#include "recording/gif_lzw.h"
#include "lib/stop_signals/stop_signals_blocked.h"

namespace recording {

namespace {
// Frames in hand per worker: one being compressed, one waiting its turn.
constexpr std::size_t kInHandPerWorker = 2;
}  // namespace

GifEncoders::GifEncoders(unsigned workers) {
  pc::StopSignalsBlocked blocked;
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those there are do the work (none: take() does).
  }
  // Three workers give 6; with none, max makes it 1 instead of 0.
  capacity_ = std::max<std::size_t>(1, kInHandPerWorker * workers_.size());
}

GifEncoders::~GifEncoders() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    // Jobs not yet started are dropped, but one being compressed is finished before join()
    // returns.
    waiting_.clear();
  }
  work_waiting_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void GifEncoders::compress(Job& job) {
  try {
    job.blocks = gif_lzw_blocks(job.pixels, job.count);
  } catch (...) {
    job.error = std::current_exception();
  }
}

// Only the pointer is kept, so the pixels must stay valid and unchanged until the job is
// compressed.
void GifEncoders::add(const std::uint8_t* pixels, std::size_t count) {
  auto job = std::make_shared<Job>();
  job->pixels = pixels;
  job->count = count;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
    if (!workers_.empty()) waiting_.push_back(std::move(job));
  }
  work_waiting_.notify_one();
}

std::vector<std::uint8_t> GifEncoders::take() {
  std::unique_lock lock(mutex_);
  // Needs an added job not yet taken.
  std::shared_ptr<Job> job = jobs_.front();
  jobs_.pop_front();
  if (workers_.empty()) {
    lock.unlock();
    compress(*job);
  } else {
    job_done_.wait(lock, [&] { return job->done; });
  }
  if (job->error) std::rethrow_exception(job->error);
  return std::move(job->blocks);
}

bool GifEncoders::oldest_done() const {
  std::lock_guard lock(mutex_);
  return !jobs_.empty() && jobs_.front()->done;
}

void GifEncoders::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_waiting_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // closing
    std::shared_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    compress(*job);
    lock.lock();
    // Set under the mutex once blocks or error is in place, so take() finds a complete result.
    job->done = true;
    job_done_.notify_one();  // only take() waits for it
  }
}

}  // namespace recording
