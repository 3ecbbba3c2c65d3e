// Small fonts of the kinds beyond a plain single face: collections, variable fonts with named
// instances, and colour fonts (COLR layers, CBDT and sbix bitmaps). Each maps every character a
// page draws with the previewed font to one glyph, a square.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "packed_fonts.h"
#include "sfnt_writer.h"

namespace test_fonts {

// The colours the fonts below draw in.
inline constexpr Rgba RED{255, 0, 0, 255};
inline constexpr Rgba BLUE{0, 0, 255, 255};
inline constexpr Rgba CLEAR{0, 0, 0, 0};

// The glyph every printable character maps to: a square whose outline spans 100..600 font units
// across and 0..700 up (of 2048 units an em), drawn in colour by the colour fonts below.
inline constexpr std::uint16_t COLOR_GLYPH = 1;

// The square font with its names: family (IDs 1 and 16) and full name (ID 4).
SfntTables square_font(std::u16string_view family, std::u16string_view full_name);

// A collection of square fonts, one face for each full name, all of one family.
Bytes square_collection(std::u16string_view family, std::span<const std::u16string> full_names);

// A named instance: its subfamily name (none when empty) and its place on the axis.
struct NamedStyle {
  std::u16string name;
  int value;
};

// A variation axis: its tag and its smallest, default and largest value.
struct Axis {
  char tag[5];
  int min, default_value, max;
};
inline constexpr Axis WEIGHT{"wght", 100, 400, 900};
inline constexpr Axis SLANT{"slnt", -10, 0, 0};

// The square font of family "Velmora Var" with one axis along which the square grows wider
// towards the axis's largest value (500 units more there) and narrower towards its smallest
// (300 units fewer), and the named instances, in order, with name IDs from 257.
SfntTables variable_font(std::span<const NamedStyle> styles, const Axis& axis = WEIGHT);

// Layers over the square: all of it red (palette entry 0), a blue middle from 250 to 450 across
// and 200 to 500 up (entry 1), and in that a core from 330 to 370 across and 300 to 400 up in
// the text's colour.
SfntTables colr_font();

// The square font whose colour glyph is `count` layers of the glyf glyph `layer`, all red.
SfntTables layered_font(const Bytes& layer, int count);

// A font of bitmaps only (colour_bitmap_font), one strike of `ppem` pixels: the glyph is a
// 32 x 32 bitmap, its top half red and its bottom half blue inside a clear border of 4 pixels,
// standing on the baseline, as wide as it advances.
SfntTables cbdt_font(int ppem = 32);

// The square's outline with an sbix strike of 32 pixels holding the same bitmap as cbdt_font's.
SfntTables sbix_font();

}  // namespace test_fonts
