#include "page/color_glyphs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "budget/page_budget.h"
#include "face_fonts.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "page/preview_page.h"
#include "small_fonts.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using ::testing::HasSubstr;

constexpr Rgb RED{255, 0, 0}, BLUE{0, 0, 255}, GREEN{0, 128, 0};

// A colour test font, written to a folder of its own, at size_px pixels.
struct TestFace {
  test_support::TempFolder folder{"color"};
  FtLibrary library = new_ft_library();
  Font font;
  TestFace(const test_fonts::SfntTables& tables, int size_px)
      : font(load_preview_font(library.get(), write(tables), size_px)) {}
  fs::path write(const test_fonts::SfntTables& tables) {
    test_fonts::write_sfnt(folder / "font.ttf", tables);
    return folder / "font.ttf";
  }
};

TEST(color_glyphs, colr_layers_are_laid_in_palette_order_with_the_text_colour_for_its_own) {
  const int size = 200;
  TestFace face(test_fonts::colr_font(), size);
  const TextRun run = layout_text(face.font, "A", std::numeric_limits<int>::max(), GREEN);
  RgbImage image(120, 100, BG);
  const int pen_x = 10, baseline = 90;
  draw_run(image, run, pen_x, baseline, GREEN);
  // The pixel at a point given in font units (2048 an em) from the pen on the baseline.
  auto at = [&](int x, int y) {
    return image.at(pen_x + x * size / 2048, baseline - 1 - y * size / 2048);
  };
  EXPECT_EQ(at(150, 650), RED);    // the first layer, where nothing lies over it
  EXPECT_EQ(at(280, 250), BLUE);   // the second over it
  EXPECT_EQ(at(350, 350), GREEN);  // the third takes the text's colour
  EXPECT_EQ(at(50, 350), BG);
  EXPECT_EQ(at(350, 750), BG);

  // The glyph's box is the layers' together, whatever the base glyph's own outline.
  ASSERT_EQ(run.glyphs.size(), 1u);
  EXPECT_TRUE(run.glyphs[0].color);
  EXPECT_NEAR(run.glyphs[0].left, 100 * size / 2048, 1);
  const InkBox ink = run.ink_box();
  EXPECT_NEAR(ink.top, -700 * size / 2048, 1);
  EXPECT_EQ(ink.bottom, 0);
}

TEST(color_glyphs, colour_bitmaps_are_scaled_to_each_size) {
  struct Case {
    const char* label;
    test_fonts::SfntTables tables;
    double strike_ascender;  // the ascender at its strike: CBLC's own, or hhea's 1901 of 2048
  };
  for (const auto& [label, tables, strike_ascender] :
       {Case{"CBDT", test_fonts::cbdt_font(), 24},
        Case{"sbix", test_fonts::sbix_font(), 1901 * 32 / 2048.0}}) {
    for (int size : {12, 16, 21, 32, 64, 96}) {
      SCOPED_TRACE(std::string(label) + " at " + std::to_string(size) + " px");
      TestFace face(tables, size);
      const TextRun run = layout_text(face.font, "A");
      ASSERT_EQ(run.glyphs.size(), 1u);
      const TextRun::Glyph& g = run.glyphs[0];
      // The strike's 32 pixels of a 32-pixel em, at this em.
      EXPECT_TRUE(g.color);
      EXPECT_EQ(g.width, size);
      EXPECT_EQ(g.rows, size);
      EXPECT_EQ(g.top, -size);  // the bitmap stands on the baseline
      EXPECT_EQ(run.advance_px(), size);
      EXPECT_NEAR(face.font.ascender_px(), strike_ascender * size / 32.0, 1);

      RgbImage image(size + 20, size + 20, BG);
      draw_run(image, run, 10, size + 10, FG);
      const int x = 10 + g.left, y = 10;
      // Red over blue inside a clear border of an eighth.
      EXPECT_EQ(image.at(x + size / 2, y + size * 5 / 16), RED);
      EXPECT_EQ(image.at(x + size / 2, y + size * 11 / 16), BLUE);
      EXPECT_EQ(image.at(x + size / 32, y + size / 2), BG);
    }
  }
}

