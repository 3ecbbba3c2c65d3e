// The pixel work behind colour glyphs: colour bitmaps scaled from the size the font stores them
// at to the size drawn, and the layers of a colour glyph laid one over the other in their
// palette colours. Colour pixels are premultiplied BGRA, as FreeType gives them.
#pragma once

#include <ft2build.h>

#include <cstddef>
#include <cstdint>
#include FT_FREETYPE_H
#include FT_COLOR_H

namespace generate_font_previews {

inline constexpr int BGRA = 4;  // bytes a colour pixel

// v / 255 rounded to nearest, for v up to 255 * 255, without a division.
constexpr unsigned div255(unsigned v) noexcept {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// The bytes scale_pixels needs besides its result, to check against a page's memory first.
std::size_t scale_pixels_work_bytes(int width, int rows, int to_width, int channels) noexcept;

// Scales a picture of `channels` bytes a pixel (1: coverage, 4: premultiplied BGRA) from
// width x rows to to_width x to_rows, into tightly packed rows. Its rows are `pitch` bytes apart
// as in a FreeType bitmap: with a negative pitch the bottom row comes first at `from`. Shrinking,
// each pixel is the average of the area it covers, so that every source pixel counts;
// enlarging, a linear blend of the nearest ones.
void scale_pixels(const std::uint8_t* from, int width, int rows, std::ptrdiff_t pitch, int channels,
                  std::uint8_t* to, int to_width, int to_rows);

// Lays a layer's coverage (width x rows, rows of `pitch` bytes) in `color` over the BGRA
// picture `to` (rows of to_width pixels), with the layer's top-left pixel at (x, y) there.
void lay_over(std::uint8_t* to, int to_width, int x, int y, const std::uint8_t* coverage, int width,
              int rows, std::ptrdiff_t pitch, FT_Color color);

}  // namespace generate_font_previews
