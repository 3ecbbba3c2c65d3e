#include "budget/page_budget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_clock.h"
#include FT_OUTLINE_H

#include "face_fonts.h"
#include "generate_font_previews.h"
#include "small_fonts.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_fonts::Bytes;
using test_fonts::CharRange;
using ::testing::HasSubstr;

// 'a' is glyph 1; every other character is glyph 2.
const std::vector<CharRange> A_AND_THE_REST = {
    {0x20, 0x60, 2}, {0x61, 0x61, 1}, {0x62, 0x10FFFF, 2}};

// The hostile fonts of a batch, each with the part of its failure that says what was too large.
struct Hostile {
  const char* file;
  std::function<void(const fs::path&)> write;
  const char* want;
};

std::vector<Hostile> hostile_fonts() {
  return {
      {"star.ttf",
       [](const fs::path& p) {
         // One 30,000-point star across the coordinate range as 'a', and the rest of the
         // characters composites of it.
         const std::vector<Bytes> glyphs = {
             {},
             test_fonts::simple_glyph(test_fonts::star(30000, 30000)),
             test_fonts::composite_glyph(1)};
         test_fonts::write_sfnt(p, test_fonts::truetype_font(glyphs, A_AND_THE_REST));
       },
       "glyph 1 at 21 px (30000 outline points over 615 x 615 pixels) is too complex to draw"},
      {"big-simple-glyphs.ttf",
       [](const fs::path& p) {
         // Each glyph alone is cheap, but every character is a few hundred pixels wide.
         const std::vector<Bytes> glyphs = {{},
                                            test_fonts::simple_glyph(test_fonts::star(12, 30000))};
         test_fonts::write_sfnt(p, test_fonts::truetype_font(glyphs, {{{0x20, 0x10FFFF, 1}}}));
       },
       "takes the page past the drawing work it may do"},
      {"huge-cff.otf",
       [](const fs::path& p) {
         const std::vector<Bytes> charstrings = {
             test_fonts::contour_charstring(test_fonts::star(4, 100)),
             test_fonts::contour_charstring(test_fonts::star(2000, 30000))};
         test_fonts::write_sfnt(p, test_fonts::cff_font(charstrings, {{{0x20, 0x10FFFF, 1}}}));
       },
       "glyph 1 at 21 px (2000 outline points over 1259 x 1259 pixels) is too complex to draw"},
      {"many-layers.ttf",
       [](const fs::path& p) {
         // Each character a colour glyph of thousands of layers, each cheap alone.
         test_fonts::write_sfnt(p, test_fonts::layered_font(
                                       test_fonts::simple_glyph(test_fonts::star(12, 3000)), 5000));
       },
       "takes the page past the drawing work it may do"},
      {"far-cmap.ttf",
       [](const fs::path& p) { test_fonts::write_far_cmap_font(p, std::uint64_t{200} << 20); },
       "the font's tables come to 200 MB, more than the 32 MB a page may hold (its cmap table "
       "alone is 200 MB)"},
      {"chain-5000.ttf",
       [](const fs::path& p) {
         test_fonts::write_sfnt(p, test_fonts::truetype_font(test_fonts::composite_chain(5000),
                                                             {{{0x20, 0x10FFFF, 5001}}}));
       },
       "glyph 5001 is a composite nested 5000 levels deep, more than the 100 that can be drawn"},
      {"chain-20000.ttf",
       [](const fs::path& p) {
         // Deep enough to overflow the stack of a thread of 8 MB, were FreeType to load it.
         test_fonts::write_sfnt(p, test_fonts::truetype_font(test_fonts::composite_chain(20000),
                                                             {{{0x20, 0x10FFFF, 20001}}}));
       },
       "glyph 20001 is a composite nested 20000 levels deep, more than the 100 that can be drawn"},
      {"chain-layer.ttf",
       [](const fs::path& p) {
         // The chain as the layer of a colour glyph, which shaping never measures.
         test_fonts::write_sfnt(p, test_fonts::chained_layer_font(20000));
       },
       "glyph 20001 is a composite nested 20000 levels deep, more than the 100 that can be drawn"},
      {"wide-composites.ttf",
       [](const fs::path& p) {
         // Four levels of thirty references to the level below: 837,930 components a glyph, a
         // few tenths of a second for FreeType to load each time.
         std::vector<Bytes> glyphs = {{}, {}};
         for (std::uint16_t level = 1; level <= 4; ++level) {
           glyphs.push_back(test_fonts::composite_glyph(std::vector<std::uint16_t>(30, level)));
         }
         test_fonts::write_sfnt(p, test_fonts::truetype_font(glyphs, {{{0x20, 0x10FFFF, 5}}}));
       },
       "glyph 5 is a composite of more than 1000 components, too many to draw"},
      {"many-composites.ttf",
       [](const fs::path& p) {
         // Each glyph (of empty parts, so no outline to draw) is allowed, but the page would
         // load hundreds of them.
         const std::vector<Bytes> glyphs = {
             {}, {}, test_fonts::composite_glyph(std::vector<std::uint16_t>(900, 1))};
         test_fonts::write_sfnt(p, test_fonts::truetype_font(glyphs, {{{0x20, 0x10FFFF, 2}}}));
       },
       "glyph 2 (a composite of 900 components) takes the page past the 500000 components it may "
       "load"},
      {"marks.ttf",
       [](const fs::path& p) {
         NameRecord name{3, 1, 0x409, 4, std::string("\0A", 2)};
         for (int i = 0; i < 30000; ++i) name.bytes.append("\x03\x01", 2);  // U+0301
         test_fonts::write_sfnt(p, test_fonts::dejavu_with_names({&name, 1}));
       },
       "is too long to draw (30007 characters, at most 2000)"},
  };
}

