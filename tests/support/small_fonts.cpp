/*
 * Builds small test fonts byte by byte: glyf records or CFF charstrings, a format-13 character map
 * and a whole CFF table. These are grafted onto the tables of a real font. truetype_font and
 * cff_font each load a base font with read_sfnt, replace its outline tables, and finish with
 * set_common_tables, which makes metrics, post, cmap and the glyph count agree with the new
 * glyphs. write_far_cmap_font instead serializes a font with sfnt_bytes and patches its table
 * directory before writing. Existing bytes are read and patched through .at(), so a table that is
 * too short throws std::out_of_range.
 */
#include "small_fonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

#include "installed_fonts.h"

namespace test_fonts {

namespace {

// Overwrites two bytes in place, big-endian; .at() throws rather than growing out, so the position
// must already exist.
void set_u16(Bytes& out, std::size_t at, std::uint32_t v) {
  out.at(at) = static_cast<std::uint8_t>(v >> 8);
  out.at(at + 1) = static_cast<std::uint8_t>(v);
}

// Each byte is widened to 32 bits before shifting, so a top byte of 128 or more never shifts into
// an int's sign bit.
std::uint32_t get_u32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
         (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}

std::uint16_t get_u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

struct Bounds {
  int x_min, y_min, x_max, y_max;
};

// Needs at least one point, since the box starts from contour[0].
Bounds bounds_of(std::span<const Point> contour) {
  Bounds b{contour[0].x, contour[0].y, contour[0].x, contour[0].y};
  for (const Point& p : contour) {
    b.x_min = std::min(b.x_min, p.x), b.x_max = std::max(b.x_max, p.x);
    b.y_min = std::min(b.y_min, p.y), b.y_max = std::max(b.y_max, p.y);
  }
  return b;
}

void put_bounds(Bytes& out, const Bounds& b) {
  for (int v : {b.x_min, b.y_min, b.x_max, b.y_max}) put_u16(out, static_cast<std::uint16_t>(v));
}

// A CFF INDEX with 4-byte offsets.
void put_index(Bytes& out, std::span<const Bytes> items) {
  // An empty INDEX is only its 2-byte zero count, with no offset size or offsets; cff_table's
  // layout sum counts 2 bytes for each empty one.
  put_u16(out, static_cast<std::uint32_t>(items.size()));
  if (items.empty()) return;
  out.push_back(4);
  // Offsets are 1-based from the byte before the data: items of 3 and 5 bytes give offsets 1, 4,
  // 9.
  std::uint32_t offset = 1;
  put_u32(out, offset);
  for (const Bytes& item : items) put_u32(out, offset += static_cast<std::uint32_t>(item.size()));
  for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
}

// A CFF DICT operand in its fixed five-byte form, so that offsets can be known beforehand.
void put_dict_int(Bytes& out, std::int32_t v) {
  out.push_back(29);
  put_u32(out, static_cast<std::uint32_t>(v));
}

// A charstring operand as a 16-bit integer.
void put_charstring_int(Bytes& out, int v) {
  out.push_back(28);
  put_u16(out, static_cast<std::uint16_t>(v));
}

// The Top DICT holds absolute offsets of later parts, and those offsets depend on the Top DICT's
// own size; writing every operand in five bytes fixes that size before the offsets are known.
Bytes cff_table(std::span<const Bytes> charstrings) {
  const Bytes name = {'S', 'm', 'a', 'l', 'l'};
  // Operand byte 139 encodes 0 and operator 20 is defaultWidthX, so charstrings without a width
  // operand get width 0.
  const Bytes private_dict = {139, 20};  // defaultWidthX 0
  // Header, Name INDEX, Top DICT INDEX (one dict of 17 bytes), String and Global Subr INDEX.
  const std::size_t top_dict_size = 5 + 1 + 5 + 5 + 1;
  // Header 4, Name INDEX 2+1+8+5 = 16, Top DICT INDEX 2+1+8+17 = 28, two empty INDEXes of 2 each:
  // charstrings start at byte 52.
  const std::size_t charstrings_at =
      4 + (2 + 1 + 8 + name.size()) + (2 + 1 + 8 + top_dict_size) + 2 + 2;
  Bytes charstring_index;
  put_index(charstring_index, charstrings);
  Bytes top;
  put_dict_int(top, static_cast<std::int32_t>(charstrings_at));
  top.push_back(17);  // CharStrings
  // Private takes size then offset; the Private DICT sits right after the CharStrings INDEX.
  put_dict_int(top, static_cast<std::int32_t>(private_dict.size()));
  put_dict_int(top, static_cast<std::int32_t>(charstrings_at + charstring_index.size()));
  top.push_back(18);  // Private
  // Header: major version 1, minor 0, header size 4, offset size 4.
  Bytes out = {1, 0, 4, 4};
  put_index(out, std::span<const Bytes>(&name, 1));
  put_index(out, std::span<const Bytes>(&top, 1));
  put_index(out, {});
  put_index(out, {});
  // Guards the hand-made sum: if any part above changed size, the stored offsets would point at
  // the wrong bytes.
  if (out.size() != charstrings_at) throw std::logic_error("CFF layout");
  out.insert(out.end(), charstring_index.begin(), charstring_index.end());
  out.insert(out.end(), private_dict.begin(), private_dict.end());
  return out;
}

// The tables every reduced font shares: metrics for `glyphs` glyphs of the base font's first
// advance, a post table without glyph names, and the character map.
void set_common_tables(SfntTables& font, std::size_t glyphs, std::span<const CharRange> ranges) {
  Bytes& hhea = font.tables.at("hhea");
  // Glyph 0's advance in the base font, read before hmtx is replaced below; every new glyph gets
  // it.
  const std::uint16_t advance = get_u16(font.tables.at("hmtx"), 0);
  // numberOfHMetrics must equal the count of full (advance, side bearing) pairs written next.
  set_u16(hhea, 34, static_cast<std::uint32_t>(glyphs));
  Bytes hmtx;
  for (std::size_t g = 0; g < glyphs; ++g) put_u16(hmtx, advance), put_u16(hmtx, 0);
  font.set_table("hmtx", std::move(hmtx));
  // Keeps only the 32-byte post header and sets version 3.0, which carries no glyph names.
  Bytes post(font.tables.at("post").begin(), font.tables.at("post").begin() + 32);
  set_u16(post, 0, 3);
  set_u16(post, 2, 0);
  font.set_table("post", std::move(post));
  font.set_table("cmap", range_cmap(ranges));
  set_u16(font.tables.at("maxp"), 4, static_cast<std::uint32_t>(glyphs));
  for (const char* tag : {"GDEF", "GPOS", "GSUB", "MATH", "kern", "hdmx", "LTSH", "VDMX", "FFTM",
                          "fpgm", "prep", "cvt "}) {
    font.drop_table(tag);
  }
}

}  // namespace

// Even corners lie at outer_radius and odd ones at outer_radius / 16. For example, star(4, 160)
// gives (160,0), (0,10), (-160,0), (0,-10).
std::vector<Point> star(int points, int outer_radius) {
  std::vector<Point> contour;
  const int inner_radius = outer_radius / 16;
  for (int i = 0; i < points; ++i) {
    const double angle = 2 * std::numbers::pi * i / points;
    const int r = i % 2 == 0 ? outer_radius : inner_radius;
    contour.push_back({static_cast<int>(std::lround(r * std::cos(angle))),
                       static_cast<int>(std::lround(r * std::sin(angle)))});
  }
  return contour;
}

// Writes contour count 1, the box, last point index, zero instruction bytes, flags, then all x
// deltas and all y deltas. Needs at least one point.
Bytes simple_glyph(std::span<const Point> contour) {
  Bytes out;
  put_u16(out, 1);
  put_bounds(out, bounds_of(contour));
  put_u16(out, static_cast<std::uint32_t>(contour.size() - 1));
  put_u16(out, 0);  // no instructions
  // Flags: on the curve, both deltas as 16-bit values.
  out.insert(out.end(), contour.size(), 0x01);
  for (int axis = 0; axis < 2; ++axis) {
    // Deltas run from the previous point, the first from the origin: x values 5, 8, 2 store 5, 3,
    // -6.
    int last = 0;
    for (const Point& p : contour) {
      const int v = axis == 0 ? p.x : p.y;
      put_u16(out, static_cast<std::uint16_t>(v - last));
      last = v;
    }
  }
  return out;
}

Bytes composite_glyph(std::uint16_t component) {
  Bytes out;
  put_u16(out, 0xFFFF);  // -1 contours: a composite
  put_bounds(out, {0, 0, 0, 0});
  put_u16(out, 0x0003);  // 16-bit arguments that are x and y offsets; no further component
  put_u16(out, component);
  // Offsets x = 0 and y = 0, so the component is placed unmoved.
  put_u16(out, 0);
  put_u16(out, 0);
  return out;
}

// No width operand is written, so the Private DICT's default width applies; the path closes
// implicitly at endchar.
Bytes contour_charstring(std::span<const Point> contour) {
  Bytes out;
  put_charstring_int(out, contour[0].x);
  put_charstring_int(out, contour[0].y);
  out.push_back(21);  // rmoveto
  // rlineto takes up to 24 pairs within the 48-operand stack.
  std::size_t pairs = 0;
  for (std::size_t i = 1; i < contour.size(); ++i) {
    put_charstring_int(out, contour[i].x - contour[i - 1].x);
    put_charstring_int(out, contour[i].y - contour[i - 1].y);
    // A 30-point contour has 29 deltas: one rlineto after 24 pairs, another after the last 5. A
    // one-point contour gets no rlineto.
    if (++pairs == 24 || i + 1 == contour.size()) {
      out.push_back(5);
      pairs = 0;
    }
  }
  out.push_back(14);  // endchar
  return out;
}

// Version 0 and one record for platform 3, encoding 10, at offset 12, then format 13: reserved 0,
// length 16 + 12 per group, language 0, group count, then each group.
Bytes range_cmap(std::span<const CharRange> ranges) {
  Bytes out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, 3);
  put_u16(out, 10);
  put_u32(out, 12);
  put_u16(out, 13);
  put_u16(out, 0);
  put_u32(out, static_cast<std::uint32_t>(16 + 12 * ranges.size()));
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(ranges.size()));
  for (const CharRange& r : ranges)
    put_u32(out, r.first), put_u32(out, r.last), put_u32(out, r.glyph);
  return out;
}

