/*
 * Tests the drawing primitives and text layout. Rounded boxes, horizontal lines and coverage
 * blending are drawn on an RGB picture and clipped at its edges, and text runs laid out from a
 * FreeType font are measured by advance and ink box, placed by anchors and drawn. Pictures are
 * checked either cell by cell through picture(), which turns each pixel into a letter, or by
 * scanning the drawn pixels for their bounds and comparing those with the run's ink box. The text
 * tests share one fixture that loads DejaVu Sans at 40 pixels. The last test builds a font whose
 * glyphs are far too large, to show layout refusing it with a message.
 */
#include "page/canvas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "page/preview_page.h"
#include "sfnt_writer.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

// These are the only colours picture() names; any other pixel, such as an antialiased edge, reads
// as '?' and fails the comparison.
constexpr Rgb WHITE{255, 255, 255}, BLACK{0, 0, 0}, FILL{240, 240, 240}, LINE{173, 173, 173};

// The picture as rows of letters: '.' white, 'B' line colour, 'F' fill, 'X' black.
std::vector<std::string> picture(const RgbImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = image.at(x, y);
      row += p == WHITE ? '.' : p == LINE ? 'B' : p == FILL ? 'F' : p == BLACK ? 'X' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(canvas, rounded_rect_has_round_corners_and_an_outline_inside_the_box) {
  RgbImage image(12, 10);
  // Traced against the expected rows, the box reads as left 1, top 1, right 10, bottom 8, with
  // both ends included. The outline's columns run from 1 to 10 and its rows from 1 to 8, and with
  // radius 3 the top and bottom rows stop two pixels short of each side.
  draw_rounded_rect(image, {1, 1, 10, 8}, 3, FILL, LINE);
  const std::vector<std::string> want = {
      "............",  //
      "...BBBBBB...",  //
      "..BFFFFFFB..",  //
      ".BFFFFFFFFB.",  //
      ".BFFFFFFFFB.",  //
      ".BFFFFFFFFB.",  //
      ".BFFFFFFFFB.",  //
      "..BFFFFFFB..",  //
      "...BBBBBB...",  //
      "............",
  };
  EXPECT_EQ(picture(image), want);
}

TEST(canvas, drawing_clips_at_the_picture_edges) {
  RgbImage image(4, 3);
  // Read the same way, this box ends at column 1 and row 1, so of its corner arc only the diagonal
  // step at (0, 0) lands in the picture.
  draw_rounded_rect(image, {-5, -5, 1, 1}, 3, FILL, LINE);
  // A line from x -10 to 100 on row 2 is cut down to the picture's four columns.
  draw_hline(image, -10, 100, 2, BLACK);
  const std::uint8_t full[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
  // The arguments after the buffer are width, rows and row stride, as the next test shows. A 3 x 3
  // patch placed at (3, -2) covers rows -2 to 0 and columns 3 to 5, so only (3, 0) is drawn.
  blend_coverage(image, 3, -2, full, 3, 3, 3, BLACK);
  // Only the box's rounded bottom-right corner shows.
  EXPECT_EQ(picture(image), (std::vector<std::string>{"B..X", "....", "XXXX"}));
}

TEST(canvas, coverage_blends_the_colour_over_the_picture) {
  // The third argument fills the picture with that colour in place of white.
  RgbImage image(3, 1, {200, 100, 0});
  const std::uint8_t coverage[3] = {0, 128, 255};
  // Each pixel becomes the colour weighted by its coverage plus the old pixel weighted by 255
  // minus the coverage, over 255 and rounded. Coverage 0 leaves the pixel as it was, and 255
  // replaces it.
  blend_coverage(image, 0, 0, coverage, 3, 1, 3, {0, 0, 255});
  EXPECT_EQ(image.at(0, 0), (Rgb{200, 100, 0}));
  // 200 * 127 / 255 = 99.6, 100 * 127 / 255 = 49.8, 255 * 128 / 255 = 128
  EXPECT_EQ(image.at(1, 0), (Rgb{100, 50, 128}));
  EXPECT_EQ(image.at(2, 0), (Rgb{0, 0, 255}));
}

// The library member is declared before the font that is loaded into it, so it is made first and
// destroyed last.
class canvas_text : public ::testing::Test {
 protected:
  FtLibrary library = new_ft_library();
  Font font = load_preview_font(library.get(), test_support::DEJAVU_SANS, 40);
};

TEST_F(canvas_text, ink_box_of_text_without_ink_lies_on_the_baseline) {
  // Spaces advance the pen but have no outlines, so the ink box falls back to the pen path: from 0
  // to the advance along the baseline, with no height.
  const TextRun spaces = layout_text(font, "   ");
  const InkBox box = spaces.ink_box();
  EXPECT_GT(spaces.advance_px(), 0);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, spaces.advance_px());
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 0);

  // With no glyphs at all, only the box's size is checked, not where it lies.
  const InkBox empty = layout_text(font, "").ink_box();
  EXPECT_EQ(empty.right - empty.left, 0);
  EXPECT_EQ(empty.bottom - empty.top, 0);
}

