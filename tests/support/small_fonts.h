// Small fonts built glyph by glyph for tests and fuzz seeds: a few TrueType or CFF glyphs, a
// character map of ranges, and the rest of the tables taken from a real font. Also the shapes of
// hostile fonts: outlines with tens of thousands of points spanning the whole coordinate range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "sfnt_writer.h"

namespace test_fonts {

// Characters first..last all map to one glyph.
struct CharRange {
  std::uint32_t first, last;
  std::uint16_t glyph;
};

// A point of an outline in font units, on the curve.
struct Point {
  int x, y;
};

// A star of `points` corners centred on the origin, alternating between outer_radius and a
// small inner radius.
std::vector<Point> star(int points, int outer_radius);

// A glyf-table glyph of one closed contour through the points.
Bytes simple_glyph(std::span<const Point> contour);
// A glyf-table glyph that is the glyph `component`, unmoved.
Bytes composite_glyph(std::uint16_t component);
// A glyf-table glyph made of the glyphs `components`, in order, each unmoved.
Bytes composite_glyph(std::span<const std::uint16_t> components);
// Glyph 0 empty, glyph 1 a small star, and each glyph after it up to glyph levels + 1 a
// composite of the glyph before it: the last one is nested `levels` composites deep.
std::vector<Bytes> composite_chain(int levels);
// A CFF charstring drawing one closed contour through the points.
Bytes contour_charstring(std::span<const Point> contour);

// A 'cmap' table with one Unicode subtable of format 13 (many characters to one glyph).
Bytes range_cmap(std::span<const CharRange> ranges);

// DejaVu Sans reduced to these glyf-table glyphs (glyph 0 first) and character map; its layout,
// kerning and hinting tables dropped.
SfntTables truetype_font(std::span<const Bytes> glyphs, std::span<const CharRange> ranges);

// DejaVu Sans reduced to two glyphs without outlines, only an embedded bitmap strike for ppem
// pixels (EBLC and EBDT): glyph 0 empty, glyph 1, which every character maps to, a filled square.
SfntTables bitmap_only_font(int ppem);

// FreeSans (CFF outlines) reduced to these charstrings (glyph 0 first) and character map.
SfntTables cff_font(std::span<const Bytes> charstrings, std::span<const CharRange> ranges);

// Writes a copy of DejaVu Sans whose character map points `hole` bytes past the start of its
// table, across a hole in the file that takes no disk space.
void write_far_cmap_font(const fs::path& path, std::uint64_t hole);

}  // namespace test_fonts
