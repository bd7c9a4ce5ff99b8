/*
 * Writes captured frames to disk as raw memory and DAC dumps, as PNG pictures and as one looping
 * GIF. PNG and GIF colours come from six-bit DAC values widened to eight bits. Output goes to a
 * temporary file that takes its final name only once complete, so a failure never leaves a
 * half-written file under that name. A GIF frame's delay is known only when a later one arrives,
 * so add() holds frames back and finish() must be called to write the last ones and commit.
 */
#include "tools/capture/image_files.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/dac_colour.h"

namespace capture {

namespace {
constexpr int kWidth = pc::kScreenWidth;
constexpr int kHeight = pc::kScreenHeight;
constexpr int kColours = 256;  // a power of two, as GIF colour maps must be
// Two centiseconds caps the GIF at 50 frames a second.
constexpr int kShortestDelayCs = 2;

// A file written under path + ".partial" and renamed to path by commit();
// removed if it is never committed.
class PendingFile {
 public:
  explicit PendingFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".partial") {}
  ~PendingFile() {
    if (!committed_) std::remove(temporary_.c_str());
  }
  // A copy would own the same temporary file, and its destructor could remove it while the other
  // was still writing.
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Opens the temporary file for writing with the usual mode (0666 less umask).
  int open() {
    // O_TRUNC empties a temporary file left over from an interrupted run. The caller owns the
    // returned descriptor and must close it.
    int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot create", errno);
    return fd;
  }
  void commit() {
    // The rename replaces an existing file at path in one step, so readers see either the old
    // contents or the new.
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) fail("cannot write", errno);
    committed_ = true;
  }
  [[noreturn]] void fail(const char* what, int err = 0) const {
    std::string message = std::string(what) + " " + path_;
    if (err != 0) message += std::string(": ") + std::strerror(err);
    throw std::runtime_error(message);
  }

 private:
  // Must stay declared before temporary_, whose initialiser reads it.
  std::string path_;
  std::string temporary_;
  bool committed_ = false;
};

// Opens, writes and commits in one go, so each PendingFile passes through here once. A size of
// zero gives an empty file.
void write_all(PendingFile& file, const std::uint8_t* bytes, std::size_t size) {
  int fd = file.open();
  std::size_t done = 0;
  while (done < size) {
    // write() may take fewer bytes than asked, so the loop carries on from done. An interrupted
    // call is retried.
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close(), which may overwrite errno. A return of zero sets no errno, so it is
      // reported as EIO rather than looping for ever.
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      file.fail("cannot write", err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) file.fail("cannot write", errno);
  file.commit();
}

// libpng reports errors by calling this, which must not return.
void png_failed(png_structp png, png_const_charp message) {
  auto* where = static_cast<char*>(png_get_error_ptr(png));
  // The 256 is the size of the caller's buffer, handed to libpng as its error pointer in
  // encode_png; longer messages are cut.
  std::snprintf(where, 256, "%s", message);
  png_longjmp(png, 1);
}

// An image for libpng: rows of width pixels, each one palette index
// (palette given) or three bytes of red, green, blue (palette null).
struct PngImage {
  int width;
  int height;
  const std::uint8_t* pixels;
  const png_color* palette;
};

// Writes the PNG to an open stream; false with why filled in on failure.
// Kept free of C++ objects, since libpng leaves it by longjmp.
bool encode_png(FILE* out, const PngImage& image, char* why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, png_failed, nullptr);
  if (!png) {
    std::snprintf(why, 256, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in the libpng calls below jumps back here with a non-zero result, so one branch
  // cleans up for them all. It also handles a failed info allocation, hence the null check inside.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, out);
  int type = image.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, image.width, image.height, 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.palette) png_set_PLTE(png, info, image.palette, kColours);
  png_write_info(png, info);
  // Bytes per row without padding: a picture 2 pixels wide takes 2 bytes a row with a palette and
  // 6 in RGB, so RGB row 1 starts at byte 6.
  const std::size_t stride = std::size_t(image.width) * (image.palette ? 1 : 3);
  for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels + stride * y);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void write_png_file(const std::string& path, const PngImage& image) {
  PendingFile file(path);
  // From here the stream owns the descriptor, and fclose closes both.
  FILE* out = ::fdopen(file.open(), "wb");
  if (!out) file.fail("cannot write", errno);
  char why[256] = "";
  bool encoded = encode_png(out, image, why);
  // Closed before either result is tested, so the stream is released even when encoding failed.
  // Its result counts because buffered bytes may reach the disk only now.
  bool closed = std::fclose(out) == 0;
  if (!encoded) throw std::runtime_error("cannot write " + path + ": " + why);
  if (!closed) file.fail("cannot write", errno);
  file.commit();
}

// giflib returns null for codes it doesn't know, so those are reported by number.
std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}
}  // namespace