TEST(color_glyphs, a_colour_page_keeps_the_geometry_of_its_glyph_boxes) {
  // The COLR font's layers together cover its square, so its page stands exactly where the
  // square font's does, only in colour.
  const test_support::TempFolder t("color_page");
  test_fonts::write_sfnt(t / "colr.ttf", test_fonts::colr_font());
  test_fonts::write_sfnt(t / "plain.ttf", test_fonts::square_font(u"Plain", u"Plain"));
  const FtLibrary library = new_ft_library();
  Font ui = load_ui_font(library.get(), 12);
  std::vector<std::vector<WaterfallLine>> lines;
  std::vector<RgbImage> pages;
  for (const char* file : {"colr.ttf", "plain.ttf"}) {
    Font face = load_preview_font(library.get(), t / file, 21);
    pages.push_back(draw_page(FontMeta{"x", "Version 1.0", "TrueType Outlines"}, ui, face));
    RgbImage scratch(CANVAS_W, CANVAS_H, BG);
    lines.push_back(draw_waterfall(scratch, ui, face, 188));
  }
  ASSERT_EQ(lines[0].size(), lines[1].size());
  for (std::size_t i = 0; i < lines[0].size(); ++i) {
    EXPECT_EQ(std::tie(lines[0][i].y, lines[0][i].baseline, lines[0][i].next_y),
              std::tie(lines[1][i].y, lines[1][i].baseline, lines[1][i].next_y));
  }
  int red = 0, black = 0;
  for (int y = 113; y < CANVAS_H; ++y) {
    for (int x = 0; x < CANVAS_W; ++x) {
      red += pages[0].at(x, y) == RED;
      black += pages[1].at(x, y) == FG;
    }
  }
  EXPECT_GT(red, 1000);
  EXPECT_GT(black, 1000);
}

TEST(color_glyphs, the_page_budget_bounds_scaled_colour_bitmaps) {
  // A strike of one pixel an em: at 96 pixels its 32-pixel bitmap alone would take 36 MB.
  PageBudget budget;
  const FtLibrary library = budget.new_library();
  const test_support::TempFolder t("strike_budget");
  test_fonts::write_sfnt(t / "tiny-strike.ttf", test_fonts::cbdt_font(1));
  Font font = load_preview_font(library.get(), t / "tiny-strike.ttf", 96);
  font.set_budget(&budget);
  EXPECT_THROW_MSG(layout_text(font, "A"), PreviewError,
                   HasSubstr("glyph 1 at 96 px (3072 x 3072 pixels) takes the page past the "
                             "32.0 MB it may use for drawing"));
}

TEST(scale_pixels, keeps_flat_colour_and_averages_edges) {
  // Premultiplied BGRA: a 4 x 2 picture, left half opaque blue, right half clear.
  std::vector<std::uint8_t> from;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::vector<std::uint8_t> px =
          x < 2 ? std::vector<std::uint8_t>{255, 0, 0, 255} : std::vector<std::uint8_t>(4, 0);
      from.insert(from.end(), px.begin(), px.end());
    }
  }
  std::vector<std::uint8_t> half(2 * 1 * BGRA);
  scale_pixels(from.data(), 4, 2, 4 * BGRA, BGRA, half.data(), 2, 1);
  EXPECT_EQ(half, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0}));
  std::vector<std::uint8_t> one(BGRA);
  scale_pixels(from.data(), 4, 2, 4 * BGRA, BGRA, one.data(), 1, 1);
  EXPECT_EQ(one, (std::vector<std::uint8_t>{128, 0, 0, 128}));
  // Enlarged, the flat parts stay flat.
  std::vector<std::uint8_t> big(12 * 6 * BGRA);
  scale_pixels(from.data(), 4, 2, 4 * BGRA, BGRA, big.data(), 12, 6);
  EXPECT_EQ(big[(3 * 12 + 0) * BGRA + 3], 255);
  EXPECT_EQ(big[(3 * 12 + 11) * BGRA + 3], 0);
}

}  // namespace
}  // namespace generate_font_previews
