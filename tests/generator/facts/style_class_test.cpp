#include "facts/style_class.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "small_fonts.h"
#include "test_support.h"

namespace gfp = generate_font_previews;

namespace {

// Facts of a font mapping ASCII and, when cjk, a few hundred hanzi.
gfp::FontFacts facts_with(bool cjk, bool latin) {
  // Only code_points is filled, so monospace and both PANOSE fields keep their defaults.
  gfp::FontFacts facts;
  if (latin) {
    // 0x20 to 0x7E gives the 95 printable ASCII characters.
    for (char32_t c = 0x20; c < 0x7F; ++c) facts.code_points.push_back(c);
  }
  if (cjk) {
    // 0x4E00 to 0x4EFF gives 256 hanzi.
    for (char32_t c = 0x4E00; c < 0x4F00; ++c) facts.code_points.push_back(c);
  }
  return facts;
}

// An absent class prints as "-", so each expectation is a single string comparison.
std::string text(const std::optional<std::string_view>& c) { return c ? std::string(*c) : "-"; }

}  // namespace

TEST(style_classes, names_in_any_language_tell_the_class) {
  struct Case {
    std::vector<std::string> names;
    bool cjk, latin;
    std::string want_cjk, want_latin;
  };
  // A class is given only for a script the facts cover: Noto Serif Display maps no hanzi and gets
  // no CJK class, and the slanted Tamil face maps no ASCII and gets no Latin class despite "Serif"
  // in its name.
  const Case cases[] = {
      {{"AR PL UMing CN", "文鼎ＰＬ细上海宋"}, true, true, "song", "serif"},
      {{"IPAMincho", "IPA明朝"}, true, true, "song", "serif"},
      {{"Baekmuk Batang", "백묵 바탕"}, true, false, "song", "-"},
      {{"cwTeX Q Fangsong", "cwTeX Q 仿宋體"}, true, false, "fangsong", "-"},  // not song
      {{"LXGW WenKai", "霞鹜文楷"}, true, true, "kai", "script"},
      {{"WenQuanYi Zen Hei"}, true, true, "hei", "sans"},
      {{"Noto Sans CJK JP"}, true, true, "hei", "sans"},
      {{"NanumSquareRound"}, true, false, "yuan", "-"},
      {{"cwTeX Q Yen", "cwTeX Q 圓體"}, true, false, "yuan", "-"},
      {{"UnGungseo", "은 궁서"}, true, false, "calligraphy", "-"},
      {{"Z003"}, false, true, "-", "-"},  // nothing said, nothing measured, no PANOSE
      {{"Noto Serif Display"}, false, true, "-", "serif"},
      {{"DejaVu Sans Mono"}, false, true, "-", "mono"},
      {{"Noto Serif Tamil Slanted"}, false, false, "-", "-"},  // no Latin alphabet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    const gfp::StyleClasses got =
        gfp::style_classes(c.names, facts_with(c.cjk, c.latin), [] { return gfp::GlyphShapes{}; });
    EXPECT_EQ(text(got.cjk), c.want_cjk);
    EXPECT_EQ(text(got.latin), c.want_latin);
  }
}

