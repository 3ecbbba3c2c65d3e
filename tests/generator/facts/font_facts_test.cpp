/*
 * Tests read_font_facts, facts_at_instance and charset_coverage on fonts built byte by byte. Each
 * test copies the tables of the DEJAVU_SANS font or builds a small TrueType font, patches fields
 * at their OpenType offsets, writes the result to a temporary folder and reads it back. The
 * helpers here write big-endian fields and cmap subtables of formats 0, 4, 12 and 13, so a case
 * decides exactly which code point reaches which glyph. Cases are table-driven and labelled with
 * SCOPED_TRACE. The last test checks the reader against FreeType on every face under
 * /usr/share/fonts, and is skipped when that folder is missing.
 */
#include "facts/font_facts.h"

#include <ft2build.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "sfnt_writer.h"
#include "small_fonts.h"
#include "test_support.h"
#include "text/text_util.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using test_fonts::Bytes;
using test_fonts::put_u16;
using test_fonts::put_u32;
using test_fonts::windows_name;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Overwrites the big-endian 16-bit field at offset at and keeps only the low 16 bits of v. The
// field must already lie inside b, since nothing here grows the buffer.
void set_u16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// Goes through a file because read_font_facts takes a path. The temporary folder is removed when
// this returns, which is after the facts have been read.
gfp::FontFacts facts_of(const test_fonts::SfntTables& font) {
  const test_support::TempFolder dir("facts");
  test_fonts::write_sfnt(dir / "f.ttf", font);
  return gfp::read_font_facts(dir / "f.ttf");
}

// A character map with one subtable.
Bytes cmap_of(std::uint16_t platform, std::uint16_t encoding, const Bytes& subtable) {
  Bytes out;
  // The cmap header is version 0 with one table, followed by one encoding record. Its offset 12 is
  // the 4-byte header plus this 8-byte record, so the subtable follows straight after.
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, platform);
  put_u16(out, encoding);
  put_u32(out, 12);
  out.insert(out.end(), subtable.begin(), subtable.end());
  return out;
}

// A run of code points from first to last. In formats 4 and 12 the glyph of first is glyph, and it
// rises by one per code point; in format 13 every code point of the run maps to glyph.
struct Group {
  std::uint32_t first, last, glyph;
};

// With format 13 the layout is the same but the meaning differs: one glyph for the whole group.
// The 16-byte header holds format, reserved, length, language and group count; two groups, for
// example, give a length of 16 + 24 = 40.
Bytes format12(std::span<const Group> groups, std::uint16_t format = 12) {
  Bytes out;
  put_u16(out, format);
  put_u16(out, 0);
  put_u32(out, static_cast<std::uint32_t>(16 + 12 * groups.size()));
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(groups.size()));
  for (const Group& g : groups) {
    put_u32(out, g.first);
    put_u32(out, g.last);
    put_u32(out, g.glyph);
  }
  return out;
}

// Format 4 segments with deltas only (no glyph array); the closing 0xFFFF segment is added.
Bytes format4(std::vector<Group> segments) {
  segments.push_back({0xFFFF, 0xFFFF, 0});
  const auto n = static_cast<std::uint16_t>(segments.size());
  Bytes out;
  put_u16(out, 4);
  // The length is the 14-byte header, the 2-byte pad after the end codes and four arrays of n
  // 16-bit values, so 16 + 8n. The closing segment alone gives 24.
  put_u16(out, static_cast<std::uint16_t>(16 + 8 * n));
  put_u16(out, 0);
  put_u16(out, 2 * n);
  for (int i = 0; i < 3; ++i) put_u16(out, 0);  // search hints, unused by readers
  for (const Group& s : segments) put_u16(out, s.last);
  put_u16(out, 0);
  for (const Group& s : segments) put_u16(out, s.first);
  // idDelta is added to the code point modulo 65536. For the closing segment, (0 - 0xFFFF) &
  // 0xFFFF = 1 sends 0xFFFF to glyph 0, which maps nothing.
  for (const Group& s : segments) put_u16(out, (s.glyph - s.first) & 0xFFFF);
  // With every idRangeOffset at zero, each segment uses its delta and never a glyph array.
  for (std::uint16_t i = 0; i < n; ++i) put_u16(out, 0);
  return out;
}

