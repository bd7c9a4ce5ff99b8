#!/bin/sh
# Regenerates the TGA fixtures of tests/tga_tests.cpp from one small source
# picture, with TGA writers nobody here wrote, and records how ImageMagick
# reads each of them back (-auto-orient applies the file's row order, the
# TGA rule: without it ImageMagick 6 leaves bottom-first files upside down).
#
#   source.ppm            23 x 11, 40 colours: runs on the left, noise on the right
#   im_palette.tga        convert -type Palette -compress None (descriptor 0,
#                         rows stored top first: upside down by the TGA rules)
#   im_palette_topleft.tga  the same with -orient TopLeft (descriptor 32)
#   pam_rle.tga           pamtotga -cmap with an image ID (type 9, run-length)
#   pam_norle.tga         pamtotga -cmap -norle with an image ID (type 1)
#   NAME.expected.ppm     what ImageMagick reads from NAME.tga
#   im_truecolour.tga     convert's default for the picture: type 2, 24 bits a pixel
#   im_grey.tga           convert -colorspace Gray: type 3, 8 bits a pixel, no colour map
#                         (neither is a colour-mapped picture: the loader refuses both)
#
# Needs python3, ImageMagick (convert) and netpbm (pamtotga). Run it from
# anywhere; it writes beside itself.
set -eu
cd "$(dirname "$0")"

python3 - <<'PY'
w, h = 23, 11
colours = [((i * 37) % 256, (i * 91 + 20) % 256, (255 - i * 53) % 256) for i in range(40)]
seed = 12345
out = bytearray()
for y in range(h):
    for x in range(w):
        if x < 9:
            c = (y * 3 + x // 4) % 40  # runs of four, different on every row
        else:
            seed = (seed * 1103515245 + 12345) % 2**31
            c = (seed >> 16) % 40
        out += bytes(colours[c])
with open("source.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h) + out)
PY

convert source.ppm -type Palette -compress None im_palette.tga
convert source.ppm -orient TopLeft -type Palette -compress None im_palette_topleft.tga
pamtotga -cmap -name mode13 source.ppm > pam_rle.tga 2>/dev/null
pamtotga -cmap -norle -name mode13 source.ppm > pam_norle.tga 2>/dev/null

for f in im_palette im_palette_topleft pam_rle pam_norle; do
  convert "$f.tga" -auto-orient -depth 8 "ppm:$f.expected.ppm"
done

convert source.ppm im_truecolour.tga
convert source.ppm -colorspace Gray im_grey.tga