TEST(style_classes, shapes_then_panose_speak_where_the_names_do_not) {
  struct Case {
    const char* label;
    gfp::GlyphShapes shapes;
    int panose_family, panose_serif;
    bool monospace;
    std::string want_cjk, want_latin;
  };
  // "at the lines" shows that a value equal to SONG_CONTRAST or SERIF_FOOT_RATIO already counts as
  // song or serif. In the mono case, a foot ratio of 3.0 would mean serif, but the monospace flag
  // gives mono; the CJK class still follows the contrast of 1.0 to hei.
  const Case cases[] = {
      {"high contrast, footed I", {3.0, 2.5}, 0, 0, false, "song", "serif"},
      {"even strokes, plain I", {1.1, 1.0}, 0, 0, false, "hei", "sans"},
      {"at the lines", {gfp::SONG_CONTRAST, gfp::SERIF_FOOT_RATIO}, 0, 0, false, "song", "serif"},
      {"shapes outrank PANOSE", {1.0, 1.0}, 2, 2, false, "hei", "sans"},
      {"PANOSE sans serif", {}, 2, 11, false, "hei", "sans"},
      {"PANOSE serif", {}, 2, 5, false, "song", "serif"},
      {"PANOSE hand-written", {}, 3, 0, false, "handwriting", "script"},
      {"PANOSE decorative", {}, 4, 0, false, "display", "display"},
      {"the glyphs' spacing is mono", {1.0, 3.0}, 0, 0, true, "hei", "mono"},
      {"nothing to go by", {}, 0, 0, false, "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gfp::FontFacts facts = facts_with(true, true);
    facts.panose_family = c.panose_family;
    facts.panose_serif_style = c.panose_serif;
    facts.monospace = c.monospace;
    // The name carries no style word, so the decision falls to the shapes and PANOSE.
    const std::vector<std::string> names = {"Mystery 1"};
    const gfp::StyleClasses got = gfp::style_classes(names, facts, [&] { return c.shapes; });
    EXPECT_EQ(text(got.cjk), c.want_cjk);
    EXPECT_EQ(text(got.latin), c.want_latin);
  }
}

TEST(style_classes, shapes_are_measured_only_when_the_names_say_nothing) {
  int measured = 0;
  // The comma operator counts the call, then returns shapes that would mean song and serif.
  const auto measure = [&] { return ++measured, gfp::GlyphShapes{2.0, 2.0}; };
  const std::vector<std::string> named = {"Noto Serif CJK SC"}, unnamed = {"Mplus 1"};
  gfp::style_classes(named, facts_with(true, true), measure);
  EXPECT_EQ(measured, 0);
  gfp::style_classes(unnamed, facts_with(true, true), measure);
  // One measurement serves both the CJK and the Latin class of the unnamed face.
  EXPECT_EQ(measured, 1) << "once for both classes";
}

// A face whose 十 has a vertical stroke of width v and a horizontal one of height h, and whose I
// is a stem of width stem with feet of width foot, in units of a 2048 em.
gfp::GlyphShapes shapes_of_drawn(int v, int h, int stem, int foot) {
  using P = test_fonts::Point;
  // The half widths centre each part on x = 1000 in a 2000-unit box.
  const int a = v / 2, b = h / 2, s = stem / 2, f = foot / 2;
  // Twelve points trace a cross: a bar of width v running from y 0 to 2000, and a bar of height h
  // running from x 0 to 2000.
  const std::vector<P> cross = {{1000 - a, 0},    {1000 - a, 1000 - b}, {0, 1000 - b},
                                {0, 1000 + b},    {1000 - a, 1000 + b}, {1000 - a, 2000},
                                {1000 + a, 2000}, {1000 + a, 1000 + b}, {2000, 1000 + b},
                                {2000, 1000 - b}, {1000 + a, 1000 - b}, {1000 + a, 0}};
  const std::vector<P> beam = {{1000 - f, 0},    {1000 - f, 150},  {1000 - s, 150},
                               {1000 - s, 1850}, {1000 - f, 1850}, {1000 - f, 2000},
                               {1000 + f, 2000}, {1000 + f, 1850}, {1000 + s, 1850},
                               {1000 + s, 150},  {1000 + f, 150},  {1000 + f, 0}};
  // Glyph 0 is left empty, glyph 1 is the cross and glyph 2 is the I.
  const std::vector<test_fonts::Bytes> glyphs = {
      {}, test_fonts::simple_glyph(cross), test_fonts::simple_glyph(beam)};
  const std::vector<test_fonts::CharRange> map = {{U'I', U'I', 2}, {U'十', U'十', 1}};
  const test_support::TempFolder dir("shapes");
  test_fonts::write_sfnt(dir / "f.ttf", test_fonts::truetype_font(glyphs, map));
  // Face index 0 is the only face in the written file.
  return gfp::measure_glyph_shapes(dir / "f.ttf", 0);
}

TEST(measure_glyph_shapes, tells_contrast_and_feet_from_the_outlines) {
  struct Case {
    const char* label;
    int v, h, stem, foot;
    double min_contrast, max_contrast, min_foot, max_foot;
  };
  // The figures point to contrast as v/h and feet as foot/stem. For the Song-like case, 200/60 ≈
  // 3.3 and 1200/300 = 4. The ranges leave room for how the measurement is taken.
  const Case cases[] = {
      {"Song-like cross, footed I", 200, 60, 300, 1200, 2.5, 4.5, 3.0, 5.0},
      {"even cross, bare I", 150, 150, 300, 300, 0.8, 1.2, 0.9, 1.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const gfp::GlyphShapes got = shapes_of_drawn(c.v, c.h, c.stem, c.foot);
    // This stops the case before the optionals below are dereferenced.
    ASSERT_TRUE(got.hanzi_contrast && got.latin_foot_ratio);
    EXPECT_GE(*got.hanzi_contrast, c.min_contrast);
    EXPECT_LE(*got.hanzi_contrast, c.max_contrast);
    EXPECT_GE(*got.latin_foot_ratio, c.min_foot);
    EXPECT_LE(*got.latin_foot_ratio, c.max_foot);
  }
}

// Real faces land on their sides of the lines.
TEST(measure_glyph_shapes, real_faces_fall_on_their_sides) {
  const gfp::GlyphShapes hei = gfp::measure_glyph_shapes(test_support::NOTO_CJK, 0);
  ASSERT_TRUE(hei.hanzi_contrast);
  EXPECT_LT(*hei.hanzi_contrast, gfp::SONG_CONTRAST);
  const gfp::GlyphShapes sans = gfp::measure_glyph_shapes(test_support::DEJAVU_SANS, 0);
  const gfp::GlyphShapes serif = gfp::measure_glyph_shapes(test_support::DEJAVU_SERIF, 0);
  ASSERT_TRUE(sans.latin_foot_ratio && serif.latin_foot_ratio);
  EXPECT_LT(*sans.latin_foot_ratio, gfp::SERIF_FOOT_RATIO);
  EXPECT_GE(*serif.latin_foot_ratio, gfp::SERIF_FOOT_RATIO);
  EXPECT_FALSE(sans.hanzi_contrast) << "no 十 to measure";
  const gfp::GlyphShapes none = gfp::measure_glyph_shapes("/nonexistent/font.ttf", 0);
  // An unreadable path gives empty shapes rather than an error.
  EXPECT_FALSE(none.hanzi_contrast || none.latin_foot_ratio);
}
