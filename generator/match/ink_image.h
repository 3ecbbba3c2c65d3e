// The ink of a line of text as the comparison sees it: a grey map of how much ink each pixel
// holds (0 none, 1 full), found whatever the ground and ink colours are, cut to the ink's box
// and scaled to one height, so that a picture and a font's drawing of the same text line up.
#pragma once

#include <cstddef>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

struct InkImage {
  int width = 0;
  int height = 0;
  std::vector<float> ink;  // width * height, rows top to bottom

  InkImage() = default;
  InkImage(int w, int h) : width(w), height(h), ink(static_cast<std::size_t>(w) * h) {}
  float& at(int x, int y) { return ink[static_cast<std::size_t>(y) * width + x]; }
  float at(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x]; }
};

// The ink of a picture: the ground is what most pixels are, the ink what lies farthest from it
// on either side, dark on light or light on dark, in any tint. Faint speckle is cut away.
InkImage picture_ink(const RgbImage& picture);

// The box of the ink that stands out from the speckle a noisy ground leaves, as x0, y0 and the
// exclusive x1, y1; an empty box when there is no ink.
struct InkBounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const noexcept { return x1 <= x0 || y1 <= y0; }
};
InkBounds ink_bounds(const InkImage& image);

// The picture straightened: a text line tilted by a few degrees is sheared back so that its
// rows line up, found as the shear that makes the ink's row profile sharpest.
InkImage straighten(const InkImage& image);

// The part inside bounds scaled to `height` rows, keeping its proportions (at least 1 column
// and at most max_width), with area averaging where it shrinks.
InkImage scale_to_height(const InkImage& image, InkBounds bounds, int height, int max_width);

// A Gaussian blur of the given standard deviation in pixels.
InkImage blurred(const InkImage& image, double sigma);

}  // namespace generate_font_previews
