/*
 * Tests the preview page: the point-to-pixel rounding, where the page puts its separators,
 * buttons, labels, header and alphabets, how the waterfall of sample sizes steps down the page,
 * and how render_preview writes the picture through a temporary file and reports failures. Two
 * altered copies of DejaVu Sans, one with no outlines and one with a shrunken em, reach the
 * waterfall's edge cases. ink_bands and ink_bounds measure what was drawn by comparing pixels with
 * the background. Each expectation is then checked against the fonts' own metrics and text layout
 * rather than against fixed pixel counts.
 */
#include "page/preview_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "platform/path_rules.h"
#include "sfnt_writer.h"
#include "test_platform.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_fonts::Bytes;
using test_support::DEJAVU_SANS;
using test_support::NOTO_CJK;
using test_support::read_bytes;
using test_support::TempFolder;
using test_support::thrown_text;
using test_support::write_bytes;
using ::testing::AllOf;
using ::testing::Ge;
using ::testing::Le;
using ::testing::StartsWith;

// The header test expects these three values on the page's three header lines: name, version and
// format.
const FontMeta META{"Test Sans", "Version 1.0", "TrueType"};

// Reads a big-endian 16-bit value, the byte order of sfnt tables; the bytes 0x01 0x00 give 256.
std::uint16_t get_u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// DejaVu Sans with every glyph outline empty: no text drawn in it has ink.
fs::path font_without_ink(const fs::path& dir) {
  // Offset 4 of maxp holds the glyph count, and offset 50 of head holds the loca format, where any
  // nonzero value means 4-byte offsets.
  test_fonts::SfntTables font = test_fonts::read_sfnt(DEJAVU_SANS);
  const std::size_t glyphs = get_u16(font.tables.at("maxp"), 4);
  const bool long_offsets = get_u16(font.tables.at("head"), 50) != 0;
  // A loca of glyphs + 1 zero offsets makes each glyph start and end at 0, so every glyph has an
  // empty outline.
  font.set_table("loca", Bytes((glyphs + 1) * (long_offsets ? 4 : 2), 0));
  font.set_table("glyf", Bytes(4, 0));
  const fs::path path = dir / "no-ink.ttf";
  test_fonts::write_sfnt(path, font);
  return path;
}

// DejaVu Sans with an em eight times smaller than its outlines: every glyph is huge.
fs::path tall_font(const fs::path& dir) {
  // Offset 18 of head holds units per em; dividing it by 8 (2048 would become 256) scales every
  // outline up eightfold at any pixel size.
  test_fonts::SfntTables font = test_fonts::read_sfnt(DEJAVU_SANS);
  Bytes head = font.tables.at("head");
  const std::uint16_t em = get_u16(head, 18) / 8;
  // Writes the new em back big-endian, high byte first.
  head[18] = static_cast<std::uint8_t>(em >> 8), head[19] = static_cast<std::uint8_t>(em);
  font.set_table("head", head);
  const fs::path path = dir / "tall.ttf";
  test_fonts::write_sfnt(path, font);
  return path;
}

// The UI font and a previewed face, as a page loads them.
struct PageFonts {
  // Members are built in declaration order, so the library exists before either font, and the 12
  // px UI font loads before the face at 21.
  FtLibrary library = new_ft_library();
  Font ui = load_ui_font(library.get(), 12);
  Font face;
  explicit PageFonts(const fs::path& path) : face(load_preview_font(library.get(), path, 21)) {}
};

// Runs of rows that hold anything but background between columns x0 and x1 (exclusive).
struct Band {
  int top, bottom;  // both included
};
// Scans the rows from y0 up to y1 (exclusive); a row is inked when any pixel in [x0, x1) differs
// from BG, and neighbouring inked rows join one band. If rows 5 and 6 have ink, 7 and 8 are blank
// and 9 has ink, the result is {5,6} and {9,9}; open remembers whether the row above was inked.
std::vector<Band> ink_bands(const RgbImage& page, int x0, int x1, int y0, int y1) {
  std::vector<Band> bands;
  bool open = false;
  for (int y = y0; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = page.at(x, y) != BG;
    if (ink && !open) bands.push_back({y, y});
    if (ink) bands.back().bottom = y;
    open = ink;
  }
  return bands;
}

