#pragma once
// The run time's pending I/O result: the error code of the first file
// operation that failed since it was last read. It stays set until read,
// and reading it clears it. DOS error codes, 0 for none.

namespace pc {

inline constexpr int kIoFileNotFound = 2;
inline constexpr int kIoPathNotFound = 3;
inline constexpr int kIoAccessDenied = 5;
inline constexpr int kIoReadFault = 100;
inline constexpr int kIoFileNotOpen = 103;
inline constexpr int kIoSeekError = 131;  // a position before the start

class IoResult {
 public:
  // The first failure stays until it is read.
  void set(int code) {
    if (code_ == 0) code_ = code;
  }
  int take() {
    int code = code_;
    code_ = 0;
    return code;
  }

 private:
  int code_ = 0;
};

}  // namespace pc
