#include "recording/png_frames.h"

#include <unistd.h>

#include <exception>
#include <new>

#include "recording/image_files.h"

namespace recording {

namespace {
// Frames in hand per worker: one being written, two waiting, enough to keep
// every worker busy while the program draws the next one.
constexpr std::size_t kInHandPerWorker = 3;
}  // namespace

PngFrames::PngFrames(std::string dir, unsigned workers, PictureSize size)
    : dir_(std::move(dir)), size_(size), workers_(std::make_unique<OrderedWorkers<Outcome>>(workers, kInHandPerWorker)) {}

PngFrames::~PngFrames() { finish(); }

void PngFrames::add(const Frame& frame) {
  collect();
  if (failure_.frame) return;
  while (workers_->in_hand() >= workers_->capacity()) take_oldest();
  if (failure_.frame) return collect();
  workers_->add([this, frame] { return write(frame); });
  collect();
}

void PngFrames::finish() {
  while (workers_->in_hand() > 0) take_oldest();
  collect();
}

PngFrames::Failure PngFrames::failure() const { return failure_; }

std::int64_t PngFrames::written_through() const { return written_through_; }

void PngFrames::take_oldest() {
  const Outcome outcome = workers_->take();
  if (outcome.kind == Outcome::Kind::written) {
    if (failure_.frame)
      ::unlink(path_of(outcome.frame).c_str());  // after the failure: the frames have no holes
    else
      written_through_ = outcome.frame;
  } else if (outcome.kind == Outcome::Kind::failed && !failure_.frame) {
    failure_ = {outcome.frame, outcome.why};
    given_up_ = true;
  }
}

void PngFrames::collect() {
  while (workers_->in_hand() > 0 && (failure_.frame || workers_->oldest_done())) take_oldest();
}

std::string PngFrames::path_of(std::int64_t frame) const { return dir_ + "/" + frame_stem(frame) + ".png"; }

PngFrames::Outcome PngFrames::write(const Frame& frame) {
  if (given_up_) return {Outcome::Kind::skipped, frame.number, {}};
  try {
    write_picture_png(path_of(frame.number), frame.vram.data(), frame.dac.data(), size_);
    return {Outcome::Kind::written, frame.number, {}};
  } catch (const std::bad_alloc&) {  // on a thread of its own: said with the frame's failure
    return {Outcome::Kind::failed, frame.number, "not enough memory"};
  } catch (const std::exception& e) {
    return {Outcome::Kind::failed, frame.number, e.what()};
  }
}

}  // namespace recording
