#pragma once
// Where a source picture lands in an output of mode-13h pixels, which are 1.2
// times as tall as they are wide: a 4:3 photo fills 320x200, and a 256x256
// texture shows a 5:6 part of a photo. Source pixels are square, except for a
// 320x200 source, which is taken to be a mode-13h screen itself (as capture's
// PNG frames are).

namespace picture {

enum class Framing {
  kFill,  // cover the whole output, cropping the source's centre
  kFit,   // show the whole source, with black bars where it does not reach
};

struct Placement {
  // The rectangle of the output the picture covers, in output pixels.
  int x = 0, y = 0, width = 0, height = 0;
  // The part of the source shown, as fractions of its width and height.
  double left = 0, top = 0, right = 1, bottom = 1;
  // The source is already the output's size: its pixels are taken as they are.
  bool pixel_for_pixel = false;
};

Placement place(int source_width, int source_height, int output_width, int output_height,
                Framing framing);

}  // namespace picture
