#!/usr/bin/env python3
"""Writes the small seed files committed beside this script, each the shape of
a file that once fooled a loader or cost it too much. Bigger seeds (the
sample pictures, a brewed plasma.dat) and the test fixtures join them at run
time through scripts/fuzz. Run it from anywhere; it writes beside itself."""
import os
import struct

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

# plasma.dat cut short a little way into its map: the rest reads as zeros.
write("plasma", "map_only_1k.dat", bytes((x * 3) & 127 for x in range(1024)))