// An inclusive range, used for expected results; span_of(0x50, 0x60), for example, has 17 entries.
std::vector<char32_t> span_of(char32_t first, char32_t last) {
  std::vector<char32_t> out;
  for (char32_t c = first; c <= last; ++c) out.push_back(c);
  return out;
}

test_fonts::SfntTables dejavu() { return test_fonts::read_sfnt(test_support::DEJAVU_SANS); }

// Reads maxp's numGlyphs, the big-endian field at offset 4. It is both the expected glyph_count
// and the bound at or past which mapped glyphs are dropped.
int glyphs_of_dejavu() {
  const Bytes maxp = dejavu().tables.at("maxp");
  return (maxp[4] << 8) | maxp[5];
}

}  // namespace

TEST(read_font_facts, reads_style_from_os2_post_and_head) {
  struct Case {
    const char* label;
    int weight, width, selection, panose_family, panose_spacing, fixed_pitch;
    bool drop_os2, head_italic;
    int want_weight, want_width;
    bool want_italic, want_monospace;
  };
  const Case cases[] = {
      {"plain", 400, 5, 0x40, 2, 3, 0, false, false, 400, 5, false, false},
      {"bold condensed italic", 700, 3, 0x21, 2, 3, 0, false, false, 700, 3, true, false},
      {"oblique counts as italic", 400, 5, 0x200, 2, 3, 0, false, false, 400, 5, true, false},
      {"post says fixed pitch", 400, 5, 0, 2, 3, 1, false, false, 400, 5, false, true},
      {"PANOSE Latin text monospaced", 400, 5, 0, 2, 9, 0, false, false, 400, 5, false, true},
      {"PANOSE hand-written monospaced", 400, 5, 0, 3, 3, 0, false, false, 400, 5, false, true},
      {"PANOSE decorative aspect 9 is no spacing", 400, 5, 0, 4, 9, 0, false, false, 400, 5, false,
       false},
      {"no OS/2: head's italic bit, default classes", 0, 0, 0, 0, 0, 0, true, true, 400, 5, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_fonts::SfntTables font = dejavu();
    // In OS/2, offsets 4, 6 and 62 hold usWeightClass, usWidthClass and fsSelection. In
    // fsSelection, 0x01 is italic, 0x20 bold, 0x40 regular and 0x200 oblique. Bytes 32 and 35 are
    // the PANOSE family kind and the fourth PANOSE digit.
    Bytes& os2 = font.tables.at("OS/2");
    set_u16(os2, 4, c.weight);
    set_u16(os2, 6, c.width);
    set_u16(os2, 62, c.selection);
    os2[32] = static_cast<std::uint8_t>(c.panose_family);
    os2[35] = static_cast<std::uint8_t>(c.panose_spacing);
    Bytes& post = font.tables.at("post");
    // post's isFixedPitch is a 32-bit field at offset 12. Its high half is cleared so that the low
    // half alone sets it.
    set_u16(post, 12, 0);
    set_u16(post, 14, c.fixed_pitch);
    // head's macStyle sits at offset 44, and the bit value 2 means italic. It only decides the
    // case that drops OS/2.
    set_u16(font.tables.at("head"), 44, c.head_italic ? 2 : 0);
    if (c.drop_os2) font.drop_table("OS/2");
    // Without advances the glyphs cannot overrule the flags.
    font.drop_table("hmtx");
    const gfp::FontFacts facts = facts_of(font);
    EXPECT_EQ(facts.weight_class, c.want_weight);
    EXPECT_EQ(facts.width_class, c.want_width);
    EXPECT_EQ(facts.italic, c.want_italic);
    EXPECT_EQ(facts.monospace, c.want_monospace);
    // DejaVu Sans has one face, no fvar and no colour tables, so these checks hold in every case.
    EXPECT_EQ(facts.face_count, 1);
    EXPECT_EQ(facts.glyph_count, glyphs_of_dejavu());
    EXPECT_TRUE(facts.axes.empty());
    EXPECT_TRUE(facts.colour.empty());
  }
}

TEST(read_font_facts, a_leaning_face_is_italic_whatever_its_style_bits_say) {
  for (const std::int32_t angle : {-12 * 65536, 65536 / 2, 0}) {
    SCOPED_TRACE(angle);
    test_fonts::SfntTables font = dejavu();
    set_u16(font.tables.at("OS/2"), 62, 0x40);
    Bytes& post = font.tables.at("post");
    // post's italicAngle is a 16.16 fixed value at offset 4, split here into its high and low
    // halves. The cases are -12 degrees, half a degree and upright. fsSelection says regular
    // (0x40) throughout, so only the angle can make the face italic.
    set_u16(post, 4, static_cast<std::uint32_t>(angle) >> 16);
    set_u16(post, 6, static_cast<std::uint32_t>(angle) & 0xFFFF);
    EXPECT_EQ(facts_of(font).italic, angle != 0);
  }
}

// The glyphs' advances decide against the flags: every printable ASCII character on one
// advance, half-width forms on it too, full-width characters on it or twice it.
TEST(read_font_facts, judges_monospace_by_the_glyphs_advances) {
  using test_fonts::CharRange;
  struct Case {
    const char* label;
    std::vector<CharRange> map;
    std::vector<int> advances;  // of glyphs 1, 2, 3
    int metrics;                // hhea's numberOfHMetrics; later glyphs share the last one
    bool fixed_pitch_flag, want;
  };
  const std::vector<CharRange> ascii = {{0x20, 0x7E, 1}};
  const Case cases[] = {
      {"one advance, flags say proportional", ascii, {600, 600, 600}, 4, false, true},
      {"flags say fixed, letters differ",
       {{0x20, 0x60, 1}, {0x61, 0x7E, 2}},
       {600, 500, 0},
       4,
       true,
       false},
      {"a single odd character", {{0x20, 0x7D, 1}, {0x7E, 0x7E, 2}}, {600, 601, 0}, 4, true, false},
      {"half-width Latin, full-width hanzi and kana",
       {{0x20, 0x7E, 1}, {0x3042, 0x3042, 2}, {0x4E00, 0x9FFF, 2}, {0xFF61, 0xFF9F, 1}},
       {500, 1000, 0},
       4,
       false,
       true},
      {"full-width Latin like the hanzi",
       {{0x20, 0x7E, 1}, {0x4E00, 0x9FFF, 2}},
       {1000, 1000, 0},
       4,
       false,
       true},
      {"proportional hanzi",
       {{0x20, 0x7E, 1}, {0x4E00, 0x4E2D, 2}, {0x4E2E, 0x9FFF, 3}},
       {500, 1000, 900},
       4,
       true,
       false},
      {"a wide half-width form",
       {{0x20, 0x7E, 1}, {0xFF61, 0xFF61, 3}, {0x4E00, 0x9FFF, 2}},
       {500, 1000, 1000},
       4,
       true,
       false},
      {"glyphs past the metrics share the last advance",
       {{0x20, 0x60, 1}, {0x61, 0x7E, 3}},
       {600, 600, 9},
       3,
       false,
       true},
      {"too few letters to tell: the flag stands",
       {{0x30, 0x39, 1}, {0x41, 0x41, 2}},
       {600, 500, 0},
       4,
       true,
       true},
      {"too few letters to tell: no flag", {{0x30, 0x39, 1}}, {600, 600, 600}, 4, false, false},
  };
  const Bytes square = test_fonts::simple_glyph(
      std::vector<test_fonts::Point>{{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Glyph 0 is empty and glyphs 1 to 3 share one square outline, so only hmtx tells them apart.
    const std::vector<Bytes> glyphs = {Bytes{}, square, square, square};
    test_fonts::SfntTables font = test_fonts::truetype_font(glyphs, c.map);
    Bytes hmtx;
    // The first metrics glyphs get pairs of advance and left side bearing, with 500 for glyph 0.
    // The rest get a bare side bearing and take the last advance. With metrics 3, glyph 3 reads
    // glyph 2's 600, and its listed 9 is never written.
    for (int g = 0; g < c.metrics; ++g) {
      put_u16(hmtx, g == 0 ? 500 : static_cast<std::uint32_t>(c.advances[g - 1]));
      put_u16(hmtx, 0);
    }
    for (int g = c.metrics; g < 4; ++g) put_u16(hmtx, 0);
    font.set_table("hmtx", hmtx);
    // hhea's numberOfHMetrics, at offset 34, must match the number of pairs written above.
    set_u16(font.tables.at("hhea"), 34, static_cast<std::uint32_t>(c.metrics));
    Bytes& os2 = font.tables.at("OS/2");
    // PANOSE Latin text with a fourth digit of 3 claims no monospace, so only post's flag and the
    // advances decide.
    os2[32] = 2;
    os2[35] = 3;
    set_u16(font.tables.at("post"), 14, c.fixed_pitch_flag);
    EXPECT_EQ(facts_of(font).monospace, c.want);
  }
}

TEST(read_font_facts, reads_the_character_map_that_names_characters_best) {
  const int glyphs = glyphs_of_dejavu();
  const auto g = [](int n) { return static_cast<std::uint32_t>(n); };
  struct Case {
    const char* label;
    Bytes cmap;
    std::vector<char32_t> want;
  };
  const Group ab[] = {{0x41, 0x42, 5}};
  const Group beyond_bmp[] = {{0x41, 0x41, 7}, {0x1F600, 0x1F601, 8}};
  // Consecutive glyphs from 0 put 0x30 on glyph 0, so it is dropped, while 0x31 and 0x32 get
  // glyphs 1 and 2. The run starting at the last glyph gives 0x40 that glyph, and 0x41 points one
  // past the count.
  const Group to_glyph_zero_and_past_the_end[] = {{0x30, 0x32, 0}, {0x40, 0x41, g(glyphs - 1)}};
  // Only the first group's 17 points, 0x50 to 0x60, are expected. 0x55 to 0x58 lie inside that
  // group, and 0x40 to 0x45, listed after it, are expected to be absent.
  const Group overlapping[] = {{0x50, 0x60, 3}, {0x55, 0x58, 3}, {0x40, 0x45, 3}};
  // Format 13 maps 0 to 0xFFFFFFFF onto glyph 1. The expected result is the 0x110000 code points
  // from 0 to U+10FFFF; 0 is included because its glyph is 1, not 0.
  const Group everything[] = {{0, 0xFFFFFFFF, 1}};
  const Case cases[] = {
      {"format 4, glyph 0 and glyphs past the font's count are not mapped",
       cmap_of(3, 1, format4({{0x20, 0x22, 0}, {0x61, 0x62, 3}, {0x70, 0x71, g(glyphs - 1)}})),
       {0x21, 0x22, 0x61, 0x62, 0x70}},
      {"format 12", cmap_of(3, 10, format12(beyond_bmp)), {0x41, 0x1F600, 0x1F601}},
      {"format 12: consecutive glyphs, first to glyph 0, last past the count",
       cmap_of(3, 10, format12(to_glyph_zero_and_past_the_end)),
       {0x31, 0x32, 0x40}},
      {"format 13: many characters to one glyph", cmap_of(0, 6, format12(ab, 13)), {0x41, 0x42}},
      {"overlapping groups: each code point once, later ones clipped",
       cmap_of(3, 10, format12(overlapping, 13)), span_of(0x50, 0x60)},
      {"a group over the whole code space ends at U+10FFFF",
       cmap_of(3, 10, format12(everything, 13)), span_of(0, 0x10FFFF)},
      {"symbol fonts keep their private codes",
       cmap_of(3, 0, format4({{0xF041, 0xF042, 3}})),
       {0xF041, 0xF042}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_fonts::SfntTables font = dejavu();
    font.set_table("cmap", c.cmap);
    const gfp::FontFacts facts = facts_of(font);
    // Large expectations are checked by size and by both ends, so a failure does not print over a
    // million values.
    if (c.want.size() > 100) {
      ASSERT_EQ(facts.code_points.size(), c.want.size());
      EXPECT_EQ(facts.code_points.front(), c.want.front());
      EXPECT_EQ(facts.code_points.back(), c.want.back());
    } else {
      EXPECT_EQ(facts.code_points, c.want);
    }
  }

  // Macintosh Roman codes read as their characters; a Unicode subtable beside it wins.
  Bytes mac;
  // A format 0 subtable holds format, length and language, then one glyph byte per code. Its
  // length is 262: 6 header bytes plus 256 glyph bytes.
  put_u16(mac, 0);
  put_u16(mac, 262);
  put_u16(mac, 0);
  // Codes 0x41 and 0x80 reach glyph 3. In Mac Roman, 0x80 is Ä, so U+00C4 is expected rather than
  // U+0080.
  for (int code = 0; code < 256; ++code) mac.push_back(code == 0x41 || code == 0x80 ? 3 : 0);
  test_fonts::SfntTables font = dejavu();
  font.set_table("cmap", cmap_of(1, 0, mac));
  EXPECT_EQ(facts_of(font).code_points, (std::vector<char32_t>{0x41, 0xC4}));
}

TEST(read_font_facts, reads_axes_instances_colour_and_faces) {
  // fvar: weight 100-900 named by name ID 256, width unnamed; three instances, the last
  // without a name.
  Bytes fvar;
  // The fvar header is version 1.0, axes at offset 16, a reserved 2, two axes of 20 bytes each and
  // three instances of 12 bytes each.
  for (std::uint32_t v : {1u, 0u, 16u, 2u, 2u, 20u, 3u, 12u}) put_u16(fvar, v);
  // An axis record is the tag, then minimum, default and maximum in 16.16 fixed, then flags and a
  // name ID: 4 + 12 + 2 + 2 = 20 bytes.
  const auto axis = [&](const char* tag, int min, int def, int max, int name_id) {
    for (int i = 0; i < 4; ++i) fvar.push_back(static_cast<std::uint8_t>(tag[i]));
    for (int v : {min, def, max}) put_u32(fvar, static_cast<std::uint32_t>(v * 65536));
    put_u16(fvar, 0);
    put_u16(fvar, name_id);
  };
  axis("wght", 100, 400, 900, 256);
  axis("wdth", 75, 100, 100, 999);
  // An instance record is a name ID, flags and one 16.16 coordinate per axis: 2 + 2 + 8 = 12
  // bytes, with no PostScript name ID.
  const auto instance = [&](int name_id, int weight, int width) {
    put_u16(fvar, name_id);
    put_u16(fvar, 0);
    put_u32(fvar, static_cast<std::uint32_t>(weight * 65536));
    put_u32(fvar, static_cast<std::uint32_t>(width * 65536));
  };
  instance(257, 100, 100);
  instance(258, 700, 100);
  // Name ID 999 has no record, so this instance is expected to appear as its coordinates, wght=700
  // wdth=75.
  instance(999, 700, 75);
  const gfp::NameRecord names[] = {
      windows_name(0x409, 4, u"Test"),   windows_name(0x409, 256, u"Weight"),
      windows_name(0x804, 256, u"字重"), windows_name(0x409, 257, u"Thin"),
      windows_name(0x409, 258, u"Bold"),
  };
  test_fonts::SfntTables variable = test_fonts::dejavu_with_names(names);
  variable.set_table("fvar", fvar);
  // COLR version 1 with base glyph records of version 0 and a list of one paint record.
  Bytes colr;
  // Version 1 with two base glyph records, zero offsets and zero layers fills the 14-byte version
  // 0 header. Five 32-bit offsets follow. The first is 34 = 14 + 5 * 4, which points just past
  // them at a base glyph list count of 1.
  for (std::uint32_t v : {1u, 2u}) put_u16(colr, v);
  for (std::uint32_t v : {0u, 0u}) put_u32(colr, v);
  put_u16(colr, 0);
  for (std::uint32_t v : {34u, 0u, 0u, 0u, 0u, 1u}) put_u32(colr, v);
  variable.set_table("COLR", colr);
  // A sbix table of eight zero bytes is still expected to be listed. COLRv0 is expected for the
  // nonzero base record count, and COLRv1 for the one-entry paint list.
  variable.set_table("sbix", Bytes(8));

  const gfp::FontFacts facts = facts_of(variable);
  ASSERT_EQ(facts.axes.size(), 2u);
  EXPECT_EQ(facts.axes[0].tag, "wght");
  EXPECT_EQ(facts.axes[0].name, "字重");  // the naming rules' choice
  EXPECT_EQ(facts.axes[0].min, 100);
  EXPECT_EQ(facts.axes[0].def, 400);
  EXPECT_EQ(facts.axes[0].max, 900);
  EXPECT_EQ(facts.axes[1].name, "wdth");  // no such name: the tag
  EXPECT_THAT(facts.instances, ElementsAre("Thin", "Bold", "wght=700 wdth=75"));
  EXPECT_THAT(facts.colour, ElementsAre("COLRv0", "COLRv1", "sbix"));

  const test_support::TempFolder dir("facts");
  // Face 1 of the collection is the variable font, so index 1 reaches its three instances. Face 2
  // is plain DejaVu Sans and has none.
  const test_fonts::SfntTables faces[] = {dejavu(), variable, dejavu()};
  test_fonts::write_collection(dir / "three.ttc", faces);
  EXPECT_EQ(gfp::read_font_facts(dir / "three.ttc", 1).face_count, 3);
  EXPECT_EQ(gfp::read_font_facts(dir / "three.ttc", 1).instances.size(), 3u);
  EXPECT_TRUE(gfp::read_font_facts(dir / "three.ttc", 2).instances.empty());

  // A packed font says the same as the unpacked one.
  test_fonts::write_bytes(dir / "packed.woff", test_fonts::woff_bytes(variable));
  const gfp::FontFacts packed = gfp::read_font_facts(dir / "packed.woff");
  EXPECT_EQ(packed.instances, facts.instances);
  EXPECT_EQ(packed.colour, facts.colour);
  EXPECT_EQ(packed.code_points, facts.code_points);
  EXPECT_EQ(packed.glyph_count, facts.glyph_count);

  test_support::write_bytes(dir / "no.ttf", "not a font at all");
  EXPECT_THROW_MSG(gfp::read_font_facts(dir / "no.ttf"), gfp::PreviewError,
                   HasSubstr("cannot be read as a font"));
}

// A named instance's weight, width and slant are where it stands on the axes that carry them;
// without such an axis it keeps the face's.
TEST(facts_at_instance, reads_weight_width_and_slant_from_the_instances_place) {
  gfp::FontFacts face;
  face.weight_class = 400;
  face.width_class = 5;
  face.italic = true;
  // Builds axes that carry only the given tags. The ranges are left at zero because the cases
  // depend only on tag order and the place.
  const auto axes = [](std::initializer_list<const char*> tags) {
    std::vector<gfp::VariationAxis> out;
    for (const char* tag : tags) out.push_back({tag, tag, 0, 0, 0});
    return out;
  };
  struct Case {
    const char* label;
    std::vector<gfp::VariationAxis> axes;
    std::vector<double> place;
    int weight, width;
    bool italic;
  };
  const Case cases[] = {
      {"weight and width", axes({"wght", "wdth"}), {712.4, 75}, 712, 3, true},
      {"a width between classes goes to the nearest", axes({"wdth"}), {140}, 400, 8, true},
      {"a weight beyond the classes' range is held to it", axes({"wght"}), {1500}, 1000, 5, true},
      {"upright on ital", axes({"ital"}), {0}, 400, 5, false},
      {"italic on ital", axes({"ital", "wght"}), {1, 300}, 300, 5, true},
      {"slanted on slnt", axes({"slnt"}), {-10}, 400, 5, true},
      {"upright on slnt", axes({"slnt"}), {0}, 400, 5, false},
      {"an axis the place does not reach is left alone",
       axes({"opsz", "wght"}),
       {12},
       400,
       5,
       true},
  };
  // Worked cases: wght 712.4 rounds to 712, and wdth 75 is class 3. wdth 140 is nearer class 8
  // (150) than class 7 (125). wght 1500 is held to 1000. A nonzero slnt or an ital of 1 makes the
  // instance italic, and zero makes it upright. The place {12} reaches only opsz, so the weight
  // stays at the face's 400.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    face.axes = c.axes;
    // Only the place varies between cases. Its values follow face.axes by position, so a shorter
    // place leaves the later axes at the face's values.
    const gfp::FontFacts at = gfp::facts_at_instance(face, {1, 256, std::nullopt, c.place});
    EXPECT_EQ(at.weight_class, c.weight);
    EXPECT_EQ(at.width_class, c.width);
    EXPECT_EQ(at.italic, c.italic);
  }
}

// Tables that claim far more than they hold, or ask for the whole code space many times over,
// must cost no more than one pass over it.
TEST(read_font_facts, stays_bounded_on_hostile_tables) {
  // 200,000 groups each cover the whole Unicode range from glyph 1 and overlap completely. Reading
  // them must take one pass over the code space, not one pass per group.
  std::vector<Group> groups(200000, Group{0, 0x10FFFF, 1});
  test_fonts::SfntTables font = dejavu();
  font.set_table("cmap", cmap_of(3, 10, format12(groups)));
  // fvar claiming 65,535 instances of 16,000 axes in a table of a few bytes.
  Bytes fvar;
  // The header claims 16,000 axes of 20 bytes and 0xFFFF instances of 0xFFFF bytes, yet the table
  // ends after these 16 bytes.
  for (std::uint32_t v : {1u, 0u, 16u, 0u, 16000u, 20u, 0xFFFFu, 0xFFFFu}) put_u16(fvar, v);
  font.set_table("fvar", fvar);
  const gfp::FontFacts facts = facts_of(font);
  // Code point c gets glyph 1 + c, so only 0 to glyphs - 2 reach an existing glyph. That makes 1 +
  // (glyphs - 2) code points in all.
  EXPECT_EQ(facts.code_points.size(), 1u + static_cast<std::size_t>(glyphs_of_dejavu() - 2));
  EXPECT_TRUE(facts.axes.empty());
  EXPECT_TRUE(facts.instances.empty());
}

TEST(charset_coverage, counts_each_set) {
  // The sets come in a fixed order, and the expected vectors below follow that order by position.
  const std::span<const gfp::CoverageSet> sets = gfp::coverage_sets();
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (const gfp::CoverageSet& s : sets)
    sizes.emplace_back(std::string(s.id), s.code_points.size());
  EXPECT_THAT(sizes, ElementsAre(std::pair{"latin", 95}, std::pair{"greek", 49},
                                 std::pair{"cyrillic", 66}, std::pair{"gb2312", 6763},
                                 std::pair{"general_standard", 8105}, std::pair{"big5", 5401},
                                 std::pair{"jis_x_0208", 6355}, std::pair{"ks_x_1001", 2350}));
  // Sorts the points before calling charset_coverage, then returns each set's covered count in the
  // sets' order.
  const auto covered = [](std::vector<char32_t> points) {
    std::sort(points.begin(), points.end());
    std::vector<std::size_t> out;
    for (const gfp::CharsetCoverage& c : gfp::charset_coverage(points)) out.push_back(c.covered);
    return out;
  };
  // 体 is in the Simplified sets and JIS, 體 in Big5 and JIS, 한 in KS X 1001, ς in Greek.
  EXPECT_THAT(covered({U'体'}), ElementsAre(0, 0, 0, 1, 1, 0, 1, 0));
  EXPECT_THAT(covered({U'體', U'한', U'ς', U'Ж', U'~'}), ElementsAre(1, 1, 1, 0, 0, 1, 1, 1));
  EXPECT_THAT(covered({}), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
  // Each set's own points, plus U+10FFFF, which lies in no set, must cover that set fully.
  // Removing its first point must leave total - 1, read at the same position in the second result.
  for (const gfp::CoverageSet& s : sets) {
    SCOPED_TRACE(std::string(s.id));
    std::vector<char32_t> all(s.code_points.begin(), s.code_points.end());
    all.push_back(0x10FFFF);
    const std::vector<gfp::CharsetCoverage> got = gfp::charset_coverage(all);
    const auto mine = std::find_if(got.begin(), got.end(), [&](auto& c) { return c.id == s.id; });
    EXPECT_EQ(mine->covered, mine->total);
    all.erase(all.begin());
    EXPECT_EQ(gfp::charset_coverage(all)[static_cast<std::size_t>(mine - got.begin())].covered,
              mine->total - 1);
  }
}

// FreeType reads the same tables its own way; on real fonts both must agree.
TEST(read_font_facts, agree_with_freetype_on_every_installed_face) {
  const fs::path root = "/usr/share/fonts";
  if (!fs::is_directory(root)) GTEST_SKIP() << "no system font folder";
  const gfp::FtLibrary library = gfp::new_ft_library();
  int faces = 0, variable = 0, monospace = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = gfp::to_lower(entry.path().extension().string());
    // Extensions are compared case-insensitively. Each face of a collection is visited by index.
    if (!entry.is_regular_file() || (ext != ".ttf" && ext != ".otf" && ext != ".ttc")) continue;
    for (int index = 0;; ++index) {
      SCOPED_TRACE(entry.path().string() + " face " + std::to_string(index));
      const gfp::FontFace font = gfp::open_face(library.get(), entry.path(), index);
      FT_Face face = font.face.get();
      const gfp::FontFacts facts = gfp::read_font_facts(entry.path(), index);
      EXPECT_EQ(facts.face_count, face->num_faces);
      EXPECT_EQ(facts.glyph_count, face->num_glyphs);
      const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
      // The reader's italic is expected to match FreeType's italic style flag or a nonzero post
      // italicAngle.
      EXPECT_EQ(facts.italic, (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ||
                                  (post && post->italicAngle != 0));
      if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        EXPECT_EQ(facts.weight_class, os2->usWeightClass);
        EXPECT_EQ(facts.width_class, os2->usWidthClass);
      }
      // FreeType's own advances of printable ASCII: any two that differ rule monospace out.
      std::vector<FT_Fixed> advances;
      if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        for (FT_ULong c = 0x20; c < 0x7F; ++c) {
          FT_Fixed advance = 0;
          const FT_UInt glyph = FT_Get_Char_Index(face, c);
          if (glyph != 0 && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
            advances.push_back(advance);
          }
        }
      }
      // Monospace is ruled out only when all 95 printable ASCII characters have glyphs and at
      // least two advances differ. When the advances are equal, the reader's judgment goes
      // unchecked.
      if (advances.size() == 95 && std::adjacent_find(advances.begin(), advances.end(),
                                                      std::not_equal_to<>()) != advances.end()) {
        EXPECT_FALSE(facts.monospace);
      }
      monospace += facts.monospace;
      std::vector<char32_t> mapped;
      if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        FT_UInt glyph = 0;
        // FreeType walks the Unicode charmap in ascending order and skips glyph 0, so code_points
        // must match it in order and with the same gaps.
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0;
             c = FT_Get_Next_Char(face, c, &glyph)) {
          mapped.push_back(static_cast<char32_t>(c));
        }
      }
      EXPECT_EQ(facts.code_points, mapped);
      FT_MM_Var* mm = nullptr;
      if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &mm) == 0) {
        ASSERT_EQ(facts.axes.size(), mm->num_axis);
        for (FT_UInt a = 0; a < mm->num_axis; ++a) {
          // FreeType gives axis values in 16.16 fixed, hence the factor 65536.
          EXPECT_EQ(facts.axes[a].min * 65536, mm->axis[a].minimum);
          EXPECT_EQ(facts.axes[a].def * 65536, mm->axis[a].def);
          EXPECT_EQ(facts.axes[a].max * 65536, mm->axis[a].maximum);
        }
        EXPECT_EQ(facts.instances.size(), mm->num_namedstyles);
        FT_Done_MM_Var(library.get(), mm);
        ++variable;
      } else {
        EXPECT_TRUE(facts.axes.empty());
      }
      ++faces;
      // The loop ends on num_faces, so a file holding one face stops after index 0.
      if (index + 1 >= face->num_faces) break;
    }
  }
  // Prints how many faces were checked, so a run that only skipped or found few fonts shows up in
  // the log.
  std::cout << "[ facts    ] " << faces << " faces, " << variable << " variable, " << monospace
            << " monospaced\n";
  EXPECT_GT(faces, 0);
}
