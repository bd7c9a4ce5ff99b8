/*
 * Decodes a JPEG only as far as its quantized DCT coefficients and entropy-codes those again under
 * a new scan script, so no pixel is computed and no rounding is added. One libjpeg decompressor
 * feeds one compressor, and both share an error manager whose exit jumps back into the transcoding
 * function, which then reports false.
 */
#include "jpeg_rescan.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>

namespace testing_support {

namespace {

// libjpeg's errors end its call through longjmp rather than exit().
struct Failure {
  // Stays the first member: fail() casts libjpeg's pointer to it back to the whole Failure.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr codec) { std::longjmp(reinterpret_cast<Failure*>(codec->err)->jump, 1); }

// Plain C objects only between setjmp and longjmp.
bool transcode(const unsigned char* data, unsigned long size, JpegScans scans, unsigned char** out,
               unsigned long* out_size) {
  jpeg_decompress_struct in{};
  jpeg_compress_struct to{};
  Failure failure{};
  in.err = to.err = jpeg_std_error(&failure.manager);
  // Set after jpeg_std_error, which fills in every handler and would overwrite this one.
  failure.manager.error_exit = fail;
  jpeg_create_decompress(&in);
  jpeg_create_compress(&to);
  jpeg_scan_info script[MAX_COMPS_IN_SCAN]{};
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&to);
    jpeg_destroy_decompress(&in);
    return false;
  }
  jpeg_mem_src(&in, data, size);
  jpeg_read_header(&in, TRUE);
  // These arrays belong to the decompressor, so it is finished only after the compressor has
  // written them.
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  jpeg_copy_critical_parameters(&in, &to);
  jpeg_mem_dest(&to, out, out_size);
  if (scans == JpegScans::kProgressive) {
    jpeg_simple_progression(&to);
  } else {
    for (int c = 0; c < in.num_components && c < MAX_COMPS_IN_SCAN; ++c) {
      script[c].comps_in_scan = 1;
      script[c].component_index[0] = c;
      // Coefficients 0 to 63 in one pass make the scan sequential; three components give three
      // such scans.
      script[c].Ss = 0;
      script[c].Se = 63;
    }
    to.scan_info = script;
    to.num_scans = in.num_components;
  }
  jpeg_write_coefficients(&to, coefficients);
  jpeg_finish_compress(&to);
  jpeg_finish_decompress(&in);
  jpeg_destroy_compress(&to);
  jpeg_destroy_decompress(&in);
  return true;
}

}  // namespace

std::vector<std::uint8_t> rescanned_jpeg(const std::vector<std::uint8_t>& jpeg, JpegScans scans) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool done = transcode(jpeg.data(), static_cast<unsigned long>(jpeg.size()), scans, &out, &size);
  std::vector<std::uint8_t> result;
  if (done && out) result.assign(out, out + size);
  // jpeg_mem_dest allocates with malloc, hence free; null, when the header was refused, is
  // harmless.
  std::free(out);
  return result;
}

}  // namespace testing_support
