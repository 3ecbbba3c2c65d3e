// Fonts whose data FreeType unpacks with a library of its own: WOFF2 (Brotli) and colour
// bitmap strikes stored as PNG (libpng). Written without either library: the Brotli stream and
// the PNG's zlib stream hold their bytes stored, uncompressed, which every decoder must read.
#pragma once

#include <cstdint>
#include <span>

#include "sfnt_writer.h"

namespace test_fonts {

// The file bytes of one face packed as WOFF2: every table untransformed (glyf and loca with the
// null transform), in one Brotli stream of stored meta-blocks.
Bytes woff2_bytes(const SfntTables& font);

// An 8-bit RGBA pixel, not premultiplied, as PNG stores it.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// A PNG file of width x height RGBA pixels, given row by row from the top.
Bytes png_bytes(int width, int height, std::span<const Rgba> pixels);

// A font with no outlines: the font's tables without glyf and loca, and one colour bitmap strike
// (CBLC/CBDT) at `ppem` pixels per em holding glyph 1 as the PNG picture, which is width x height
// pixels.
SfntTables colour_bitmap_font(SfntTables font, const Bytes& png, int width, int height, int ppem);

}  // namespace test_fonts
