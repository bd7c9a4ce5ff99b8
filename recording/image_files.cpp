#include "recording/image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "display/dac_colour.h"
#include "lib/output_file/output_file.h"
#include "recording/gif_lzw.h"
#include "recording/ordered_workers.h"

namespace recording {

namespace {
constexpr int kWidth = pc::kScreenWidth;
constexpr int kHeight = pc::kScreenHeight;
constexpr int kColours = 256;  // a power of two, as GIF colour maps must be
// Frames in hand per compressing worker: one being compressed, one waiting
// its turn.
constexpr std::size_t kInHandPerWorker = 2;
constexpr int kShortestDelayCs = 2;

[[noreturn]] void fail(const output_file::OutputFile& file) {
  throw std::runtime_error(file.error());
}

// libpng reports errors by calling this, which must not return.
void png_failed(png_structp png, png_const_charp message) {
  auto* where = static_cast<char*>(png_get_error_ptr(png));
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

// Recorded frames are compressed at zlib's fastest level, unfiltered (a
// filter predicts colours, which palette indices are not): three to four
// times faster than the default level for files about a quarter bigger.
constexpr int kFrameCompressionLevel = 1;

// A scaled RGB picture repeats most of its rows (a screen row is 4.8 rows
// at 1280x960): such a row goes through the UP filter, which makes it all
// zeros, and every other row unfiltered, which keeps the runs of repeated
// pixels that deflate finds three bytes back. Measured on all seven
// effects at 1280x960 (docs/performance.md), this at level 5 takes about
// two fifths of the CPU of libpng's adaptive filters at the default level
// 6, for files about 5% smaller.
constexpr int kRgbCompressionLevel = 5;
bool repeats_row_above(const std::uint8_t* row, std::size_t stride) {
  return std::memcmp(row, row - stride, stride) == 0;
}

// libpng's output goes through the file, whose error() then says what failed.
void png_put_bytes(png_structp png, png_bytep data, std::size_t length) {
  auto* file = static_cast<output_file::OutputFile*>(png_get_io_ptr(png));
  if (!file->write({data, length})) png_error(png, "write failed");
}
void png_flush_nothing(png_structp) {}

// Writes the PNG into file; false with why filled in on failure.
// Kept free of C++ objects, since libpng leaves it by longjmp.
bool encode_png(output_file::OutputFile& file, const PngImage& image, char* why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, png_failed, nullptr);
  if (!png) {
    std::snprintf(why, 256, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &file, png_put_bytes, png_flush_nothing);
  int type = image.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, image.width, image.height, 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.palette) {
    png_set_PLTE(png, info, image.palette, kColours);
    png_set_compression_level(png, kFrameCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_compression_level(png, kRgbCompressionLevel);
    // Both filters from the start, so libpng keeps the row above for UP;
    // each row then gets one of them.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_UP);
  }
  png_write_info(png, info);
  const std::size_t stride = std::size_t(image.width) * (image.palette ? 1 : 3);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels + stride * y;
    // From the second row on: libpng sets its buffers up at the first.
    if (!image.palette && y > 0)
      png_set_filter(png, PNG_FILTER_TYPE_BASE, repeats_row_above(row, stride) ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void write_png_file(const std::string& path, const PngImage& image) {
  output_file::OutputFile file(path);
  if (!file.ok()) fail(file);
  char why[256] = "";
  if (!encode_png(file, image, why)) {
    if (!file.ok()) fail(file);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
  if (!file.commit()) fail(file);
}

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}
}  // namespace

std::array<std::uint8_t, pc::kDacBytes> rgb8_from_dac(const std::uint8_t* dac) {
  const auto colours = display::dac_colours(
      dac, [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return std::array<std::uint8_t, 3>{r, g, b}; });
  std::array<std::uint8_t, pc::kDacBytes> rgb{};
  for (int i = 0; i < pc::kDacEntries; ++i)
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = colours[i][c];
  return rgb;
}

std::string frame_stem(std::int64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%05lld", static_cast<long long>(number));
  return text;
}

void write_raw_frame(const std::string& dir, const Frame& frame) {
  std::string stem = dir + "/" + frame_stem(frame.number);
  // A frame is both files or neither.
  const output_file::FileContents pair[] = {{stem + ".vram", frame.vram}, {stem + ".dac", frame.dac}};
  if (std::string why = output_file::write_files_together(pair); !why.empty())
    throw std::runtime_error(why);
}

void write_png(const std::string& path, const std::uint8_t* vram, const std::uint8_t* dac) {
  auto rgb = rgb8_from_dac(dac);
  png_color palette[kColours];
  for (int i = 0; i < kColours; ++i) palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  write_png_file(path, {kWidth, kHeight, vram, palette});
}

void write_rgb_png(const std::string& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * height * 3)
    throw std::invalid_argument("write_rgb_png: " + path + ": size does not match the pixels");
  write_png_file(path, {width, height, rgb.data(), nullptr});
}

// --- GIF ------------------------------------------------------------------------

double expected_gif_megabytes_a_second(PictureSize size, VideoRate rate) {
  // gyrate2 at 25 frames a second: 2.77 MB/s at 640x480, 24.5 at 2560x1920.
  const double pixels = double(size.width) * size.height / (640.0 * 480.0);
  const double frames = rate.per_second ? rate.per_second : 40;
  return 2.8 * frames / 25 * std::pow(pixels, 0.8);
}

struct GifWriter::Impl {
  explicit Impl(const std::string& path) : file(path) {}
  ~Impl() {
    // Unfinished: giflib frees its state without a word more reaching the
    // file (its trailer would make a pipe's GIF look complete); the file
    // then removes its temporary.
    closing_unfinished = true;
    int error = 0;
    if (gif) EGifCloseFile(gif, &error);
  }
  // giflib's output is gathered and goes into the file a frame at a time
  // (giflib hands it over 255 bytes at a time: a system call each).
  static int put_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* impl = static_cast<Impl*>(gif->UserData);
    if (!impl->closing_unfinished) impl->unwritten.insert(impl->unwritten.end(), data, data + length);
    return length;
  }
  void write_out() {
    const bool written = file.write(unwritten);
    unwritten.clear();
    if (!written) fail(E_GIF_ERR_WRITE_FAILED);
  }
  // The file's own reason (a full disk, say) when it has one, else giflib's.
  [[noreturn]] void fail(int code) {
    if (!file.ok()) recording::fail(file);
    throw std::runtime_error("cannot write " + file.path() + ": " + gif_error(code));
  }

  output_file::OutputFile file;
  GifFileType* gif = nullptr;
  bool closing_unfinished = false;
  bool screen_written = false;
  std::vector<std::uint8_t> unwritten;  // giflib's output since the last write_out
  std::array<std::uint8_t, pc::kDacBytes> global_dac{};
};

namespace {
ColorMapObject* colour_map(const std::uint8_t* dac) {
  auto rgb = rgb8_from_dac(dac);
  GifColorType colours[kColours];
  for (int i = 0; i < kColours; ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return GifMakeMapObject(kColours, colours);
}
}  // namespace

GifWriter::GifWriter(const std::string& path, unsigned workers, PictureSize size, VideoRate rate)
    : impl_(std::make_unique<Impl>(path)),
      size_(size),
      rate_(rate),
      encoders_(workers ? std::make_unique<OrderedWorkers<std::vector<std::uint8_t>>>(workers, kInHandPerWorker) : nullptr) {
  if (!has_no_bars(size_) && size_ != kExactFrame)
    throw std::invalid_argument("GifWriter: a scaled GIF has no bars");
  if (rate_.per_second < 0 || rate_.per_second > kHighestGifRate)
    throw std::invalid_argument("GifWriter: at most " + std::to_string(kHighestGifRate) + " frames a second");
  if (!impl_->file.ok()) fail(impl_->file);
  int error = 0;
  impl_->gif = EGifOpen(impl_.get(), Impl::put_bytes, &error);
  if (!impl_->gif) impl_->fail(error);
  EGifSetGifVersion(impl_->gif, true);  // GIF89a: delays and the loop extension
}

GifWriter::~GifWriter() = default;

long GifWriter::centiseconds(pc::Dots t) const {
  // Rounded to the nearest centisecond.
  return static_cast<long>(((t - first_) * 100 + pc::kDotClockHz / 2) / pc::kDotClockHz);
}

namespace {
// The refresh a time falls in, and the first refresh that starts at or after it.
std::int64_t refresh_of(pc::Dots t) { return t / pc::kDotsPerRefresh; }
std::int64_t refresh_from(pc::Dots t) { return (t + pc::kDotsPerRefresh - 1) / pc::kDotsPerRefresh; }
}  // namespace

void GifWriter::add(const Frame& frame) {
  if (rate_.per_second != 0) {
    const std::int64_t refresh = refresh_of(frame.shown_at);
    if (!pending_) {
      started_ = true;
      pending_ = std::make_unique<Frame>();
      first_refresh_ = refresh;
    } else if (refresh > pending_refresh_) {  // one replaced within its own refresh never shows
      show_refreshes(pending_refresh_ - first_refresh_, refresh - first_refresh_);
    }
    *pending_ = frame;
    pending_refresh_ = refresh;
    return;
  }
  if (!started_) {
    started_ = true;
    first_ = frame.shown_at;
  }
  long start = centiseconds(frame.shown_at);
  if (showing_) {
    // The same picture again: the one on screen stays on, for longer.
    if (frame.vram == showing_->frame.vram && frame.dac == showing_->frame.dac) return;
    if (start - showing_->start_cs < kShortestDelayCs) return;  // dropped: too short
    showing_->delay_cs = static_cast<int>(start - showing_->start_cs);
    emit(*showing_);
  } else {
    showing_ = std::make_unique<Held>();
  }
  showing_->frame = frame;
  showing_->start_cs = start;
}

void GifWriter::show_refreshes(std::int64_t from, std::int64_t to) {
  const std::int64_t first = video_frames_within(from, rate_);
  if (video_frames_within(to, rate_) > first)  // else on screen between two GIF frames' instants
    show(*pending_, static_cast<long>(first * 100 / rate_.per_second));
}

void GifWriter::show(const Frame& frame, long start_cs) {
  if (showing_) {
    // The same picture again: the one on screen stays on, for longer.
    if (frame.vram == showing_->frame.vram && frame.dac == showing_->frame.dac) return;
    showing_->delay_cs = static_cast<int>(start_cs - showing_->start_cs);
    emit(*showing_);
  } else {
    showing_ = std::make_unique<Held>();
  }
  showing_->frame = frame;
  showing_->start_cs = start_cs;
}

void GifWriter::emit(const Held& held) {
  if (ready_) put(*ready_);
  else ready_ = std::make_unique<Held>();
  *ready_ = held;
}

void GifWriter::finish(pc::Dots end) {
  if (!impl_->gif) impl_->fail(E_GIF_ERR_NOT_WRITEABLE);  // finished already
  if (pending_) {
    // The last frame stays for one refresh at least, and the GIF holds a
    // frame at least; it ends at the instant of the first frame after it.
    const std::int64_t to = std::max(refresh_from(end), pending_refresh_ + 1) - first_refresh_;
    show_refreshes(pending_refresh_ - first_refresh_, to);
    pending_.reset();
    if (showing_) {
      showing_->delay_cs = static_cast<int>(video_frames_within(to, rate_) * 100 / rate_.per_second -
                                            showing_->start_cs);
      emit(*showing_);
      showing_.reset();
    }
  }
  if (showing_) {
    long delay = centiseconds(end) - showing_->start_cs;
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
  while (!compressing_.empty()) write_oldest();
  int error = 0;
  int closed = EGifCloseFile(impl_->gif, &error);
  impl_->gif = nullptr;
  if (closed != GIF_OK) impl_->fail(error);
  impl_->write_out();
  if (!impl_->file.commit()) fail(impl_->file);
}

const std::uint8_t* GifWriter::picture(const Held& held) const {
  return size_ == kExactFrame ? held.frame.vram.data() : held.scaled.data();
}

void GifWriter::put(const Held& held) {
  ++written_;
  Held scaled_held = held;
  if (size_ != kExactFrame) scaled_held.scaled = replicated_indices(held.frame.vram.data(), size_);
  if (!encoders_) {
    write_frame(scaled_held, nullptr);
    return;
  }
  compressing_.push_back(std::move(scaled_held));
  encoders_->add([pixels = picture(compressing_.back()), count = std::size_t(size_.width) * size_.height] {
    return gif_lzw_blocks(pixels, count);
  });
  while (!compressing_.empty() &&
         (compressing_.size() > encoders_->capacity() || encoders_->oldest_done()))
    write_oldest();
}

void GifWriter::write_oldest() {
  const std::vector<std::uint8_t> blocks = encoders_->take();
  write_frame(compressing_.front(), &blocks);
  compressing_.pop_front();
}

void GifWriter::write_frame(const Held& held, const std::vector<std::uint8_t>* lzw_blocks) {
  GifFileType* gif = impl_->gif;
  const Frame& frame = held.frame;
  if (!impl_->screen_written) {
    impl_->screen_written = true;
    impl_->global_dac = frame.dac;
    ColorMapObject* global = colour_map(frame.dac.data());
    int ok = EGifPutScreenDesc(gif, size_.width, size_.height, 8, 0, global);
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
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = std::min(held.delay_cs, 0xFFFF);  // a 16-bit field
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  std::size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
    impl_->fail(gif->Error);

  ColorMapObject* local = frame.dac == impl_->global_dac ? nullptr : colour_map(frame.dac.data());
  // giflib keeps a copy of the last frame's own colour map and, given none
  // for this frame, forgets it without freeing it.
  if (!local && gif->Image.ColorMap) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  int ok = EGifPutImageDesc(gif, 0, 0, size_.width, size_.height, false, local);
  if (local) GifFreeMapObject(local);
  if (ok != GIF_OK) impl_->fail(gif->Error);
  if (!lzw_blocks) {
    for (int y = 0; y < size_.height; ++y) {
      auto* row = const_cast<GifPixelType*>(picture(held) + std::size_t(size_.width) * y);
      if (EGifPutLine(gif, row, size_.width) != GIF_OK) impl_->fail(gif->Error);
    }
    impl_->write_out();
    return;
  }
  // giflib has written the code size; the sub-blocks go as they are, then
  // the empty block that ends them.
  for (std::size_t at = 0; at < lzw_blocks->size(); at += (*lzw_blocks)[at] + 1u) {
    const GifByteType* block = lzw_blocks->data() + at;
    if ((at == 0 ? EGifPutCode(gif, 8, block) : EGifPutCodeNext(gif, block)) != GIF_OK)
      impl_->fail(gif->Error);
  }
  if (EGifPutCodeNext(gif, nullptr) != GIF_OK) impl_->fail(gif->Error);
  impl_->write_out();
}

}  // namespace recording