TEST_F(canvas_text, ink_box_holds_the_pen_path_and_the_glyphs) {
  struct Case {
    const char* text;
    bool below_baseline;
  };
  // The cases are a glyph resting on the baseline, one with a descender, a trailing space whose
  // advance passes its ink, and brackets with a descender between them.
  for (const Case c : {Case{"x", false}, Case{"Ag", true}, Case{"T ", false}, Case{"(j)", true}}) {
    SCOPED_TRACE(c.text);
    const TextRun run = layout_text(font, c.text);
    const InkBox box = run.ink_box();
    EXPECT_LE(box.left, 0);
    EXPECT_LT(box.top, 0);
    // The box reaches at least the advance because it holds the pen path, even where the ink stops
    // short of it, as in "T ".
    EXPECT_GE(box.right, run.advance_px());
    EXPECT_EQ(box.bottom > 0, c.below_baseline);

    // Drawn, the ink stays inside the box and reaches its top, bottom and (but for trailing
    // space) right edges.
    RgbImage image(200, 100);
    const int pen_x = 50, baseline = 60;
    draw_run(image, run, pen_x, baseline, BLACK);
    // The bounds start inverted so the first non-white pixel sets all four of them.
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.at(x, y) == WHITE) continue;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    EXPECT_GE(x0, pen_x + box.left);
    // The box's right edge is exclusive, hence the minus one. The ink is only bounded on this
    // side, because the trailing space leaves the box wider than the ink.
    EXPECT_LE(x1, pen_x + box.right - 1);
    EXPECT_EQ(y0, baseline + box.top);
    // The bottom edge is exclusive too. The last inked row plus one meets the baseline for glyphs
    // that sit on it, and meets the baseline plus the box's bottom for text that descends.
    EXPECT_EQ(y1 + 1, c.below_baseline ? baseline + box.bottom : baseline);
  }
}

TEST_F(canvas_text, anchors_place_the_pen_and_baseline) {
  const TextRun run = layout_text(font, "Hxg");
  const FT_Size_Metrics& metrics = font.ft_face()->size->metrics;
  // Adding 32 before the shift rounds the 26.6 fixed-point metric to whole pixels. The exact
  // expectations below rely on anchor_pen rounding the same way.
  const int ascender = static_cast<int>((metrics.ascender + 32) >> 6);
  const int descender = static_cast<int>((metrics.descender + 32) >> 6);
  ASSERT_GT(ascender, 0);
  ASSERT_LT(descender, 0);

  const PenPoint top = anchor_pen(font, run, 10, 20, Anchor::left_ascender);
  EXPECT_EQ(top.x, 10);
  EXPECT_EQ(top.baseline, 20 + ascender);

  const PenPoint base = anchor_pen(font, run, 10, 20, Anchor::left_baseline);
  EXPECT_EQ(base.x, 10);
  EXPECT_EQ(base.baseline, 20);

  // The middle of the advance width lies at x and the middle of the ascender and descender
  // lines at y, to within half a pixel.
  const PenPoint middle = anchor_pen(font, run, 100, 50, Anchor::middle_middle);
  // Doubling keeps the half-pixel check in integers: middle.x should lie half the advance to the
  // left of 100.
  EXPECT_LE(std::abs(2 * (middle.x - 100) + run.advance_px()), 1);
  // In the same way, the baseline should lie below 50 by half of the ascender plus the descender,
  // where the descender is negative.
  EXPECT_LE(std::abs(2 * (middle.baseline - 50) - (ascender + descender)), 1);
}

