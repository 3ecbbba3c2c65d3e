// FreeType reads the packed forms that need a library of its own: WOFF2 through Brotli, colour
// bitmap strikes through libpng. Both builds link them, so the same font gives the same result
// on every platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "packed_fonts.h"
#include "page/preview_page.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
using test_support::TempFolder;

// Repacking a font as WOFF2 must not change its preview. Both pages must match in size and in
// every pixel.
TEST(font_formats, a_woff2_font_draws_the_page_of_the_font_it_packs) {
  const TempFolder dir("woff2");
  struct Case {
    const char* label;
    gfp::fs::path source;
    const char* packed;
  };
  const Case cases[] = {
      {"TrueType outlines", test_support::DEJAVU_SANS, "DejaVu Sans.ttf"},
      {"CFF outlines", test_support::FREE_SANS_OTF, "FreeSans.otf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The source's sfnt tables are packed into WOFF2 bytes and written under the packed name.
    test_fonts::write_bytes(dir / c.packed,
                            test_fonts::woff2_bytes(test_fonts::read_sfnt(c.source)));
    const gfp::RgbImage want = gfp::draw_page(c.source);
    const gfp::RgbImage got = gfp::draw_page(dir / c.packed);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
  }
}

// A bitmap-only face is built from DejaVu Sans's tables with one 4×2 PNG strike at 16 ppem. Its
// glyph must load as BGRA with each colour scaled by alpha.
TEST(font_formats, a_png_strike_glyph_loads_as_premultiplied_bgra) {
  const TempFolder dir("png_strike");
  const test_fonts::Rgba picture[] = {
      {255, 0, 0, 255},     {0, 255, 0, 255},  {0, 0, 255, 128}, {9, 9, 9, 0},
      {255, 255, 255, 255}, {10, 20, 30, 255}, {0, 0, 0, 255},   {255, 255, 255, 0},
  };
  // Colour order is swapped, and alpha 0 gives all zeros. The half-transparent blue pixel keeps
  // alpha 128, and its blue becomes 128.
  const std::vector<std::uint8_t> want_bgra = {
      0,   0,   255, 255, 0,  255, 0,  255, 128, 0, 0, 128, 0, 0, 0, 0,
      255, 255, 255, 255, 30, 20,  10, 255, 0,   0, 0, 255, 0, 0, 0, 0,
  };
  const gfp::fs::path path = dir / "colour.ttf";
  test_fonts::write_sfnt(
      path, test_fonts::colour_bitmap_font(test_fonts::read_sfnt(test_support::DEJAVU_SANS),
                                           test_fonts::png_bytes(4, 2, picture), 4, 2, 16));

  const gfp::FtLibrary library = gfp::new_ft_library();
  const gfp::FontFace font = gfp::open_face(library.get(), path, 0);
  FT_Face face = font.face.get();
  EXPECT_FALSE(FT_IS_SCALABLE(face));
  EXPECT_TRUE(FT_HAS_COLOR(face));
  ASSERT_EQ(face->num_fixed_sizes, 1);
  // y_ppem is in 26.6 fixed point, so 16 pixels reads as 16 * 64.
  EXPECT_EQ(face->available_sizes[0].y_ppem, 16 * 64);
  // A face without outlines needs a strike selected before any glyph loads.
  ASSERT_EQ(FT_Select_Size(face, 0), 0);
  // FT_LOAD_COLOR asks for the colour bitmap in BGRA form.
  const FT_Error error = FT_Load_Glyph(face, 1, FT_LOAD_COLOR);
  ASSERT_EQ(error, 0) << gfp::ft_error_text(error);

  const FT_Bitmap& bitmap = face->glyph->bitmap;
  EXPECT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_BGRA);
  ASSERT_EQ(bitmap.width, 4u);
  ASSERT_EQ(bitmap.rows, 2u);
  std::vector<std::uint8_t> got;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows are copied one at a time, stepping by pitch, so any padding at the end of a row is
    // skipped.
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    got.insert(got.end(), line, line + 4 * bitmap.width);
  }
  EXPECT_EQ(got, want_bgra);
}
