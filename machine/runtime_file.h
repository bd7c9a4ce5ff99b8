#pragma once
// The language run time's untyped byte files: a name bound to a file
// variable, opened read-only with a record size of one byte, block reads
// that report how many bytes came, seek, size and close. Failures are not
// raised: they set the pending I/O result the file reports to. A name the
// machine holds in memory (DosFiles::hold) opens those bytes instead of the
// disk's file.

#include <cstdint>
#include <string>

#include "machine/dos_files.h"

namespace pc {

// Names are length-prefixed strings of at most 255 characters.
inline constexpr std::size_t kMaxFileName = 255;

class RuntimeFile {
 public:
  explicit RuntimeFile(DosFiles& files) : files_(files) {}
  ~RuntimeFile();
  RuntimeFile(const RuntimeFile&) = delete;
  RuntimeFile& operator=(const RuntimeFile&) = delete;

  void assign(const std::string& name) { name_ = name; }
  // Opens the bound name read-only: the bytes held under it, else the
  // disk's file. Only regular files open; a directory, FIFO or device fails
  // like a missing file, so nothing can hang on one.
  void open();
  // Reads up to count bytes to dest; returns how many arrived. A short read
  // at the end of the file is not an error.
  std::uint32_t block_read(std::uint8_t* dest, std::uint32_t count);
  void seek(std::int64_t position);
  std::int64_t size();
  void close();
  bool is_open() const { return fd_ >= 0 || held_; }
  // Where this file's failures go, and its reads are counted.
  DosFiles& files() { return files_; }

 private:
  DosFiles& files_;
  std::string name_;
  int fd_ = -1;
  FileBytes held_;             // open on bytes in memory when set
  std::int64_t position_ = 0;  // where the next read of held_ begins
};

}  // namespace pc