SfntTables truetype_font(std::span<const Bytes> glyphs, std::span<const CharRange> ranges) {
  SfntTables font = read_sfnt(test_support::DEJAVU_SANS);
  Bytes glyf, loca;
  std::size_t max_points = 0;
  for (const Bytes& g : glyphs) {
    // loca holds each glyph's start and finally the end; an empty glyph gets equal neighbouring
    // offsets.
    put_u32(loca, static_cast<std::uint32_t>(glyf.size()));
    glyf.insert(glyf.end(), g.begin(), g.end());
    while (glyf.size() % 4) glyf.push_back(0);
    // In a one-contour glyph, bytes 10–11 hold the last point index, so the count is that plus
    // one; composites and empty glyphs are skipped.
    if (g.size() >= 12 && get_u16(g, 0) == 1)
      max_points = std::max<std::size_t>(max_points, get_u16(g, 10) + 1);
  }
  put_u32(loca, static_cast<std::uint32_t>(glyf.size()));
  font.set_table("glyf", std::move(glyf));
  font.set_table("loca", std::move(loca));
  // indexToLocFormat 1, matching the 32-bit loca entries above.
  set_u16(font.tables.at("head"), 50, 1);  // long loca offsets
  Bytes& maxp = font.tables.at("maxp");
  // Kept at least 1 even when every glyph is composite or empty.
  set_u16(maxp, 6, static_cast<std::uint32_t>(std::max<std::size_t>(max_points, 1)));   // maxPoints
  set_u16(maxp, 10, static_cast<std::uint32_t>(std::max<std::size_t>(max_points, 1)));  // composite
  set_common_tables(font, glyphs.size(), ranges);
  return font;
}

