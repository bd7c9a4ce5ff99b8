#!/usr/bin/env bash
# Regenerates the PCX files written by other people's tools, and the pixels
# ImageMagick itself reads back from each (as binary PPM), which
# pcx_tests.cpp compares with what our loader decodes. Needs ImageMagick
# (convert) and netpbm (ppmtopcx). The pictures are ImageMagick's own
# built-in images, so nothing else has to be brought along.
set -euo pipefail
cd "$(dirname "$0")"

# ImageMagick's PCX writer: an even width, an odd width (its scan lines are
# padded to an even number of bytes) and a picture the full 320 pixels wide.
convert rose: -colors 256 PCX:imagemagick_70x46.pcx
convert rose: -crop 69x45+1+1 +repage -colors 256 PCX:imagemagick_69x45.pcx
convert logo: -resize '320x48!' -colors 256 PCX:imagemagick_320x48.pcx

# netpbm's writer, forced to 8 bits per pixel with a 256-colour palette.
convert rose: -crop 55x41+7+3 +repage -colors 200 ppm:- | ppmtopcx -8bit > netpbm_55x41.pcx 2>/dev/null

for pcx in imagemagick_70x46 imagemagick_69x45 imagemagick_320x48 netpbm_55x41; do
  convert "$pcx.pcx" -depth 8 "ppm:$pcx.ppm"
done

# What ImageMagick writes for a true-colour picture by default: 24 bits as
# three planes of 8 bits, no palette. The picture ends in rows of colour
# (12, 12, 12), so the byte at file size - 769 is 12 and only the plane
# count tells it from a 256-colour file. The loader must refuse it.
convert rose: -background 'rgb(12,12,12)' -gravity north -extent 70x120 PCX:imagemagick_24bit_70x120.pcx
