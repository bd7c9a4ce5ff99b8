#pragma once
// Jobs run on worker threads, side by side, their results handed back in
// the order the jobs came: the GIF writer's frame compression and the PNG
// frames' files. The caller keeps a bounded number in hand (capacity()),
// so a slow job holds the caller back instead of piling work up.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "lib/stop_signals/stop_signals_blocked.h"

namespace recording {

template <typename Result>
class OrderedWorkers {
 public:
  // Up to workers threads (none to be had, or 0: each job runs in add()),
  // each kept busy by in_hand_per_worker jobs in hand.
  OrderedWorkers(unsigned workers, std::size_t in_hand_per_worker) {
    stop_signals::StopSignalsBlocked blocked;  // the stop signals stay the main thread's
    try {
      for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // No more threads to be had: those there are do the work.
    }
    capacity_ = std::max<std::size_t>(1, in_hand_per_worker * threads_.size());
  }
  ~OrderedWorkers() {  // waits for the jobs running, drops those not begun
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      waiting_.clear();
    }
    work_waiting_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // Jobs a caller keeps in hand to keep every worker busy (at least 1).
  std::size_t capacity() const { return capacity_; }
  // Jobs added and not taken yet.
  std::size_t in_hand() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }
  void add(std::function<Result()> run) {
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    if (threads_.empty()) {
      perform(*job);
      job->done = true;
    }
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(job);
      if (!job->done) waiting_.push_back(std::move(job));
    }
    work_waiting_.notify_one();
  }
  // Whether the oldest job not taken yet is done.
  bool oldest_done() const {
    std::lock_guard lock(mutex_);
    return !jobs_.empty() && jobs_.front()->done;
  }
  // The oldest job's result, waiting for it; rethrows what it threw.
  Result take() {
    std::unique_lock lock(mutex_);
    std::shared_ptr<Job> job = jobs_.front();
    jobs_.pop_front();
    job_done_.wait(lock, [&] { return job->done; });
    if (job->error) std::rethrow_exception(job->error);
    return std::move(*job->result);
  }

 private:
  struct Job {
    std::function<Result()> run;
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };
  static void perform(Job& job) {
    try {
      job.result = job.run();
    } catch (...) {
      job.error = std::current_exception();
    }
  }
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_waiting_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // closing
      std::shared_ptr<Job> job = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      perform(*job);
      lock.lock();
      job->done = true;
      job_done_.notify_all();  // only take() waits for it
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable work_waiting_;      // for the workers
  std::condition_variable job_done_;          // for take()
  std::deque<std::shared_ptr<Job>> jobs_;     // in order, until taken
  std::deque<std::shared_ptr<Job>> waiting_;  // not begun yet
  bool closing_ = false;
  std::size_t capacity_ = 1;
  std::vector<std::thread> threads_;
};

}  // namespace recording
