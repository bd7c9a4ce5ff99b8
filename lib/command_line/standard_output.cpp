/*
 * Text gathers in a fixed buffer and goes out through drain when that is full, on a sync, or after
 * a newline on a terminal. The first error stays set and stops all later writing.
 */
#include "lib/command_line/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace command_line {

StandardOutputBuffer::StandardOutputBuffer() : line_buffered_(::isatty(STDOUT_FILENO) == 1) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

// Empties the buffer even on failure, so unwritten text is dropped and there is room again.
bool StandardOutputBuffer::drain() {
  const char* next = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0 && error_ == 0) {
    ssize_t n = ::write(STDOUT_FILENO, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n == 0) error_ = EIO;  // a write that takes nothing would never end
    if (n <= 0) break;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An eof argument carries no character, only the wish to flush; not_eof reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (line_buffered_ && traits_type::to_char_type(c) == '\n' && !drain()) return traits_type::eof();
  return c;
}

std::streamsize StandardOutputBuffer::xsputn(const char* text, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (pptr() == epptr() && !drain()) return done;
    // With 8000 of 8192 bytes held, a text of 500 goes in as 192, then 308 after a drain.
    std::streamsize room = epptr() - pptr(), piece = count - done < room ? count - done : room;
    std::memcpy(pptr(), text + done, static_cast<std::size_t>(piece));
    pbump(static_cast<int>(piece));
    done += piece;
  }
  if (line_buffered_ && std::memchr(text, '\n', static_cast<std::size_t>(count)) != nullptr && !drain()) return 0;
  return error_ == 0 ? done : 0;
}

int StandardOutputBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace command_line