// The smallest box holding every pixel of the area that is none of the given colours.
Box ink_bounds(const RgbImage& page, Box area, std::initializer_list<Rgb> ignore) {
  // The area is inclusive on both ends. The box starts inverted, so an area with nothing drawn
  // returns x1 = y1 = -1, which the tests read as "nothing there".
  Box box{page.width, page.height, -1, -1};
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      const Rgb p = page.at(x, y);
      if (std::find(ignore.begin(), ignore.end(), p) != ignore.end()) continue;
      box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

// Rounds a 26.6 fixed-point value to whole pixels by adding half a pixel (32/64) before the shift:
// 736 (11.5 px) gives 12, and 704 (11 px) gives 11.
int whole_px(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

TEST(pt_to_px, rounds_ties_to_even_and_never_gives_zero) {
  struct Case {
    double pt;
    int dpi, px;
  };
  // Expected px is pt * dpi / 72, rounded half to even and raised to 1 at the least. For example 9
  // pt at 12 dpi is 1.5 and gives 2, 15 pt is 2.5 and gives 2, 21 pt is 3.5 and gives 4, 3 pt is
  // 0.5 and rounds to 0 before being raised to 1, and 10.125 pt at 96 dpi is 13.5 and gives 14.
  std::vector<Case> cases = {
      {8, 96, 11},    {9, 96, 12},   {12, 96, 16},     {16, 96, 21},     {18, 96, 24},
      {24, 96, 32},   {36, 96, 48},  {48, 96, 64},     {60, 96, 80},     {72, 96, 96},
      {9, 12, 2},     {15, 12, 2},   {21, 12, 4},      {3, 12, 1},       {0, 96, 1},
      {-5, 96, 1},    {1, 1, 1},     {1.5, 96, 2},     {0.375, 96, 1},   {1.875, 96, 2},
      {2.625, 96, 4}, {7.5, 96, 10}, {10.125, 96, 14}, {11.625, 96, 16}, {0.8, 96, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pt) + " pt at " + std::to_string(c.dpi) + " dpi");
    EXPECT_EQ(pt_to_px(c.pt, c.dpi), c.px);
  }
}

// Each test gets a freshly drawn DejaVu Sans page, so a test that resizes a font does not change
// another test's page.
class page_layout : public ::testing::Test {
 protected:
  PageFonts fonts{DEJAVU_SANS};
  RgbImage page = draw_page(META, fonts.ui, fonts.face);
};

TEST_F(page_layout, separators_stop_at_the_margins) {
  ASSERT_EQ(page.width, 800);
  ASSERT_EQ(page.height, 720);
  // Rows 112 and 180 are the two separators; they run from column 12 to 788 inclusive, and every
  // other pixel on those rows is background.
  for (int y : {112, 180}) {
    for (int x = 0; x < page.width; ++x) {
      SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y));
      ASSERT_EQ(page.at(x, y), x >= 12 && x <= 788 ? LINE_COLOR : BG);
    }
  }
}