std::array<std::uint8_t, pc::kDacBytes> rgb8_from_dac(const std::uint8_t* dac) {
  std::array<std::uint8_t, pc::kDacBytes> rgb{};
  // The mask keeps the low six bits, so an entry of 0x7F is read as 0x3F.
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = pc::dac_to_8bit(dac[i] & 0x3F);
  return rgb;
}

// Zero-padded so that names sort in frame order: 42 gives "00042". Numbers above 99999 simply grow
// longer.
std::string frame_stem(std::int64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%05lld", static_cast<long long>(number));
  return text;
}

// The two files share a stem, so frame 42 becomes 00042.vram and 00042.dac.
void write_raw_frame(const std::string& dir, const Frame& frame) {
  std::string stem = dir + "/" + frame_stem(frame.number);
  PendingFile vram(stem + ".vram");
  write_all(vram, frame.vram.data(), frame.vram.size());
  PendingFile dac(stem + ".dac");
  write_all(dac, frame.dac.data(), frame.dac.size());
}

// vram must hold kWidth * kHeight palette indices and dac kDacBytes bytes; neither length can be
// checked here.
void write_png(const std::string& path, const std::uint8_t* vram, const std::uint8_t* dac) {
  auto rgb = rgb8_from_dac(dac);
  png_color palette[kColours];
  for (int i = 0; i < kColours; ++i) palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  write_png_file(path, {kWidth, kHeight, vram, palette});
}

void write_rgb_png(const std::string& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb) {
  // The sign tests come first because a negative size would turn into a huge one when converted.
  // Converting width before multiplying keeps the product out of int arithmetic.
  if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * height * 3)
    throw std::invalid_argument("write_rgb_png: " + path + ": size does not match the pixels");
  write_png_file(path, {width, height, rgb.data(), nullptr});
}

// --- GIF ------------------------------------------------------------------------

struct GifWriter::Impl {
  explicit Impl(const std::string& path) : file(path), name(path) {}
  ~Impl() {
    int error = 0;
    // Runs only when finish() didn't close the GIF. This body runs before the members are
    // destroyed, so the file is closed before it is removed.
    if (gif) EGifCloseFile(gif, &error);  // closes the file; PendingFile then removes it
  }
  [[noreturn]] void fail(int code) {
    throw std::runtime_error("cannot write " + name + ": " + gif_error(code));
  }

  PendingFile file;
  std::string name;
  GifFileType* gif = nullptr;
  // The first written frame's DAC, which the file's global colour map is made from.
  std::array<std::uint8_t, pc::kDacBytes> global_dac{};
};