SfntTables cff_font(std::span<const Bytes> charstrings, std::span<const CharRange> ranges) {
  SfntTables font = read_sfnt(test_support::FREE_SANS_OTF);
  font.sfnt_version = 0x4F54544F;  // 'OTTO'
  font.set_table("CFF ", cff_table(charstrings));
  set_common_tables(font, charstrings.size(), ranges);
  return font;
}

void write_far_cmap_font(const fs::path& path, std::uint64_t hole) {
  SfntTables font = read_sfnt(test_support::DEJAVU_SANS);
  // The Windows Unicode subtable of the real map, moved `hole` bytes past the table's start.
  const Bytes& cmap = font.tables.at("cmap");
  Bytes subtable;
  // Records are 8 bytes each after a 4-byte header; if several match, the last wins. The copied
  // length is the subtable's 16-bit length field.
  for (std::size_t r = 0; r < get_u16(cmap, 2); ++r) {
    const std::size_t record = 4 + 8 * r;
    if (get_u16(cmap, record) == 3 && get_u16(cmap, record + 2) == 1) {
      const std::uint32_t at = get_u32(cmap, record + 4);
      subtable.assign(cmap.begin() + at, cmap.begin() + at + get_u16(cmap, at + 2));
    }
  }
  if (subtable.empty()) throw std::runtime_error("no Windows Unicode character map");
  Bytes header;
  put_u16(header, 0);
  put_u16(header, 1);
  put_u16(header, 3);
  put_u16(header, 1);
  put_u32(header, static_cast<std::uint32_t>(hole));
  // The table written by sfnt_bytes is only this 12-byte header.
  font.set_table("cmap", header);
  Bytes bytes = sfnt_bytes(font);
  // Find the map's directory entry and stretch its length over the hole.
  std::uint64_t cmap_at = 0;
  // Entries start at byte 12, 16 bytes each, with numTables at byte 4; tag at +0, offset at +8,
  // length at +12.
  for (std::size_t entry = 12; entry < 12 + 16 * std::size_t{get_u16(bytes, 4)}; entry += 16) {
    if (std::string(bytes.begin() + entry, bytes.begin() + entry + 4) != "cmap") continue;
    cmap_at = get_u32(bytes, entry + 8);
    // For example, hole 4096 and a 262-byte subtable give 4358, stored big-endian by hand as its
    // low 32 bits.
    const std::uint64_t length = hole + subtable.size();
    for (int i = 0; i < 4; ++i)
      bytes[entry + 12 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Seeking past the end just written leaves a gap that reads back as zeros.
  out.seekp(static_cast<std::streamoff>(cmap_at + hole));
  out.write(reinterpret_cast<const char*>(subtable.data()),
            static_cast<std::streamsize>(subtable.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace test_fonts
