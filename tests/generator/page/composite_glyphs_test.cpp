/*
 * Tests CompositeGlyphs, which counts the components beneath a TrueType glyph. It refuses, with a
 * PreviewError, glyphs nested deeper than MAX_DEPTH and glyphs built from more than 1000
 * components. Each test writes a small font of hand-made glyphs through open_glyphs, opens it with
 * FreeType and asks components() about chosen glyph ids. The cases cover shared parts, chains
 * entered at different levels, a cycle, and a font with CFF outlines. One CompositeGlyphs object
 * answers many queries in a row, so the cases also show that earlier answers and refusals do not
 * change later ones.
 */
#include "page/composite_glyphs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "small_fonts.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_fonts::Bytes;
using ::testing::HasSubstr;

// The chain lengths below are taken from the class, while the expected messages spell the depth
// out as 100 and 101 levels.
constexpr int MAX_DEPTH = CompositeGlyphs::MAX_DEPTH;

// The library member comes before the face, so it is made first and destroyed last.
struct Opened {
  FtLibrary library = new_ft_library();
  FontFace face;
};

// Writes the glyphs as a TrueType font and opens it.
Opened open_glyphs(const test_support::TempFolder& dir, const std::vector<Bytes>& glyphs) {
  const fs::path path = dir / "composites.ttf";
  // The cmap maps the printable ASCII range to glyph 1.
  test_fonts::write_sfnt(path, test_fonts::truetype_font(glyphs, {{{0x20, 0x7E, 1}}}));
  Opened opened;
  opened.face = open_face(opened.library.get(), path, 0);
  return opened;
}

std::vector<std::uint16_t> times(std::uint16_t glyph, int count) {
  return std::vector<std::uint16_t>(static_cast<std::size_t>(count), glyph);
}

TEST(composite_glyphs, count_components_and_refuse_too_deep_or_too_many) {
  // Glyph 1 is a star; glyphs 2 to MAX_DEPTH + 2 a chain of composites over it.
  std::vector<Bytes> glyphs = test_fonts::composite_chain(MAX_DEPTH + 1);
  const auto add = [&](Bytes glyph) {
    glyphs.push_back(std::move(glyph));
    return static_cast<unsigned>(glyphs.size() - 1);
  };
  const auto composite = [&](std::vector<std::uint16_t> parts) {
    return static_cast<std::uint16_t>(add(test_fonts::composite_glyph(parts)));
  };
  // Glyph ids are handed out in the order the glyphs are added. at_most holds exactly a thousand
  // stars, and one_more holds one more than that.
  const std::uint16_t at_most = composite(times(1, 1000));
  const std::uint16_t one_more = composite(times(1, 1001));
  const std::uint16_t three = composite({2, 1});  // glyph 2, its star, and a star
  // shared has three direct parts, and each of its two uses of three adds that glyph's own three,
  // giving 3 + 2 * 3 = 9.
  const std::uint16_t shared = composite({three, three, 1});
  const std::uint16_t tens = composite(times(1, 10));
  const std::uint16_t hundreds = composite(times(tens, 10));       // 10 + 10 * 10
  const std::uint16_t thousands = composite(times(hundreds, 10));  // 10 + 10 * 110
  // reaches_past holds at_most, which already counts 1000, plus one star, so it passes the limit
  // by one.
  const std::uint16_t reaches_past = composite({at_most, 1});
  // The id of the next glyph to be added. That glyph points to the one after it, which points back
  // to it.
  const auto cycle = static_cast<std::uint16_t>(glyphs.size());
  composite({static_cast<std::uint16_t>(cycle + 1)});
  composite({cycle});

  const test_support::TempFolder dir("composites");
  const Opened font = open_glyphs(dir, glyphs);
  // One object is built and queried for every case in order. Glyph 51, for example, is asked about
  // after the top of its own chain was refused.
  CompositeGlyphs composites(font.face.face.get());
  struct Case {
    const char* label;
    unsigned glyph;
    std::int64_t components;  // -1: refused, with the message below
    const char* refusal;
  };
  const Case cases[] = {
      {"a simple glyph", 1, 0, ""},
      {"one level", 2, 1, ""},
      {"the deepest allowed", MAX_DEPTH + 1, MAX_DEPTH, ""},
      {"one level too deep", MAX_DEPTH + 2, -1,
       "composites.ttf: glyph 102 is a composite nested 101 levels deep, more than the 100 that "
       "can be drawn"},
      {"in the chain, after its top was refused", 51, 50, ""},
      {"the most components allowed", at_most, 1000, ""},
      {"one component too many", one_more, -1,
       "is a composite of more than 1000 components, too many to draw"},
      {"a part used twice counts twice", shared, 3 + 2 * 3, ""},
      {"ten times ten, then ten times that", thousands, -1, "more than 1000 components"},
      {"a part already known to be large", reaches_past, -1, "more than 1000 components"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.components < 0) {
      EXPECT_THROW_MSG(composites.components(c.glyph, "composites.ttf"), PreviewError,
                       HasSubstr(c.refusal));
    } else {
      EXPECT_EQ(composites.components(c.glyph, "composites.ttf"), c.components);
    }
  }
  // A cycle is FreeType's to refuse, which it does at once.
  EXPECT_NO_THROW(composites.components(cycle, "composites.ttf"));
  // What is let through, FreeType loads.
  FT_Face face = font.face.face.get();
  // A pixel size is set first so that FT_Load_Glyph has a size to load at.
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 21), 0);
  EXPECT_EQ(FT_Load_Glyph(face, MAX_DEPTH + 1, FT_LOAD_DEFAULT), 0);
  // FT_ERROR_BASE strips the module bits from the error so it can be compared with the plain code.
  EXPECT_EQ(FT_ERROR_BASE(FT_Load_Glyph(face, cycle, FT_LOAD_DEFAULT)), FT_Err_Invalid_Composite);
}

