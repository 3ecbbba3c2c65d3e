#include "face_fonts.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include "packed_fonts.h"
#include "small_fonts.h"

namespace test_fonts {

namespace {

// The glyph of cbdt_font and sbix_font: 32 x 32 pixels, red over blue inside a clear border.
constexpr int BITMAP_SIZE = 32;
constexpr int BORDER = 4;

Bytes glyph_png() {
  std::vector<Rgba> pixels;
  for (int y = 0; y < BITMAP_SIZE; ++y) {
    for (int x = 0; x < BITMAP_SIZE; ++x) {
      const bool inside =
          x >= BORDER && y >= BORDER && x < BITMAP_SIZE - BORDER && y < BITMAP_SIZE - BORDER;
      pixels.push_back(!inside ? CLEAR : y < BITMAP_SIZE / 2 ? RED : BLUE);
    }
  }
  return png_bytes(BITMAP_SIZE, BITMAP_SIZE, pixels);
}

Bytes square(int x0, int y0, int x1, int y1) {
  const std::vector<Point> contour = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return simple_glyph(contour);
}

// Every character the page draws with the previewed font, onto the colour glyph; the space
// stays glyph 0, which is empty.
const std::vector<CharRange> PAGE_CHARACTERS = {
    {0x21, 0x7E, COLOR_GLYPH}, {0x4E00, 0x9FFF, COLOR_GLYPH}, {0xFF0C, 0xFF0C, COLOR_GLYPH}};

// A font of an empty glyph 0 and the square as glyph 1, with `more` glyphs after them. Each
// glyph's left side bearing is its left edge, where FreeType places the outline.
SfntTables glyph_font(std::vector<Bytes> more = {}) {
  std::vector<Bytes> glyphs = {Bytes{}, square(100, 0, 600, 700)};
  glyphs.insert(glyphs.end(), more.begin(), more.end());
  SfntTables font = truetype_font(glyphs, PAGE_CHARACTERS);
  Bytes& hmtx = font.tables.at("hmtx");
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    if (glyphs[g].size() < 4) continue;
    hmtx[4 * g + 2] = glyphs[g][2], hmtx[4 * g + 3] = glyphs[g][3];  // xMin
  }
  return font;
}

std::vector<generate_font_previews::NameRecord> family_names(std::u16string_view family,
                                                             std::u16string_view full_name) {
  return {windows_name(0x409, 1, family), windows_name(0x409, 4, full_name),
          windows_name(0x409, 16, family)};
}

// Packed deltas of one axis for n points: all zero, or as 16-bit words.
void put_deltas(Bytes& out, const std::vector<int>& deltas) {
  const bool zero = std::all_of(deltas.begin(), deltas.end(), [](int d) { return d == 0; });
  out.push_back(static_cast<std::uint8_t>((zero ? 0x80 : 0x40) | (deltas.size() - 1)));
  if (!zero) {
    for (int d : deltas) put_u16(out, static_cast<std::uint16_t>(d));
  }
}

// A variation of the square: its right edge (points 2 and 3) and its advance (phantom point 1)
// move by `grow` units, for all of its points.
Bytes square_tuple(int grow) {
  Bytes data = {0};  // all points
  put_deltas(data, {0, 0, grow, grow, 0, grow, 0, 0});
  put_deltas(data, std::vector<int>(8, 0));
  return data;
}

void put_color_record(Bytes& out, Rgba c) { out.insert(out.end(), {c.b, c.g, c.r, c.a}); }

}  // namespace

SfntTables square_font(std::u16string_view family, std::u16string_view full_name) {
  SfntTables font = glyph_font();
  font.set_table("name", build_name_table(family_names(family, full_name)));
  return font;
}

Bytes square_collection(std::u16string_view family, std::span<const std::u16string> full_names) {
  std::vector<SfntTables> faces;
  for (const std::u16string& name : full_names) faces.push_back(square_font(family, name));
  return collection_bytes(faces);
}