TEST_F(page_layout, buttons_are_rounded_boxes_on_their_corner_pixels) {
  // Boxes are inclusive: each button covers 90 - 12 + 1 = 79 columns and 38 - 14 + 1 = 25 rows,
  // with columns 91 to 97 left empty between the two.
  for (Box b : {Box{12, 14, 90, 38}, Box{98, 14, 176, 38}}) {
    SCOPED_TRACE("button at x " + std::to_string(b.x0));
    struct Pixel {
      int x, y;
      Rgb want;
    };
    const int mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
    const Pixel pixels[] = {
        // outside the box
        {b.x0 - 1, my, BG},
        {b.x1 + 1, my, BG},
        {mx, b.y0 - 1, BG},
        {mx, b.y1 + 1, BG},
        // the outline on all four edges, inside the box
        {b.x0, my, BUTTON_BORDER},
        {b.x1, my, BUTTON_BORDER},
        {mx, b.y0, BUTTON_BORDER},
        {mx, b.y1, BUTTON_BORDER},
        // rounded corners: the corner pixels themselves are cut away
        {b.x0, b.y0, BG},
        {b.x1, b.y0, BG},
        {b.x0, b.y1, BG},
        {b.x1, b.y1, BG},
        {b.x0 + 1, b.y0 + 1, BUTTON_BORDER},
        {b.x1 - 1, b.y1 - 1, BUTTON_BORDER},
        {b.x0 + 3, b.y0, BUTTON_BORDER},
        {b.x0, b.y0 + 3, BUTTON_BORDER},
        // the fill
        {b.x0 + 2, b.y0 + 2, BUTTON_BG},
        {b.x1 - 2, b.y1 - 2, BUTTON_BG},
        {b.x0 + 4, my, BUTTON_BG},
    };
    for (const Pixel& p : pixels) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      EXPECT_EQ(page.at(p.x, p.y), p.want);
    }
    // Exactly 79 x 25 pixels are the button's.
    const Box drawn = ink_bounds(page, {0, 0, 200, 45}, {BG});
    EXPECT_EQ(drawn.y0, 14);
    EXPECT_EQ(drawn.y1, 38);
  }
  // Across both buttons together, the drawn area runs from column 12 to column 176.
  EXPECT_EQ(ink_bounds(page, {0, 0, 200, 45}, {BG}).x0, 12);
  EXPECT_EQ(ink_bounds(page, {0, 0, 200, 45}, {BG}).x1, 176);
  // An x1 of -1 means that no pixel in the gap differs from the background.
  EXPECT_EQ(ink_bounds(page, {91, 0, 97, 45}, {BG}).x1, -1);  // the gap between them
}

TEST_F(page_layout, button_labels_are_centred_on_their_points) {
  fonts.ui.set_size(12);
  const FT_Size_Metrics& m = fonts.ui.ft_face()->size->metrics;
  // Multiplying a whole pixel count by 32 gives half of it in 26.6, so this is the rounded middle
  // of the ascender and the (negative) descender. With an ascender of 11 and a descender of -3 it
  // is 4, so a baseline 4 below the centre puts the text from 7 above the centre to 7 below it.
  const int middle_line = whole_px(whole_px(m.ascender) * 32 + whole_px(m.descender) * 32);
  struct Label {
    const char* text;
    Box button;
    int cx, cy;
  };
  for (const Label& l :
       {Label{"打印(P)", {12, 14, 90, 38}, 51, 26}, Label{"安装(I)", {98, 14, 176, 38}, 137, 26}}) {
    SCOPED_TRACE(l.text);
    const TextRun run = layout_text(fonts.ui, l.text);
    const InkBox ink = run.ink_box();
    // The pen starts half the advance to the left of the centre; the advance is halved in 26.6
    // before it is rounded.
    const int pen_x = l.cx - whole_px(run.advance_26_6 / 2);
    const int baseline = l.cy + middle_line;
    // Leaving out the outline, and skipping the fill and border colours, leaves only the label's
    // ink to measure.
    const Box inner{l.button.x0 + 1, l.button.y0 + 1, l.button.x1 - 1, l.button.y1 - 1};
    const Box label = ink_bounds(page, inner, {BUTTON_BG, BUTTON_BORDER});
    // Glyph boxes are whole pixels, so the ink may stop short of them by a pixel.
    EXPECT_THAT(label.x0, AllOf(Ge(pen_x + ink.left), Le(pen_x + ink.left + 1)));
    EXPECT_THAT(label.x1, AllOf(Le(pen_x + ink.right - 1), Ge(pen_x + ink.right - 2)));
    EXPECT_THAT(label.y0, AllOf(Ge(baseline + ink.top), Le(baseline + ink.top + 1)));
    EXPECT_THAT(label.y1, AllOf(Le(baseline + ink.bottom - 1), Ge(baseline + ink.bottom - 2)));
    // Centred: as much room on either side, give or take the glyphs' side bearings.
    EXPECT_LE(std::abs((label.x0 - inner.x0) - (inner.x1 - label.x1)), 3);
    EXPECT_LE(std::abs((label.y0 - inner.y0) - (inner.y1 - label.y1)), 3);
  }
}