TEST(composite_glyphs, deep_chains_are_refused_with_their_depth_wherever_they_are_entered) {
  const test_support::TempFolder dir("deep_chain");
  // This builds a chain of 20000 composites, where glyph n sits n - 1 levels above the star.
  const Opened font = open_glyphs(dir, test_fonts::composite_chain(20000));
  CompositeGlyphs composites(font.face.face.get());
  // The list enters deep before shallow and asks for 20001 twice. Each message must give the
  // entered glyph's own depth, whatever was asked before.
  for (const unsigned glyph : {20001u, 10001u, 20001u, 200u, 150u}) {
    SCOPED_TRACE(glyph);
    EXPECT_THROW_MSG(composites.components(glyph, "chain.ttf"), PreviewError,
                     "chain.ttf: glyph " + std::to_string(glyph) + " is a composite nested " +
                         std::to_string(glyph - 1) + " levels deep, more than the 100 that can " +
                         "be drawn");
  }
  // Glyph 101 lies exactly MAX_DEPTH levels deep, so it still counts, even after deeper refusals
  // in the same chain.
  EXPECT_EQ(composites.components(101, "chain.ttf"), 100);
}

TEST(composite_glyphs, faces_without_truetype_outlines_have_none) {
  const test_support::TempFolder dir("cff_composites");
  const std::vector<Bytes> charstrings = {test_fonts::contour_charstring(test_fonts::star(4, 100)),
                                          test_fonts::contour_charstring(test_fonts::star(8, 400))};
  test_fonts::write_sfnt(dir / "small.otf", test_fonts::cff_font(charstrings, {{{0x20, 0x7E, 1}}}));
  const FtLibrary library = new_ft_library();
  const FontFace face = open_face(library.get(), dir / "small.otf", 0);
  CompositeGlyphs composites(face.face.get());
  // A CFF font has no TrueType composites, so glyph 1 counts zero components.
  EXPECT_EQ(composites.components(1, "small.otf"), 0);
}

}  // namespace
}  // namespace generate_font_previews
