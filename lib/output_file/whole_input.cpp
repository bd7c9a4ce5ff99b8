/*
 * Opens the path once and judges that open descriptor, not the name, before reading up to the size
 * fstat reported; after a successful open, every outcome reaches the single close.
 */
#include "lib/output_file/whole_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace output_file {

std::string read_whole_input(const std::string& path, std::size_t max_bytes, const std::string& too_large,
                             std::vector<std::uint8_t>& bytes) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before fstat could
  // refuse it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open it: ") + std::strerror(errno);
  struct stat info {};
  std::string error;
  if (::fstat(fd, &info) != 0) {
    error = std::string("cannot read it: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    error = too_large;
  } else {
    // The size was checked first, so max_bytes also bounds this allocation. Bytes appended after
    // the fstat are not read.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        break;
      }
      if (n == 0) {
        bytes.resize(done);  // the file shrank while being read
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return error;
}

}  // namespace output_file