SfntTables variable_font(std::span<const NamedStyle> styles, const Axis& axis) {
  SfntTables font = glyph_font();
  std::vector<generate_font_previews::NameRecord> names =
      family_names(u"Velmora Var", u"Velmora Var Regular");
  names.push_back(windows_name(0x409, 256, u"Weight"));
  Bytes fvar;
  put_u16(fvar, 1), put_u16(fvar, 0);
  put_u16(fvar, 16), put_u16(fvar, 2);  // axes at 16
  put_u16(fvar, 1), put_u16(fvar, 20);  // one axis of 20 bytes
  put_u16(fvar, static_cast<std::uint32_t>(styles.size())), put_u16(fvar, 8);
  fvar.insert(fvar.end(), axis.tag, axis.tag + 4);
  for (int v : {axis.min, axis.default_value, axis.max}) {
    put_u32(fvar, static_cast<std::uint32_t>(v) << 16);
  }
  put_u16(fvar, 0), put_u16(fvar, 256);
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const auto name_id = static_cast<std::uint16_t>(257 + i);
    if (!styles[i].name.empty()) names.push_back(windows_name(0x409, name_id, styles[i].name));
    put_u16(fvar, name_id), put_u16(fvar, 0);
    put_u32(fvar, static_cast<std::uint32_t>(styles[i].value) << 16);
  }
  font.set_table("fvar", fvar);
  font.set_table("name", build_name_table(names));

  // The square's two tuples, wider at the axis's end and narrower at its start.
  const Bytes wider = square_tuple(500), narrower = square_tuple(-300);
  Bytes glyph;
  put_u16(glyph, 2);          // tuples, no shared points
  put_u16(glyph, 4 + 2 * 6);  // their data after the two headers
  for (const auto& [data, peak] : {std::pair{&wider, 0x4000u}, std::pair{&narrower, 0xC000u}}) {
    put_u16(glyph, static_cast<std::uint32_t>(data->size()));
    put_u16(glyph, 0x8000 | 0x2000);  // its own peak and its own points
    put_u16(glyph, peak);
  }
  glyph.insert(glyph.end(), wider.begin(), wider.end());
  glyph.insert(glyph.end(), narrower.begin(), narrower.end());
  Bytes gvar;
  put_u16(gvar, 1), put_u16(gvar, 0);
  put_u16(gvar, 1), put_u16(gvar, 0);  // one axis, no shared tuples
  put_u32(gvar, 20 + 3 * 4);
  put_u16(gvar, 2), put_u16(gvar, 1);  // two glyphs, 32-bit offsets
  put_u32(gvar, 20 + 3 * 4);
  put_u32(gvar, 0), put_u32(gvar, 0), put_u32(gvar, static_cast<std::uint32_t>(glyph.size()));
  gvar.insert(gvar.end(), glyph.begin(), glyph.end());
  font.set_table("gvar", gvar);
  return font;
}

namespace {

// Gives the colour glyph the layers, each a glyph and its palette entry (0xFFFF: the text's
// colour), with a palette of red and blue.
void set_layers(SfntTables& font, std::span<const std::array<std::uint16_t, 2>> layers) {
  Bytes colr;
  put_u16(colr, 0);   // version
  put_u16(colr, 1);   // base glyph records
  put_u32(colr, 14);  // at
  put_u32(colr, 20);  // layer records at
  put_u16(colr, static_cast<std::uint32_t>(layers.size()));
  put_u16(colr, COLOR_GLYPH), put_u16(colr, 0);
  put_u16(colr, static_cast<std::uint32_t>(layers.size()));
  for (const auto& [glyph, color] : layers) put_u16(colr, glyph), put_u16(colr, color);
  font.set_table("COLR", colr);
  Bytes cpal;
  put_u16(cpal, 0);   // version
  put_u16(cpal, 2);   // entries a palette
  put_u16(cpal, 1);   // palettes
  put_u16(cpal, 2);   // colour records
  put_u32(cpal, 14);  // colour records at
  put_u16(cpal, 0);   // the palette's first record
  put_color_record(cpal, RED);
  put_color_record(cpal, BLUE);
  font.set_table("CPAL", cpal);
}

}  // namespace

SfntTables colr_font() {
  SfntTables font = glyph_font(
      {square(100, 0, 600, 700), square(250, 200, 450, 500), square(330, 300, 370, 400)});
  const std::array<std::uint16_t, 2> layers[] = {{2, 0}, {3, 1}, {4, 0xFFFF}};
  set_layers(font, layers);
  return font;
}

SfntTables layered_font(const Bytes& layer, int count) {
  SfntTables font = glyph_font({layer});
  const std::vector<std::array<std::uint16_t, 2>> layers(static_cast<std::size_t>(count), {2, 0});
  set_layers(font, layers);
  return font;
}

SfntTables cbdt_font(int ppem) {
  return colour_bitmap_font(glyph_font(), glyph_png(), BITMAP_SIZE, BITMAP_SIZE, ppem);
}

SfntTables sbix_font() {
  SfntTables font = glyph_font();
  // The bitmap's advance, as cbdt_font's: its own 32 pixels of 32 an em.
  Bytes& hmtx = font.tables.at("hmtx");
  hmtx[4 * COLOR_GLYPH] = 2048 >> 8, hmtx[4 * COLOR_GLYPH + 1] = 2048 & 0xFF;
  const std::uint16_t glyphs = 2;
  const Bytes png = glyph_png();
  Bytes sbix;
  put_u16(sbix, 1);  // version
  put_u16(sbix, 1);  // flags: bit 0 is always set
  put_u32(sbix, 1);  // one strike
  put_u32(sbix, 12);
  // The strike: ppem, ppi, then the offsets of each glyph's data and of its end.
  put_u16(sbix, BITMAP_SIZE), put_u16(sbix, 72);
  const std::uint32_t data_at = 4 + 4 * (glyphs + 1);
  put_u32(sbix, data_at);  // glyph 0: no data
  put_u32(sbix, data_at);  // glyph 1
  put_u32(sbix, data_at + 8 + static_cast<std::uint32_t>(png.size()));
  put_u16(sbix, 0), put_u16(sbix, 0);  // origin offset
  sbix.insert(sbix.end(), {'p', 'n', 'g', ' '});
  sbix.insert(sbix.end(), png.begin(), png.end());
  font.set_table("sbix", sbix);
  return font;
}

}  // namespace test_fonts
