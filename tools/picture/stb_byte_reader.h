#pragma once
// stb_image reads a picture through these callbacks rather than straight
// from memory, so that it shows when the decoder wants bytes past the file's
// end. From memory it reads zeros there without a word, and a BMP, TGA, PSD,
// GIF or JPEG cut short decodes as a picture whose missing part is black.

#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace picture {

class StbByteReader {
 public:
  explicit StbByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  StbByteReader(const StbByteReader&) = delete;
  StbByteReader& operator=(const StbByteReader&) = delete;

  static const stbi_io_callbacks callbacks;
  // Whether the decoder asked for a byte the file does not have.
  bool ran_out() const { return ran_out_; }

 private:
  static int read(void* user, char* data, int size);
  static void skip(void* user, int n);
  static int eof(void* user);

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  const char* own_buffer_ = nullptr;
  bool ran_out_ = false;
};

}  // namespace picture
