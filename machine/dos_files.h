#pragma once
// What the run time keeps for a program's files: the pending I/O result
// (the error code of the first file operation that failed since it was last
// read; it stays set until read, and reading it clears it), and how many
// block reads the program has asked of its open files, which a test uses to
// see what a loader costs.

#include <cstdint>

namespace pc {

// DOS error codes, 0 for none.
inline constexpr int kIoFileNotFound = 2;
inline constexpr int kIoPathNotFound = 3;
inline constexpr int kIoAccessDenied = 5;
inline constexpr int kIoReadFault = 100;
inline constexpr int kIoFileNotOpen = 103;
inline constexpr int kIoSeekError = 131;  // a position before the start

class DosFiles {
 public:
  // The first failure stays until it is read.
  void set_result(int code) {
    if (result_ == 0) result_ = code;
  }
  int take_result() {
    int code = result_;
    result_ = 0;
    return code;
  }

  void note_block_read() { ++block_reads_; }
  std::int64_t block_reads() const { return block_reads_; }

 private:
  int result_ = 0;
  std::int64_t block_reads_ = 0;
};

}  // namespace pc
