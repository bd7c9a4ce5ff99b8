#pragma once
// std::cout's buffer for a tool: descriptor 1 written directly, line by line
// on a terminal as stdio would, and the reason of the first failed write
// kept (stdio's own buffer loses it when a flush fails inside a library).
// After a failure everything further is dropped and reported as failing.

#include <cstddef>
#include <streambuf>

namespace command_line {

class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer();
  // The errno of the first failed write, 0 while all is well.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();

  char buffer_[8192];
  bool line_buffered_;
  int error_ = 0;
};

}  // namespace command_line
