// The picture tool's conversion on any file, as a PCX and as a TGA. Beyond
// not crashing (the decoder reads files from anywhere): a failure is one
// line and no bytes; a success is a file the programs' own loaders take, of
// the right size, with palette entry 0 black.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "machine/machine.h"
#include "programs/gyrate4/tga.h"
#include "support/memblock.h"
#include "support/pcx.h"
#include "tools/picture/picture.h"

namespace {

void require_black_entry_0(const support::Palette& palette) {
  fuzz::require(palette[0] == 0 && palette[1] == 0 && palette[2] == 0, "palette entry 0 is not black");
}

void check(std::span<const std::uint8_t> input, const picture::Options& options) {
  const picture::Conversion result = picture::convert(input, options);
  if (!result.error.empty() || result.file.empty()) {
    fuzz::require(result.file.empty() && !result.error.empty(), "a failure with bytes, or no reason");
    fuzz::require(result.error.find('\n') == std::string::npos, "a failure of more than one line");
    return;
  }
  // The file, loaded the way the programs load it, on a fresh machine.
  fuzz::FreshRun run(result.file.data(), result.file.size(), 0);
  support::Palette palette{};
  if (options.format == picture::OutputFormat::kPcx) {
    support::BlockAddress loaded = support::load_pcx(run.support_run(), run.file_name(), palette);
    fuzz::require(!loaded.is_nil(), [&] {
      return "load_pcx refused it, status " +
             std::to_string(support::pcx_status(run.support_run()));
    });
    fuzz::require(fuzz::word_at(result.file.data(), 8) == options.size.width - 1 &&
                      fuzz::word_at(result.file.data(), 10) == options.size.height - 1,
                  "the PCX is not the size asked for");
    support::free_block(run.support_run(), loaded);
  } else {
    support::BlockAddress loaded = gyrate4::tga::load_tga(run.support_run(), run.file_name(), palette);
    fuzz::require(!loaded.is_nil(), "load_tga refused it");
    fuzz::require(fuzz::word_at(result.file.data(), 12) == 256 && fuzz::word_at(result.file.data(), 14) == 256,
                  "the TGA is not 256x256");
    support::free_block(run.support_run(), loaded);
  }
  require_black_entry_0(palette);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  // Pictures of at most 512x512 pixels' worth: the limits and the decoder's
  // budget are the tool's own code, and each input stays quick under the
  // sanitizers (a picture of tens of megapixels takes minutes there).
  picture::DecodeLimits limits;
  limits.max_pixels = 512 * 512;
  limits.memory = std::size_t{128} << 20;
  // A small PCX, dithered and cropped, and the texture, letterboxed and not
  // dithered: every step of both ways, at a fraction of a full screen's cost.
  picture::Options pcx;
  pcx.size = {64, 40};
  pcx.limits = limits;
  check(input, pcx);
  picture::Options tga;
  tga.format = picture::OutputFormat::kTga;
  tga.framing = picture::Framing::kFit;
  tga.dither = false;
  tga.limits = limits;
  check(input, tga);
  return 0;
}
