#pragma once
// stb_image 2.27 (Debian 12's) trusts a JPEG's Huffman tables in two ways
// that a damaged or hostile file can exploit:
//  - it builds a table before checking how many codes the file declares for
//    it, so a table of more than 256 codes writes past its arrays, over the
//    decoder's own pointers, with bytes the file chooses;
//  - it decodes a scan with whatever tables the scan names, including ones
//    the file never defined, reading uninitialised memory and past arrays.
// It also decodes the whole picture once for every scan, however few bytes
// the scan has, takes restart markers in any order, and decodes a scan
// whose data stops early as if zeros followed. This walks a JPEG's segments
// the way the decoder does and finds all of these first: a sequential JPEG
// coding a component twice, a progressive one whose scans cover its picture
// many more times over than any encoder's, restart markers out of turn, a scan's data ending before
// its last block (jpeg_scan_data.h).

#include <cstdint>
#include <span>
#include <string>

namespace picture {

// What would make the decoder misbehave on bytes (its tables), or "" when
// nothing would (which includes every file that is not a JPEG). Checked
// before anything else reads the file: the decoder reads the tables even
// to tell a picture's size.
std::string jpeg_hazard(std::span<const std::uint8_t> bytes);

// What of that the scans' headers and restart markers show, without
// decoding any scan's data: a component coded twice, scans covering the
// picture too many times over, restart markers out of turn. Far quicker
// than jpeg_damage, and finds nothing wherever jpeg_damage finds nothing;
// where it finds nothing, decoding the file costs what a photo of its size
// costs, whatever its scans' data turn out to hold.
std::string jpeg_scan_header_damage(std::span<const std::uint8_t> bytes);

// That, or what the decoder would take silently for a picture it is not,
// or would spend far more time on than any photo needs: the scans and
// their data. Checked once the declared size is known to be one picture
// takes.
std::string jpeg_damage(std::span<const std::uint8_t> bytes);

}  // namespace picture