TEST_F(page_layout, header_lines_hang_from_their_ascender_lines) {
  fonts.ui.set_size(12);
  // Each header line's y is its ascender line, so its baseline lies one ascender below it.
  const int ascender = whole_px(fonts.ui.ft_face()->size->metrics.ascender);
  struct Line {
    int y;
    std::string text;
  };
  for (const Line& line :
       {Line{50, "字体名称: Test Sans"}, Line{70, "版本: Version 1.0"}, Line{90, "TrueType"}}) {
    SCOPED_TRACE(line.text);
    const InkBox ink = layout_text(fonts.ui, line.text).ink_box();
    const Box drawn = ink_bounds(page, {0, line.y, 799, line.y + 19}, {BG});
    const int baseline = line.y + ascender;
    EXPECT_THAT(drawn.y0, AllOf(Ge(baseline + ink.top), Le(baseline + ink.top + 1)));
    EXPECT_THAT(drawn.y1, AllOf(Le(baseline + ink.bottom - 1), Ge(baseline + ink.bottom - 2)));
    // The text starts at the 12 px margin, and the glyphs' left side bearing can move the first
    // ink up to 2 px further right.
    EXPECT_THAT(drawn.x0, AllOf(Ge(12), Le(14)));
  }
}

TEST_F(page_layout, upper_case_alphabet_starts_after_the_lower_case_ink_box) {
  fonts.face.set_size(21);
  const InkBox lower = layout_text(fonts.face, CHARSET_LOWER).ink_box();
  const InkBox upper = layout_text(fonts.face, CHARSET_UPPER).ink_box();
  // The capitals start 28 px after the point where the lower-case ink ends, and both rows start at
  // the 12 px margin.
  const int upper_x = 12 + lower.right + 28;
  // Rows 122 to 149 hold the alphabets, between the separators at 112 and 180.
  const int rows_y0 = 122, rows_y1 = 149;
  EXPECT_THAT(ink_bounds(page, {0, rows_y0, 799, rows_y1}, {BG}).x0, AllOf(Ge(12), Le(14)));
  // Nothing between the two alphabets, then the capitals' ink.
  EXPECT_EQ(
      ink_bounds(page, {12 + lower.right, rows_y0, upper_x + upper.left - 1, rows_y1}, {BG}).x1,
      -1);
  EXPECT_THAT(ink_bounds(page, {12 + lower.right, rows_y0, 799, rows_y1}, {BG}).x0,
              AllOf(Ge(upper_x + upper.left), Le(upper_x + upper.left + 1)));
}

