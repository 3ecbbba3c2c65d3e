// The bound on one page's work and memory, whatever the font: no page may keep a thread busy for
// long or hold more than its share of memory, so that one hostile font cannot stall or sink a
// batch. Threads are never stopped from outside; the page checks its budget as it goes and fails
// with a message naming what was too large.
#pragma once

#include <ft2build.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "c_handles.h"

namespace generate_font_previews {

class PageBudget {
 public:
  // Processor time of the drawing thread; the installed fonts' pages take a hundredth of it.
  static constexpr double MAX_SECONDS = 2.0;
  // The page's own memory, in two halves: the font tables that may be read whole (by FreeType,
  // and copied for shaping), and what drawing holds at once (FreeType's allocations together
  // with the rasterised glyphs of the text being drawn). The installed fonts need at most 1 MB
  // and 5 MB of them.
  static constexpr std::size_t MAX_BYTES = std::size_t{64} << 20;
  static constexpr std::size_t MAX_TABLE_BYTES = MAX_BYTES / 2;
  static constexpr std::size_t MAX_DRAWING_BYTES = MAX_BYTES / 2;
  // The rasteriser's work for one glyph and for the whole page, estimated from the outline
  // before it is rasterised (see outline_work). The installed fonts' glyphs stay below 10,000 and
  // their pages below 400,000; a page of 16 million takes this machine about 0.1 s.
  static constexpr std::int64_t MAX_GLYPH_WORK = 2'000'000;
  static constexpr std::int64_t MAX_PAGE_WORK = 16'000'000;
  // Glyphs in one drawn text; a real header line has a few dozen.
  static constexpr std::size_t MAX_TEXT_GLYPHS = 2000;
  // Component references of composite glyphs that FreeType may load for the page, in shaping
  // and drawing together; each costs about a microsecond.
  static constexpr std::int64_t MAX_PAGE_COMPONENTS = 500'000;

  // Starts the page's clock.
  PageBudget();
  PageBudget(const PageBudget&) = delete;
  PageBudget& operator=(const PageBudget&) = delete;

  // A FreeType library whose allocations count against the budget; it must be destroyed before
  // the budget.
  FtLibrary new_library();

  // Throws a PreviewError when the page has used up its time. Cheap until as much time has
  // passed on the wall clock, so it may be asked for every glyph.
  void check_time() const;

  // Charges a loaded outline glyph before it is rasterised; throws when it is too much work.
  void charge_outline(const FT_Outline& outline, unsigned glyph, int size_px,
                      std::string_view file_text);

  // Charges the components of a composite glyph before FreeType loads it; throws when the page
  // has loaded as many as it may, or has used up its time.
  void charge_components(std::int64_t components, unsigned glyph, std::string_view file_text);

  // Throws when a text is too long to draw: before shaping by its characters, since shaping
  // tens of thousands of marks is itself slow, and after it by its glyphs.
  void check_text(std::string_view utf8) const;
  void check_text(std::string_view utf8, std::size_t glyphs) const;

  // Throws when keeping `bytes` of rasterised glyphs would pass the memory bound.
  void check_coverage(std::size_t bytes, unsigned glyph, int width, int rows, int size_px,
                      std::string_view file_text) const;

  // The failure to report when FreeType was refused memory, or nothing.
  std::optional<std::string> refusal() const;

  // FreeType's allocations: the most held at once.
  std::size_t peak_bytes() const noexcept { return peak_; }

 private:
  static void* alloc(FT_Memory memory, long size);
  static void free(FT_Memory memory, void* block);
  static void* realloc(FT_Memory memory, long cur_size, long new_size, void* block);
  bool admit(std::size_t more);

  FT_MemoryRec_ memory_{};
  std::chrono::steady_clock::time_point start_time_;
  double start_seconds_ = 0;
  std::size_t in_use_ = 0;
  std::size_t peak_ = 0;
  std::size_t refused_ = 0;  // the size of the first request refused, 0 while none was
  std::int64_t page_work_ = 0;
  std::int64_t page_components_ = 0;
};

// The rasteriser's work for an outline at its current scale: the cells its edges cross, plus,
// because the rasteriser goes over every edge again for each horizontal band it needs when the
// cells do not fit its pool at once, the edges times those bands.
std::int64_t outline_work(const FT_Outline& outline);

}  // namespace generate_font_previews
