#pragma once
// What the run time keeps for a program's files: the pending I/O result
// (the error code of the first file operation that failed since it was last
// read; it stays set until read, and reading it clears it), how many block
// reads the program has asked of its open files, which a test uses to see
// what a loader costs, and the files a host holds in memory for the program
// (a launcher's built-in pictures), which open by name before the disk's.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// DOS error codes, 0 for none.
inline constexpr int kIoFileNotFound = 2;
inline constexpr int kIoPathNotFound = 3;
inline constexpr int kIoAccessDenied = 5;
inline constexpr int kIoReadFault = 100;
inline constexpr int kIoFileNotOpen = 103;
inline constexpr int kIoSeekError = 131;  // a position before the start

using FileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A file in memory and the exact name a program opens it by.
struct HeldFile {
  std::string name;
  FileBytes bytes;
};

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

  // From now on, opening file.name reads file.bytes (shared, never copied),
  // whatever the disk holds under that name.
  void hold(const HeldFile& file) { held_[file.name] = file.bytes; }
  // The bytes held under exactly that name; null when none are.
  FileBytes held(const std::string& name) const {
    auto found = held_.find(name);
    return found == held_.end() ? nullptr : found->second;
  }

 private:
  int result_ = 0;
  std::int64_t block_reads_ = 0;
  std::map<std::string, FileBytes> held_;
};

}  // namespace pc