// Whether the page's size column shows exactly the size labels with their ascender lines at
// the given rows, drawn alone in the 11 px UI font.
::testing::AssertionResult size_column_shows(const RgbImage& page, Font& ui,
                                             const std::vector<WaterfallLine>& lines,
                                             const std::vector<int>& ascender_lines) {
  // A different count fails before any pixel is compared, since each label needs its own ascender
  // line.
  if (lines.size() != ascender_lines.size()) {
    return ::testing::AssertionFailure() << lines.size() << " lines drawn";
  }
  ui.set_size(11);
  // The reference shows only the labels, drawn at x 14 in FG, so any other ink in columns 0 to 47
  // below row 180 also makes the comparison fail.
  RgbImage want(page.width, page.height, BG);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    draw_text(want, ui, 14, ascender_lines[i], std::to_string(lines[i].pt), FG);
  }
  for (int y = 181; y < page.height; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (page.at(x, y) != want.at(x, y)) {
        return ::testing::AssertionFailure() << "differs at " << x << "," << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether two pictures agree on the rows from y0 down and the columns from x0 to the narrower
// picture's width.
bool same_area(const RgbImage& a, const RgbImage& b, int x0, int y0) {
  for (int y = y0; y < std::min(a.height, b.height); ++y) {
    for (int x = x0; x < std::min(a.width, b.width); ++x) {
      if (a.at(x, y) != b.at(x, y)) return false;
    }
  }
  return true;
}

TEST(waterfall, ordinary_face_draws_all_seven_sizes_each_beside_its_label) {
  PageFonts fonts(NOTO_CJK);
  const RgbImage page = draw_page(META, fonts.ui, fonts.face);
  // Drawn again on a page wide enough for whole lines, so that their ink can be measured.
  RgbImage wide(4000, CANVAS_H, BG);
  const std::vector<WaterfallLine> lines = draw_waterfall(wide, fonts.ui, fonts.face, 188);
  // Below row 180 the real page matches the wide one up to 800 columns, so the page draws this
  // same waterfall from y 188, cut off at its right edge.
  EXPECT_TRUE(same_area(page, wide, 0, 181));

  ASSERT_EQ(lines.size(), 7u);
  // Columns from 48 rightwards hold the samples; the size labels sit to the left of them.
  const std::vector<Band> samples = ink_bands(wide, 48, wide.width, 181, 720);
  ASSERT_EQ(samples.size(), 7u);
  std::vector<int> label_lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(std::to_string(lines[i].pt) + " pt");
    EXPECT_EQ(lines[i].pt, SAMPLE_SIZES_PT[i]);
    // Lines are chained: each line begins at the next_y of the one before.
    EXPECT_EQ(lines[i].y, i == 0 ? 188 : lines[i - 1].next_y);
    EXPECT_EQ(samples[i].top, lines[i].y);  // the line's ink begins at y
    // The depth counts the inked rows from the baseline down: with a baseline at 220 and the ink
    // ending at 224, the depth is 5, and next_y is 220 + 5 + 6 = 231 below 48 pt.
    const int depth = samples[i].bottom + 1 - lines[i].baseline;
    EXPECT_EQ(lines[i].next_y, lines[i].baseline + std::max(depth, 2) + (lines[i].pt < 48 ? 6 : 4));
    // Each size label's ascender line lies 2 px below its line's top.
    label_lines.push_back(lines[i].y + 2);
  }
  EXPECT_TRUE(size_column_shows(page, fonts.ui, lines, label_lines));
}

TEST(waterfall, face_without_ink_steps_by_the_minimum_depth_and_gap) {
  const TempFolder dir("no_ink");
  PageFonts fonts(font_without_ink(dir.path()));
  const RgbImage page = draw_page(META, fonts.ui, fonts.face);
  // Charset and sample lines are blank.
  EXPECT_TRUE(ink_bands(page, 48, 800, 113, 180).empty());
  EXPECT_TRUE(ink_bands(page, 48, 800, 181, 720).empty());
  RgbImage scratch(CANVAS_W, CANVAS_H, BG);
  const std::vector<WaterfallLine> lines = draw_waterfall(scratch, fonts.ui, fonts.face, 188);
  // The steps of 8 and then 6 fit next_y = y + 2 + gap, with the minimum depth of 2 and gaps of 6
  // below 48 pt and 4 from 48 on; the baseline of a line with no ink falls on its y.
  EXPECT_TRUE(size_column_shows(page, fonts.ui, lines, {190, 198, 206, 214, 222, 228, 234}));
}

TEST(waterfall, tall_face_stops_after_the_line_that_passes_the_limit) {
  const TempFolder dir("tall");
  PageFonts fonts(tall_font(dir.path()));
  RgbImage page(CANVAS_W, CANVAS_H, BG);
  const std::vector<WaterfallLine> lines = draw_waterfall(page, fonts.ui, fonts.face, 188);
  ASSERT_GE(lines.size(), 1u);
  ASSERT_LT(lines.size(), 7u);
  // Every line but the last ends at or above 712; the waterfall stops once a line's next_y passes
  // that.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_LE(lines[i].next_y, 712);
  EXPECT_GT(lines.back().next_y, 712);
  // The last line is drawn, though it began near the bottom and runs off the page.
  EXPECT_LE(lines.back().y, 712);
  // Each drawn line has exactly one label band in the size column.
  EXPECT_EQ(ink_bands(page, 12, 48, 181, 720).size(), lines.size());
  EXPECT_FALSE(ink_bands(page, 48, 800, lines.back().y, 720).empty());

  // On the whole page its lower-case alphabet alone is wider than the page: the capitals start
  // beyond the right edge and nothing wraps onto another line.
  const RgbImage whole = draw_page(META, fonts.ui, fonts.face);
  fonts.face.set_size(21);
  // At 21 px the lower-case alphabet plus the margin and the 28 px gap already exceed CANVAS_W, so
  // the capitals begin off the page.
  EXPECT_GT(12 + layout_text(fonts.face, CHARSET_LOWER).ink_box().right + 28, CANVAS_W);
  EXPECT_EQ(whole.width, CANVAS_W);
  EXPECT_EQ(whole.height, CANVAS_H);
}

TEST(page, pages_drawn_on_several_threads_match_one_drawn_alone) {
  // Each call builds its own PageFonts, and so its own FreeType library, so the threads share no
  // font state.
  const auto draw = [] {
    PageFonts fonts(DEJAVU_SANS);
    return draw_page(META, fonts.ui, fonts.face);
  };
  const RgbImage alone = draw();
  std::vector<RgbImage> pages(4);
  {
    // std::jthread joins when it is destroyed, so leaving this block waits for all four pages to
    // finish before they are compared.
    std::vector<std::jthread> threads;
    // Each thread writes only to its own element of pages.
    for (RgbImage& p : pages) threads.emplace_back([&p, &draw] { p = draw(); });
  }
  for (const RgbImage& p : pages) EXPECT_TRUE(p.pixels == alone.pixels);
}

// --- Writing the picture -------------------------------------------------------------------

bool is_jpeg(const fs::path& path) {
  // A JPEG starts with the FF D8 marker and ends with FF D9; requiring more than 4 bytes keeps the
  // two markers from overlapping.
  const std::string bytes = read_bytes(path);
  return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
         bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

TEST(temporary_path, replaces_the_last_extension) {
  struct Case {
    const char* out;
    const char* tmp;
  };
  // Only the last extension of the file name is replaced, and a dot in a folder name does not
  // count. A name with no extension, and the names ".JPG" and "..JPG", get ".tmp.jpg" appended
  // instead.
  std::vector<Case> cases = {{"out/A.JPG", "out/A.tmp.jpg"}, {"a.b.JPG", "a.b.tmp.jpg"},
                             {"out/A", "out/A.tmp.jpg"},     {".JPG", ".JPG.tmp.jpg"},
                             {"..JPG", "..JPG.tmp.jpg"},     {"a..JPG", "a..tmp.jpg"},
                             {"x.d/A", "x.d/A.tmp.jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(temporary_path(c.out), fs::path(c.tmp));
  }
}

// A name of whole characters taking exactly `units` units where the system counts names, the last
// an astral character: four units on Linux, two on Windows.
std::string name_of_units(std::size_t units) {
  constexpr char32_t astral = U'\U0001D538';
  // Pads with ASCII 'a' (one unit each) up to units, so the astral character ends exactly on the
  // count.
  return std::string(units - name_units(astral), 'a') + u32_to_utf8(std::u32string(1, astral));
}

TEST(temporary_path, is_never_longer_than_a_picture_name_at_the_limit) {
  const std::string a247(247, 'a'), a248(248, 'a'), a251(251, 'a');
  struct Case {
    std::string out, tmp;
  };
  // The expected values fit a limit of 255 units: 247 + ".tmp.jpg" makes 255 and fits, 248 would
  // make 256, so only ".tmp" is added. In the last case the name is cut down to 251 'a's before
  // ".tmp" is added, dropping the astral character whole rather than splitting it.
  const Case cases[] = {
      // The usual name while it fits.
      {a247 + ".JPG", a247 + ".tmp.jpg"},
      {a248 + ".JPG", a248 + ".tmp"},
      {name_of_units(MAX_NAME_UNITS - 4) + ".JPG", name_of_units(MAX_NAME_UNITS - 4) + ".tmp"},
      // No extension to replace: the astral character goes whole.
      {name_of_units(MAX_NAME_UNITS), a251 + ".tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(temporary_path(fs::path("out") / path_from_utf8(c.out)),
              fs::path("out") / path_from_utf8(c.tmp));
  }
}

TEST(render_preview, writes_a_picture_whose_name_is_as_long_as_the_file_system_takes) {
  const TempFolder dir("render_long_name");
  // With ".JPG" the picture's name is exactly MAX_NAME_UNITS long, so its temporary name must fall
  // back to the shortened form.
  const std::string stem(MAX_NAME_UNITS - 4, 'a');
  const fs::path font = dir / (stem + ".ttf");
  fs::copy_file(DEJAVU_SANS, font);
  const fs::path out = dir / "out" / (stem + ".JPG");
  render_preview(font, out);
  EXPECT_TRUE(is_jpeg(out));
  // A single entry in the output folder means the temporary file was renamed or removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST(render_preview, writes_through_a_temporary_file_with_chinese_names) {
  const TempFolder dir("render_ok");
  // The output folders do not exist yet; render_preview creates both levels.
  fs::create_directories(dir / "字体");
  const fs::path font = dir / "字体" / "楷体 常规.ttf";
  fs::copy_file(DEJAVU_SANS, font);
  const fs::path out = dir / "输出" / "子目录" / "楷体 常规.JPG";
  const fs::path tmp = dir / "输出" / "子目录" / "楷体 常规.tmp.jpg";

  render_preview(font, out);
  EXPECT_TRUE(is_jpeg(out));
  EXPECT_FALSE(fs::exists(tmp));

  // Again, over the picture and over a temporary file an interrupted run left.
  write_bytes(tmp, "left over");
  write_bytes(out, "old picture");
  render_preview(font, out);
  EXPECT_TRUE(is_jpeg(out));
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST(render_preview, failures_name_their_cause_and_leave_no_picture) {
  const TempFolder dir("render_fail");
  const fs::path font = dir / "font.ttf";
  fs::copy_file(DEJAVU_SANS, font);
  write_bytes(dir / "not-a-font.ttf", "plain text, no tables");
  write_bytes(dir / "blocker", "a file where a folder should be");
  fs::create_directories(dir / "taken" / "A.JPG");
  fs::create_directories(dir / "tmp-folder" / "A.tmp.jpg");

  // The render error for an unreadable font is compared with what read_font_meta throws for the
  // same file.
  const std::string not_a_font =
      thrown_text<PreviewError>([&] { read_font_meta(dir / "not-a-font.ttf"); });
  ASSERT_FALSE(not_a_font.empty());

  struct Case {
    const char* label;
    fs::path font, out;
    std::string message_start;
    bool temporary_left;
  };
  // temporary_left is true in the two cases where the temporary path still exists afterwards: the
  // folder the test put there, and the temporary file whose rename onto a folder failed.
  std::vector<Case> cases = {
      {"not a font", dir / "not-a-font.ttf", dir / "new" / "A.JPG", not_a_font, false},
      {"folder path is a file", font, dir / "blocker" / "A.JPG",
       "cannot create the folder " + (dir / "blocker").string() + ": ", false},
      {"a folder stands at the target", font, dir / "taken" / "A.JPG",
       "cannot rename " + (dir / "taken" / "A.tmp.jpg").string() + " to ", true},
      {"a folder stands at the temporary path", font, dir / "tmp-folder" / "A.JPG",
       "cannot write " + (dir / "tmp-folder" / "A.tmp.jpg").string() + ": ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW_MSG(render_preview(c.font, c.out), PreviewError, StartsWith(c.message_start));
    // In the "taken" case a folder stands at the output path, so the check is for a regular file
    // rather than for existence.
    EXPECT_FALSE(fs::is_regular_file(c.out));
    EXPECT_EQ(fs::exists(temporary_path(c.out)), c.temporary_left);
  }
  EXPECT_FALSE(fs::exists(dir / "new"));  // nothing is created for a font that fails
}

TEST(render_preview, without_a_ui_font_a_readable_font_fails_after_its_names) {
  const TempFolder dir("render_no_ui");
  write_bytes(dir / "not-a-font.ttf", "plain text, no tables");
  const std::string not_a_font =
      thrown_text<PreviewError>([&] { read_font_meta(dir / "not-a-font.ttf"); });
  // While no_ui_font exists, the UI font cannot be found.
  const test_tool::NoUiFont no_ui_font;

  EXPECT_THROW_MSG(render_preview(DEJAVU_SANS, dir / "out" / "A.JPG"), PreviewError,
                   "找不到系统界面字体: None");
  // An unreadable font still fails with its own read error rather than the UI-font error, so the
  // font is read before the UI font is looked up.
  EXPECT_THROW_MSG(render_preview(dir / "not-a-font.ttf", dir / "out" / "B.JPG"), PreviewError,
                   not_a_font);
  // Neither failure creates the output folder.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace generate_font_previews
