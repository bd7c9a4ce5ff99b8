#pragma once
// Frames' LZW data (gif_lzw_blocks) worked out on worker threads, one per
// core, and handed back in the order the frames came: the GIF writer
// decides which frames there are and writes them in order, while their
// compression, nearly all of the work, runs side by side.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace recording {

class GifEncoders {
 public:
  // workers 0 (or none to be had): each frame is compressed in take().
  explicit GifEncoders(unsigned workers);
  ~GifEncoders();  // waits for the frames being compressed, drops the rest
  GifEncoders(const GifEncoders&) = delete;
  GifEncoders& operator=(const GifEncoders&) = delete;

  // Frames a caller keeps in hand to keep every worker busy.
  std::size_t capacity() const { return capacity_; }
  // Starts on count pixels, which stay untouched until take() hands their
  // data back.
  void add(const std::uint8_t* pixels, std::size_t count);
  // The oldest frame's data, waiting for it; rethrows what compressing it
  // threw (not enough memory).
  std::vector<std::uint8_t> take();
  // Whether the oldest frame not taken yet is done.
  bool oldest_done() const;

 private:
  struct Job {
    const std::uint8_t* pixels = nullptr;
    std::size_t count = 0;
    bool done = false;
    std::vector<std::uint8_t> blocks;
    std::exception_ptr error;
  };
  static void compress(Job& job);
  void work();

  mutable std::mutex mutex_;
  std::condition_variable work_waiting_;  // for the workers
  std::condition_variable job_done_;      // for take()
  std::deque<std::shared_ptr<Job>> jobs_;     // in order, until taken
  std::deque<std::shared_ptr<Job>> waiting_;  // not started yet
  bool closing_ = false;
  std::size_t capacity_ = 1;
  std::vector<std::thread> workers_;
};

}  // namespace recording
