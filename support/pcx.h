#pragma once
// Loads a 256-colour PCX picture (one plane of 8 bits per pixel) of at most
// 320x200 pixels into a new zero-filled 64000-byte Picture block (row stride
// 320) and fills the caller's palette. Scan lines padded beyond the width
// (bytes per line above Xmax + 1) have their padding skipped; whatever a
// malformed file would store past the block is dropped.

#include <cstdint>
#include <string>

#include "support/memblock.h"
#include "support/run.h"
#include "support/types.h"

namespace support {

// A Picture has the ScreenBuffer layout.
inline constexpr std::uint32_t kPictureBytes = kScreenBytes;

// Why the last load_pcx failed.
enum PcxStatus : std::uint8_t {
  kPcxLoaded = 0,
  kPcxNotOpened = 1,
  kPcxNoMemory = 2,
  kPcxBadFormat = 9,     // no whole header, first byte not 0Ah, not one plane of 8 bits
                         // per pixel, or larger than 320x200
  kPcxNotEncoded = 10,   // encoding is not run-length
  kPcxNoPalette = 12,    // no marker 12 before the 768 palette bytes
};

// The Picture block, or nil (see pcx_status). The palette is written only
// when the load succeeds.
BlockAddress load_pcx(Run& run, const std::string& name, Palette& palette);
std::uint8_t pcx_status(Run& run);

}  // namespace support
