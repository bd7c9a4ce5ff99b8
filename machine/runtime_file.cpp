/*
 * Reads a file through one of two sources: bytes held in memory, or a descriptor on the host's
 * disk. open() picks the source and leaves at most one of held_ and fd_ set; the other methods
 * branch on which it is. The memory source keeps its offset in position_, the disk source in the
 * descriptor itself. Failures return normally and reach files_ as DOS error codes.
 */
#include "machine/runtime_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {
int dos_error_from_errno(int err) {
  switch (err) {
    case ENOENT:
      return kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kIoPathNotFound;
    default:
      return kIoAccessDenied;
  }
}
}  // namespace

RuntimeFile::~RuntimeFile() {
  if (fd_ >= 0) ::close(fd_);
}

void RuntimeFile::open() {
  // The earlier source goes first, so an open that fails leaves the file closed.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  held_.reset();
  // An embedded NUL would cut the name short at c_str() and open another file.
  if (name_.empty() || name_.size() > kMaxFileName || name_.find('\0') != std::string::npos) {
    files_.set_result(kIoFileNotFound);
    return;
  }
  if (FileBytes held = files_.held(name_)) {
    held_ = std::move(held);
    position_ = 0;
    return;
  }
  // O_NONBLOCK keeps the open itself from waiting on a FIFO with no writer.
  int fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    files_.set_result(dos_error_from_errno(errno));
    return;
  }
  struct stat st {};
  // A directory does open read-only, so it is caught here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    files_.set_result(S_ISDIR(st.st_mode) ? kIoAccessDenied : kIoFileNotFound);
    return;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
}

std::uint32_t RuntimeFile::block_read(std::uint8_t* dest, std::uint32_t count) {
  if (!is_open()) {
    files_.set_result(kIoFileNotOpen);
    return 0;
  }
  files_.note_block_read();
  if (held_) {
    const std::int64_t size = static_cast<std::int64_t>(held_->size());
    // A seek may have gone past the end. With size 10, position 8 and count 5 bring 2 bytes;
    // position 12 brings 0, not -2.
    const std::int64_t left = position_ < size ? size - position_ : 0;
    const auto done = static_cast<std::uint32_t>(std::min<std::int64_t>(left, count));
    if (done > 0) std::memcpy(dest, held_->data() + position_, done);
    position_ += done;
    return done;
  }
  std::uint32_t done = 0;
  // One read may bring less than asked, so only end of file or an error stops early; bytes already
  // read still count.
  while (done < count) {
    ssize_t got = ::read(fd_, dest + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      files_.set_result(kIoReadFault);
      break;
    }
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return done;
}

void RuntimeFile::seek(std::int64_t position) {
  if (!is_open()) {
    files_.set_result(kIoFileNotOpen);
    return;
  }
  if (held_) {
    // Past the end is allowed, as on the disk: reads there bring nothing.
    if (position < 0)
      files_.set_result(kIoSeekError);
    else
      position_ = position;
    return;
  }
  if (position < 0 || ::lseek(fd_, position, SEEK_SET) < 0) files_.set_result(kIoSeekError);
}

std::int64_t RuntimeFile::size() {
  if (held_) return static_cast<std::int64_t>(held_->size());
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    files_.set_result(kIoFileNotOpen);
    return 0;
  }
  return st.st_size;
}

void RuntimeFile::close() {
  if (held_) {
    held_.reset();
    return;
  }
  if (fd_ < 0) {
    files_.set_result(kIoFileNotOpen);
    return;
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace pc
