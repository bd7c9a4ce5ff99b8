#!/usr/bin/env python3
"""Writes the small seed files committed beside this script, each the shape of
a file that once fooled a loader or cost it too much. Bigger seeds (the
sample pictures, a brewed plasma.dat) and the test fixtures join them at run
time through scripts/fuzz. Run it from anywhere; it writes beside itself."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


def pcx(xmax, ymax, data, manufacturer=10, planes=1, palette=True):
    h = bytearray(128)
    h[0], h[1], h[2], h[3] = manufacturer, 5, 1, 8
    h[8:10] = struct.pack("<H", xmax)
    h[10:12] = struct.pack("<H", ymax)
    h[65] = planes
    h[66:68] = struct.pack("<H", xmax + 1)
    tail = bytes([12]) + bytes((i * 7) & 255 for i in range(768)) if palette else b""
    return bytes(h) + bytes(data) + tail


def tga(width, height, data, image_type=1, depth=8, descriptor=32):
    h = bytearray(18)
    h[1], h[2] = 1, image_type
    h[5:7] = struct.pack("<H", 256)
    h[7] = 24
    h[12:14] = struct.pack("<H", width)
    h[14:16] = struct.pack("<H", height)
    h[16], h[17] = depth, descriptor
    colour_map = bytes(v for k in range(256) for v in (k, 255 - k, k ^ 0x5A))
    return bytes(h) + colour_map + bytes(data)


# PCX: a good little picture with a run across a row end; a 320x200 header
# with no image data at all (the reader once asked the file again for every
# missing byte); the same picture without the 0Ah first byte, and as three
# planes whose byte at size - 769 is still the marker 12.
rows = [1, 2, 0xC3, 9, 5, 6, 7, 0xC1, 0xFA]
write("load_pcx", "small_4x2.pcx", pcx(3, 1, rows))
write("load_pcx", "no_image_data.pcx", pcx(319, 199, b""))
write("load_pcx", "first_byte_0.pcx", pcx(3, 1, rows, manufacturer=0))
write("load_pcx", "three_planes.pcx", pcx(3, 1, rows, planes=3))

# TGA: a run-length picture whose packets cross row ends; a header one byte
# short; an 8-bit picture of pixel depth 16; and a file that declares
# 65535 x 65535 with 1 KiB of 128-pixel runs (once decoded pixel by pixel).
write("load_tga", "small_rle_5x2.tga", tga(5, 2, [0x80 | 6, 9, 2, 1, 2, 3], image_type=9, descriptor=0))
write("load_tga", "short_header.tga", tga(1, 1, [0])[:17])
write("load_tga", "pixel_depth_16.tga", tga(2, 2, [1, 2, 3, 4], depth=16))
write("load_tga", "rle_declares_65535x65535.tga",
      tga(65535, 65535, bytes([0xFF, 7]) * 512, image_type=9))

# program_run: the first byte picks the program (its line in capture --list,
# from 0); here the first, on the little PCX above.
write("program_run", "0-small_4x2.pcx", bytes([0]) + pcx(3, 1, rows))

# plasma.dat cut short a little way into its map: the rest reads as zeros.
write("plasma", "map_only_1k.dat", bytes((x * 3) & 127 for x in range(1024)))


# picture: headers that declare far more pixels than picture takes, each with
# next to no data (once decoded, they cost gigabytes and seconds); files of a
# size picture takes that end long before their pixels; and a PNG whose few
# kilobytes of zlib data inflate far past what its 64x64 pixels need.
def le16(v):
    return struct.pack("<H", v)


def be32(v):
    return struct.pack(">I", v)


def gif_screen(width, height):
    return b"GIF89a" + le16(width) + le16(height) + bytes([0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255])


def gif_frame(width, height):
    return b"," + le16(0) + le16(0) + le16(width) + le16(height) + b"\0"


def gif(width, height):
    # One 1x1 frame at the corner: clear code 4, pixel 1, end code 5, 3 bits each.
    return gif_screen(width, height) + gif_frame(1, 1) + bytes([2, 2, 0x4C, 0x01, 0]) + b";"


def bmp(width, height, pixel_bytes):
    stride = (width * 3 + 3) & ~3
    header = b"BM" + struct.pack("<IHHI", 54 + stride * height, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0)
    return header + info + bytes((i * 37) & 255 for i in range(pixel_bytes))


def psd(width, height, pixel_bytes):
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, height, width, 8, 3)
    sections = be32(0) + be32(0) + be32(0)  # colour mode data, resources, layers
    return header + sections + struct.pack(">H", 0) + bytes((i * 11) & 255 for i in range(pixel_bytes))


def truecolour_tga(width, height, pixel_bytes):
    h = bytearray(18)
    h[2] = 2
    h[12:14] = le16(width)
    h[14:16] = le16(height)
    h[16], h[17] = 24, 32
    return bytes(h) + bytes((i * 5) & 255 for i in range(pixel_bytes))


def png_chunk(kind, data):
    return be32(len(data)) + kind + data + be32(zlib.crc32(kind + data))


def png(width, height, idat, colour_type=0):
    ihdr = be32(width) + be32(height) + bytes([8, colour_type, 0, 0, 0])
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")


def jpeg(width, height, components=1):
    soi = b"\xff\xd8"
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\0" + bytes([1] * 64)
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 8 + 3 * components, 8, height, width, components)
    sof += b"".join(bytes([k + 1, 0x11, 0]) for k in range(components))
    # One DC and one AC table, each a single 1-bit code for the value 0.
    dht = b"\xff\xc4" + struct.pack(">H", 2 + 2 * 17 + 2)
    for table in (0x00, 0x10):
        dht += bytes([table, 1] + [0] * 15) + b"\0"
    sos = b"\xff\xda" + struct.pack(">HB", 6 + 2 * components, components)
    sos += b"".join(bytes([k + 1, 0x00]) for k in range(components)) + bytes([0, 63, 0])
    return soi + dqt + sof + dht + sos + bytes(16) + b"\xff\xd9"


write("picture", "gif_declares_23170x23170.gif", gif(23170, 23170))
write("picture", "jpeg_declares_60000x30000.jpg", jpeg(60000, 30000))
write("picture", "png_declares_20000x20000.png", png(20000, 20000, zlib.compress(bytes(4096))))
write("picture", "bmp_declares_15728660x12.bmp", bmp(15728660, 12, 13))
write("picture", "psd_declares_20x16645900.psd", psd(20, 16645900, 64))
write("picture", "tga_declares_65535x10000.tga", truecolour_tga(65535, 10000, 49))
write("picture", "gif_declares_9000x9000.gif", gif(9000, 9000))
write("picture", "png_64x64_inflates_to_32_mib.png", png(64, 64, zlib.compress(bytes(32 << 20), 9)))
write("picture", "bmp_800x600_cut_to_720_bytes.bmp", bmp(800, 600, 720 - 54))
write("picture", "tga_800x600_cut_to_1000_bytes.tga", truecolour_tga(800, 600, 1000 - 18))
write("picture", "psd_800x600_cut_to_1000_bytes.psd", psd(800, 600, 1000 - 40))
write("picture", "gif_80x60_cut_in_its_pixels.gif", gif_screen(80, 60) + gif_frame(80, 60) + bytes([2, 40, 0x4C, 0x01, 0x92]))

# gif_writer: frames as little programs (see gif_writer_fuzzer.cpp): no frame
# at all; one frame; a row, a repeat, a DAC change, a few bytes, each a
# moment after the last; frames too short to show between longer ones.
write("gif_writer", "no_frames", b"")
write("gif_writer", "one_frame", bytes([0x00, 0x10]))
write("gif_writer", "each_kind", bytes([0xC8, 10, 7, 0x08, 0x89, 5, 63, 0, 31, 0x48, 2, 0x10, 0x27, 9, 0x40, 0xFA, 1, 0x20]))
write("gif_writer", "short_frames", bytes([0xC8, 3, 1, 0xC1, 4, 2, 0xC8, 5, 3, 0xC2, 6, 4, 0x03]))
# A PNG whose pixels would not fit stb_image's ints (its info call refuses it
# without a size), and a JPEG of the largest size its header can declare.
write("picture", "png_declares_100000x100000.png", png(100000, 100000, zlib.compress(bytes(64))))
write("picture", "jpeg_declares_65535x65535.jpg", jpeg(65535, 65535, 3))
# JPEGs whose work or damage once went unsaid: one scan of a sequential file
# repeated (the whole picture decoded again each time), a progressive file
# of more scans than any encoder writes, a few bytes of data declaring a
# large picture, restart markers out of turn; and a top-down BMP, whose
# negative height once skipped the size check.
def jpeg_scans(width, height, scans, progressive=False, data=None, restart=0):
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out = jpeg(width, height)
    out = out[:out.index(b"\xff\xda")]  # the headers, without the scan
    if progressive:
        out = out.replace(b"\xff\xc0", b"\xff\xc2", 1)
    if restart:
        out += b"\xff\xdd" + struct.pack(">HH", 4, restart)
    for first, last in scans:
        out += b"\xff\xda" + struct.pack(">HB", 8, 1) + bytes([1, 0x00, first, last, 0])
        out += data if data is not None else bytes(blocks // 4 + 1)
    return out + b"\xff\xd9"


write("picture", "jpeg_one_scan_100_times.jpg", jpeg_scans(64, 48, [(0, 63)] * 100))
write("picture", "jpeg_65_progressive_scans.jpg",
      jpeg_scans(64, 48, [(0, 0)] + [(k, k) for k in range(1, 64)] + [(1, 63)], progressive=True))
write("picture", "jpeg_32768x3051_with_48_bytes_of_data.jpg", jpeg_scans(32768, 3051, [(0, 63)], data=bytes(48)))
write("picture", "jpeg_restarts_out_of_turn.jpg",
      jpeg_scans(32, 8, [(0, 63)], restart=1, data=b"\0\xff\xd0\0\xff\xd2\0\xff\xd1\0"))
top_down = bytearray(bmp(64, 48, 64 * 48 * 3))
top_down[22:26] = struct.pack("<i", -48)
write("picture", "bmp_top_down_64x48.bmp", bytes(top_down))
