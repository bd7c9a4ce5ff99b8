#include "tools/picture/stb_byte_reader.h"

#include <algorithm>
#include <cstring>

namespace picture {

const stbi_io_callbacks StbByteReader::callbacks{&StbByteReader::read, &StbByteReader::skip, &StbByteReader::eof};

// stb_image asks in two ways. It fills its own small buffer whenever it
// needs one more byte (the first read of all is one of these): a short fill
// at the file's end is normal, an empty one means the byte is not there.
// Or it reads a run of bytes into memory of its own, which must come whole.
int StbByteReader::read(void* user, char* data, int size) {
  auto& self = *static_cast<StbByteReader*>(user);
  if (!self.own_buffer_) self.own_buffer_ = data;
  const std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) : 0;
  const std::size_t n = std::min(wanted, self.bytes_.size() - self.at_);
  if (n > 0) std::memcpy(data, self.bytes_.data() + self.at_, n);
  self.at_ += n;
  if (n == 0 || (data != self.own_buffer_ && n < wanted)) self.ran_out_ = true;
  return static_cast<int>(n);
}

// Skipping past the end reads nothing; a read after it will tell.
void StbByteReader::skip(void* user, int n) {
  auto& self = *static_cast<StbByteReader*>(user);
  if (n < 0)
    self.at_ -= std::min(self.at_, static_cast<std::size_t>(-static_cast<long long>(n)));
  else
    self.at_ = std::min(self.bytes_.size(), self.at_ + static_cast<std::size_t>(n));
}

int StbByteReader::eof(void* user) {
  const auto& self = *static_cast<const StbByteReader*>(user);
  return self.at_ >= self.bytes_.size();
}

}  // namespace picture