TEST_F(canvas_text, resizing_changes_glyph_pixels_and_shaping_together) {
  font.set_size(20);
  const TextRun small = layout_text(font, "Innovation");
  font.set_size(80);
  const TextRun large = layout_text(font, "Innovation");
  // Four times the size should give four times the advance and the ink top, to within a few pixels
  // of rounding.
  EXPECT_NEAR(large.advance_px(), 4 * small.advance_px(), 6);
  EXPECT_NEAR(large.ink_box().top, 4 * small.ink_box().top, 4);
}

TEST_F(canvas_text, glyphs_beyond_the_render_limit_are_measured_alike_but_not_drawn) {
  const std::string text = "Innovation in China 0123456789";
  const TextRun whole = layout_text(font, text);
  // The limits run from none at all to past the whole line. The limit counts pixels from the pen,
  // since only columns below 10 plus the limit are compared.
  for (int limit : {0, 37, 200, 100000}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const TextRun cut = layout_text(font, text, limit);
    const InkBox a = whole.ink_box(), b = cut.ink_box();
    // Measurement ignores the limit: the ink box and the 26.6 advance equal those of the whole
    // run.
    EXPECT_EQ(std::tie(a.left, a.top, a.right, a.bottom),
              std::tie(b.left, b.top, b.right, b.bottom));
    EXPECT_EQ(cut.advance_26_6, whole.advance_26_6);

    // Left of the limit the pixels agree; beyond the first glyph that starts past it, nothing.
    RgbImage full_image(1000, 80), cut_image(1000, 80);
    draw_run(full_image, whole, 10, 60, BLACK);
    draw_run(cut_image, cut, 10, 60, BLACK);
    for (int y = 0; y < 80; ++y) {
      // Only columns left of the pen plus the limit are compared, and the picture's width caps
      // this for the largest limit.
      for (int x = 0; x < 10 + limit && x < 1000; ++x) {
        ASSERT_EQ(cut_image.at(x, y), full_image.at(x, y)) << x << "," << y;
      }
    }
  }
}

// The edited head table is written to a temporary folder and loaded at 96 pixels, so that laying
// out a single glyph reaches the size check.
TEST(canvas_limits, a_glyph_too_large_to_draw_fails_the_text_with_a_message) {
  // DejaVu Sans with an em of 16 units instead of 2048: each glyph is 128 times its size.
  test_fonts::SfntTables tables = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  test_fonts::Bytes head = tables.tables.at("head");
  head[18] = 0, head[19] = 16;
  tables.set_table("head", head);
  const test_support::TempFolder dir("huge_glyphs");
  const fs::path path = dir / "huge.ttf";
  test_fonts::write_sfnt(path, tables);

  const FtLibrary library = new_ft_library();
  const Font font = load_preview_font(library.get(), path, 96);
  // A glyph of about 12000 x 9000 pixels. In pieces rather than a regular expression:
  // GoogleTest's own on Windows has no classes.
  EXPECT_THROW_MSG(layout_text(font, "W"), PreviewError,
                   ::testing::AllOf(::testing::HasSubstr("huge.ttf: glyph "),
                                    ::testing::HasSubstr(" is too large to draw at 96 px ("),
                                    ::testing::EndsWith(" pixels)")));
}

}  // namespace
}  // namespace generate_font_previews