namespace {
// The caller owns the returned map and frees it with GifFreeMapObject; giflib keeps its own copy.
ColorMapObject* colour_map(const std::uint8_t* dac) {
  auto rgb = rgb8_from_dac(dac);
  GifColorType colours[kColours];
  for (int i = 0; i < kColours; ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return GifMakeMapObject(kColours, colours);
}
}  // namespace

GifWriter::GifWriter(const std::string& path) : impl_(std::make_unique<Impl>(path)) {
  // giflib's own EGifOpenFileName creates files with mode 0600; open it here.
  int fd = impl_->file.open();
  int error = 0;
  impl_->gif = EGifOpenFileHandle(fd, &error);
  // Without a GIF handle nothing else would close the descriptor, as the Impl destructor skips a
  // null gif.
  if (!impl_->gif) {
    ::close(fd);
    impl_->fail(error);
  }
  EGifSetGifVersion(impl_->gif, true);  // GIF89a: delays and the loop extension
}

// Defined here because destroying impl_ needs the complete Impl type.
GifWriter::~GifWriter() = default;

// Counts from the first frame, not from the previous one, so rounding errors don't add up over a
// long recording.
long GifWriter::centiseconds(pc::Dots t) const {
  // Rounded to the nearest centisecond.
  return static_cast<long>(((t - first_) * 100 + pc::kDotClockHz / 2) / pc::kDotClockHz);
}

void GifWriter::add(const Frame& frame) {
  if (!started_) {
    started_ = true;
    first_ = frame.shown_at;
  }
  long start = centiseconds(frame.shown_at);
  if (showing_) {
    // The frame already showing stays on instead. With frames 1.4 cs apart, starts round to 0, 1,
    // 3, 4, 6: those at 1 and 4 are dropped, and those at 0 and 3 get a delay of 3 each.
    if (start - showing_->start_cs < kShortestDelayCs) return;  // dropped: too short
    showing_->delay_cs = static_cast<int>(start - showing_->start_cs);
    emit(*showing_);
  } else {
    showing_ = std::make_unique<Held>();
  }
  showing_->frame = frame;
  showing_->start_cs = start;
}

// Stays one frame behind: it writes the previous frame and keeps this one, so that finish() can
// still lengthen its delay.
void GifWriter::emit(const Held& held) {
  if (ready_) put(*ready_);
  else ready_ = std::make_unique<Held>();
  *ready_ = held;
}

void GifWriter::finish(pc::Dots end) {
  if (!impl_->gif) impl_->fail(E_GIF_ERR_NOT_WRITEABLE);  // finished already
  if (showing_) {
    long delay = centiseconds(end) - showing_->start_cs;
    // A sole frame has none before it to take its time, so it is written with at least the
    // shortest delay.
    if (delay >= kShortestDelayCs || !ready_) {
      showing_->delay_cs = static_cast<int>(std::max<long>(delay, kShortestDelayCs));
      emit(*showing_);
    } else {
      ready_->delay_cs += static_cast<int>(delay);  // too short to show: the one before stays on
    }
    showing_.reset();
  }
  if (ready_) put(*ready_);
  ready_.reset();
  if (written_ == 0) {  // an empty recording still makes a valid GIF: one black frame
    Held black;
    black.delay_cs = kShortestDelayCs;
    put(black);
  }
  int error = 0;
  int closed = EGifCloseFile(impl_->gif, &error);
  // Cleared before the result is checked, so the destructor won't close the handle a second time.
  impl_->gif = nullptr;
  if (closed != GIF_OK) impl_->fail(error);
  impl_->file.commit();
}

void GifWriter::put(const Held& held) {
  GifFileType* gif = impl_->gif;
  const Frame& frame = held.frame;
  // The screen description and loop extension must precede the first image, and are written once.
  if (written_ == 0) {
    impl_->global_dac = frame.dac;
    ColorMapObject* global = colour_map(frame.dac.data());
    int ok = EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, global);
    GifFreeMapObject(global);
    if (ok != GIF_OK) impl_->fail(gif->Error);
    // NETSCAPE2.0 application extension: loop for ever.
    static const std::uint8_t kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, kLoopForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif) != GIF_OK)
      impl_->fail(gif->Error);
  }
  GraphicsControlBlock control{};
  // Each frame covers the whole screen, so the previous one needs no clearing.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  // Without the cap a delay of 70000 would wrap to 4464; instead it becomes 65535, about 655
  // seconds.
  control.DelayTime = std::min(held.delay_cs, 0xFFFF);  // a 16-bit field
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  std::size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
    impl_->fail(gif->Error);

  // A frame carries its own colour map only when its DAC differs from the first frame's, which
  // saves space while the palette holds still.
  ColorMapObject* local = frame.dac == impl_->global_dac ? nullptr : colour_map(frame.dac.data());
  int ok = EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, local);
  if (local) GifFreeMapObject(local);
  if (ok != GIF_OK) impl_->fail(gif->Error);
  for (int y = 0; y < kHeight; ++y) {
    // EGifPutLine takes a non-const pointer.
    auto* row = const_cast<GifPixelType*>(frame.vram.data() + kWidth * y);
    if (EGifPutLine(gif, row, kWidth) != GIF_OK) impl_->fail(gif->Error);
  }
  ++written_;
}

}  // namespace capture