TEST(page_budget, hostile_fonts_fail_saying_what_was_too_large_and_leave_no_file) {
  const test_support::TempFolder dir("hostile-pages");
  for (const Hostile& h : hostile_fonts()) {
    SCOPED_TRACE(h.file);
    h.write(dir / h.file);
    const fs::path jpg = dir / "out" / (std::string(h.file) + ".JPG");
    EXPECT_THROW_MSG(render_preview(dir / h.file, jpg), PreviewError, HasSubstr(h.want));
    EXPECT_FALSE(fs::exists(jpg.parent_path()));
  }
}

TEST(page_budget, a_batch_counts_hostile_fonts_as_failures_and_draws_the_rest) {
  const test_support::TempFolder dir("hostile-batch");
  const fs::path in = dir / "in";
  fs::create_directories(in);
  for (const Hostile& h : hostile_fonts()) h.write(in / h.file);
  fs::copy_file(test_support::DEJAVU_SANS, in / "zz-real.ttf");
  std::map<std::string, FontResult> results;
  RunOptions three_jobs;
  three_jobs.jobs = 3;
  const BatchCounts counts = run_in_order(
      iter_font_files(in), in, dir / "out", false, three_jobs, PagesFn(),
      [](const fs::path& font, const FacePage&, const fs::path& jpg) { render_preview(font, jpg); },
      [&](std::size_t, const fs::path& font, const FacePage&, const fs::path&,
          const FontResult& r) { results[font.filename().string()] = r; });
  for (const Hostile& h : hostile_fonts()) {
    EXPECT_EQ(results[h.file].outcome, Outcome::failed) << h.file;
    EXPECT_THAT(results[h.file].message, HasSubstr(h.want));
  }
  EXPECT_EQ(counts.ok, 1u);
  EXPECT_EQ(counts.failed, hostile_fonts().size());
  EXPECT_TRUE(fs::exists(dir / "out" / "zz-real.JPG"));
}

TEST(page_budget, name_tables_that_repeat_long_texts_are_refused) {
  // 4,000 records sharing one 60,000-byte text: 108 kB asking for 240 MB of copies.
  constexpr int RECORDS = 4000, TEXT = 60000;
  Bytes table;
  const auto put16 = [&](int v) {
    table.push_back(static_cast<std::uint8_t>(v >> 8));
    table.push_back(static_cast<std::uint8_t>(v));
  };
  put16(0);
  put16(RECORDS);
  put16(6 + 12 * RECORDS);
  for (int r = 0; r < RECORDS; ++r) {
    for (int v : {3, 1, 0x409, 4, TEXT, 0}) put16(v);
  }
  table.resize(table.size() + TEXT, 'x');
  EXPECT_THROW_MSG(parse_name_table(table), PreviewError,
                   HasSubstr("records hold more than 16 MB of text"));
}

TEST(page_budget, freetype_memory_is_counted_and_refused_past_the_bound) {
  PageBudget budget;
  const FtLibrary library = budget.new_library();
  // Outlines of 30,000 points (about half a megabyte each) until FreeType is refused.
  std::vector<FT_Outline> outlines;
  for (;;) {
    FT_Outline outline;
    if (FT_Outline_New(library.get(), 30000, 1, &outline) != 0) break;
    outlines.push_back(outline);
    ASSERT_LT(outlines.size(), 1000u) << "never refused";
  }
  EXPECT_GT(outlines.size(), 50u);
  EXPECT_LE(budget.peak_bytes(), PageBudget::MAX_DRAWING_BYTES);
  EXPECT_GT(budget.peak_bytes(), PageBudget::MAX_DRAWING_BYTES - 1'000'000);
  ASSERT_TRUE(budget.refusal());
  EXPECT_THAT(*budget.refusal(), HasSubstr("past the 32.0 MB a page may use for drawing"));
  for (FT_Outline& outline : outlines) FT_Outline_Done(library.get(), &outline);
}

TEST(page_budget, texts_are_measured_in_characters_then_glyphs) {
  const PageBudget budget;
  const std::string longest(PageBudget::MAX_TEXT_GLYPHS, 'x');
  EXPECT_NO_THROW(budget.check_text(longest));
  EXPECT_THROW(budget.check_text(longest + "x"), PreviewError);
  // Characters, not bytes: each of these is three bytes.
  std::string cjk;
  for (std::size_t i = 0; i < PageBudget::MAX_TEXT_GLYPHS; ++i) cjk += "中";
  EXPECT_NO_THROW(budget.check_text(cjk));
  EXPECT_NO_THROW(budget.check_text("x", PageBudget::MAX_TEXT_GLYPHS));
  EXPECT_THROW(budget.check_text("x", PageBudget::MAX_TEXT_GLYPHS + 1), PreviewError);
}

TEST(page_budget, page_time_is_the_threads_processor_time) {
  // Time spent waiting (for a busy machine, say) does not count against a page.
  const double before = thread_cpu_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(thread_cpu_seconds() - before, 0.1);
}

}  // namespace
}  // namespace generate_font_previews
