// What the photo converter's worker calls (picture_worker.js): the same
// conversion step as the picture tool's, in a module of its own, so that a
// photo that takes seconds or gigabytes to decode never holds up the page.
// One conversion at a time; its answer is kept until the next.

#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "programs/program_table.h"
#include "web/picture_input.h"

namespace {

web::PictureFile converted;

}  // namespace

extern "C" {

// Files larger than this are no picture the programs read: the worker
// need read no more than one byte past it.
EMSCRIPTEN_KEEPALIVE int mode13_largest_picture_file() {
  return static_cast<int>(web::kLargestPictureFile);
}

// Turns the size bytes at file into what an effect reading `input` ("pcx"
// or "tga") takes. Returns "" (the bytes are mode13_converted_bytes's) or
// why there is nothing to hand over, in words.
EMSCRIPTEN_KEEPALIVE const char* mode13_convert_picture(const char* input,
                                                        const std::uint8_t* file, int size) {
  converted = {};
  // The page names the kinds as programs::input_name does; the table of
  // programs itself is not linked here, so the two are spelled out.
  const std::string_view kind(input);
  if (kind == "pcx" || kind == "tga") {
    converted = web::picture_for_program(kind == "tga" ? programs::Input::tga : programs::Input::pcx,
                                         std::span(file, static_cast<std::size_t>(size)));
  } else {
    converted.problem = "No effect reads a picture of the kind '" + std::string(kind) + "'.";
  }
  return converted.problem.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* mode13_converted_bytes() { return converted.bytes.data(); }
EMSCRIPTEN_KEEPALIVE int mode13_converted_size() { return static_cast<int>(converted.bytes.size()); }

}  // extern "C"
