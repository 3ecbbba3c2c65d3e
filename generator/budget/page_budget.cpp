/*
 * Keeps one page's drawing within fixed limits. FreeType allocations made through a budget's
 * FT_Memory are counted against a memory cap, each outline is charged an estimate of rasteriser
 * work, and composite components, text length and processor time are capped. new_library builds a
 * FreeType library around memory_, whose user field points back at this budget, so the budget must
 * outlive that library. An allocation past the cap returns null and keeps the first refused size
 * for refusal() to describe. The check and charge methods throw PreviewError when a limit is
 * passed.
 */
#include "budget/page_budget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include FT_OUTLINE_H

#include "budget/ft_library.h"
#include "budget/page_memory.h"
#include "generate_font_previews.h"
#include "platform/thread_clock.h"

namespace generate_font_previews {

namespace {

// Every block carries its size in front of it, since FreeType frees without telling it.
constexpr std::size_t HEADER = alignof(std::max_align_t);

// The rasteriser's cell pool holds about this many cells; more in one band split the band.
constexpr std::int64_t POOL_CELLS = 512;

std::string megabytes(std::size_t bytes) {
  char text[32];
  // Binary megabytes: 1572864 bytes prints as "1.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

[[noreturn]] void text_too_long(std::string_view utf8, std::size_t count, const char* unit) {
  // The text's start tells which text it is; cut it at a character boundary.
  std::size_t cut = std::min<std::size_t>(utf8.size(), 40);
  // Steps back over UTF-8 continuation bytes (10xxxxxx). If byte 40 falls inside a three-byte
  // character, the cut moves to that character's lead byte, so the quoted start ends on a whole
  // character.
  while (cut > 0 && cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  throw PreviewError("the text \"" + std::string(utf8.substr(0, cut)) +
                     "…\" is too long to draw (" + std::to_string(count) + " " + unit +
                     ", at most " + std::to_string(PageBudget::MAX_TEXT_GLYPHS) + ")");
}

// The value is widened to 64 bits before negation, so the negated value is taken in the wider
// type.
std::int64_t magnitude(FT_Pos v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

}  // namespace

// The estimate is computed on 26.6 coordinates, with >>6 giving whole pixels. Each edge, including
// the closing one from last back to first, costs |dx|+|dy|+1 cells. Example: a 10-pixel square has
// 4×11 = 44 cells and an 11×11 box, so bands = min(11, 1) = 1 and the work is 44 + 121 = 165.
std::int64_t outline_work(const FT_Outline& outline) {
  std::int64_t cells = 0;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    // A contour end before its start or past the point count ends the walk, and the cells counted
    // so far are kept.
    if (last < first || last >= outline.n_points) break;
    for (int i = first; i <= last; ++i) {
      const FT_Vector& a = outline.points[i];
      const FT_Vector& b = outline.points[i == last ? first : i + 1];
      // Control points bound their curves, so the polygon through them bounds the cells.
      cells += (magnitude(b.x - a.x) >> 6) + (magnitude(b.y - a.y) >> 6) + 1;
    }
    first = last + 1;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const std::int64_t columns = (magnitude(box.xMax - box.xMin) >> 6) + 1;
  const std::int64_t rows = (magnitude(box.yMax - box.yMin) >> 6) + 1;
  // Past 512 cells, the cell cost is charged once per extra pool-full, but never more often than
  // there are rows.
  const std::int64_t bands = std::min(rows, cells / POOL_CELLS + 1);
  return cells * bands + columns * rows;
}

PageBudget::PageBudget()
    : start_time_(std::chrono::steady_clock::now()), start_seconds_(thread_cpu_seconds()) {
  // The callbacks get only the FT_Memory; user carries the budget back to them.
  memory_.user = this;
  memory_.alloc = &PageBudget::alloc;
  memory_.free = &PageBudget::free;
  memory_.realloc = &PageBudget::realloc;
}

FtLibrary PageBudget::new_library() { return new_ft_library(&memory_); }

void PageBudget::check_time() const {
  // A thread cannot have used more processor time than the time that has passed, which is cheap
  // to read; its processor time takes a system call (under Wine a round trip to the Wine server
  // and a read of /proc), and drawing asks every few glyphs.
  if (std::chrono::steady_clock::now() - start_time_ < std::chrono::duration<double>(MAX_SECONDS)) {
    return;
  }
  const double used = thread_cpu_seconds() - start_seconds_;
  if (used > MAX_SECONDS) {
    char text[96];
    std::snprintf(text, sizeof text, "the page took more than %.0f s to draw (%.1f s)", MAX_SECONDS,
                  used);
    throw PreviewError(text);
  }
}

// The work is added only when it fits both the per-glyph and the per-page limit; on a throw,
// page_work_ is left unchanged.
void PageBudget::charge_outline(const FT_Outline& outline, unsigned glyph, int size_px,
                                std::string_view file_text) {
  const std::int64_t work = outline_work(outline);
  const bool too_complex = work > MAX_GLYPH_WORK;
  if (!too_complex && page_work_ + work <= MAX_PAGE_WORK) {
    page_work_ += work;
    return;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const std::string what = "glyph " + std::to_string(glyph) + " at " + std::to_string(size_px) +
                           " px (" + std::to_string(outline.n_points) + " outline points over " +
                           std::to_string(magnitude(box.xMax - box.xMin) >> 6) + " x " +
                           std::to_string(magnitude(box.yMax - box.yMin) >> 6) + " pixels)";
  throw PreviewError(std::string(file_text) + ": " + what +
                     (too_complex ? " is too complex to draw"
                                  : " takes the page past the drawing work it may do"));
}

void PageBudget::charge_components(std::int64_t components, unsigned glyph,
                                   std::string_view file_text) {
  // Shaping loads glyphs too, before any check between glyphs: a page of composites that each
  // take long to load stops here as well.
  check_time();
  // The check and the addition happen together, so a refused composite adds nothing to the page's
  // count.
  if (page_components_ + components <= MAX_PAGE_COMPONENTS) {
    page_components_ += components;
    return;
  }
  throw PreviewError(std::string(file_text) + ": glyph " + std::to_string(glyph) +
                     " (a composite of " + std::to_string(components) +
                     " components) takes the page past the " + std::to_string(MAX_PAGE_COMPONENTS) +
                     " components it may load");
}

void PageBudget::check_text(std::string_view utf8) const {
  std::size_t characters = 0;
  // Counts code points as the bytes that are not continuation bytes, so "种" (3 bytes) counts once.
  for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters > MAX_TEXT_GLYPHS) text_too_long(utf8, characters, "characters");
}

void PageBudget::check_text(std::string_view utf8, std::size_t glyphs) const {
  if (glyphs > MAX_TEXT_GLYPHS) text_too_long(utf8, glyphs, "glyphs");
}

void PageBudget::check_coverage(std::size_t bytes, unsigned glyph, int width, int rows, int size_px,
                                std::string_view file_text) const {
  // Comparing against MAX_DRAWING_BYTES - bytes, after checking bytes itself, avoids overflowing
  // in_use_ + bytes.
  if (bytes <= MAX_DRAWING_BYTES && in_use_ <= MAX_DRAWING_BYTES - bytes) return;
  throw PreviewError(std::string(file_text) + ": glyph " + std::to_string(glyph) + " at " +
                     std::to_string(size_px) + " px (" + std::to_string(width) + " x " +
                     std::to_string(rows) + " pixels) takes the page past the " +
                     megabytes(MAX_DRAWING_BYTES) + " it may use for drawing");
}

std::optional<std::string> PageBudget::refusal() const {
  if (refused_ == 0) return std::nullopt;
  return "the font needs " + megabytes(refused_) + " more memory with " + megabytes(in_use_) +
         " in use, past the " + megabytes(MAX_DRAWING_BYTES) + " a page may use for drawing";
}

bool PageBudget::admit(std::size_t more) {
  if (more <= MAX_DRAWING_BYTES && in_use_ <= MAX_DRAWING_BYTES - more) return true;
  // Only the first refusal is recorded, so refusal() names the allocation that first failed.
  if (refused_ == 0) refused_ = more;
  return false;
}

// Each block is HEADER bytes of size header followed by the caller's bytes; offsetting by
// alignof(max_align_t) keeps the returned pointer aligned. A size of zero or less gets null.
void* PageBudget::alloc(FT_Memory memory, long size) {
  auto* self = static_cast<PageBudget*>(memory->user);
  const auto bytes = static_cast<std::size_t>(size);
  if (size <= 0 || !self->admit(bytes)) return nullptr;
  auto* block = static_cast<unsigned char*>(page_malloc(HEADER + bytes));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  self->in_use_ += bytes;
  self->peak_ = std::max(self->peak_, self->in_use_);
  return block + HEADER;
}

void PageBudget::free(FT_Memory memory, void* block) {
  if (!block) return;
  auto* self = static_cast<PageBudget*>(memory->user);
  // The size is read back from the header because FreeType's free does not pass it.
  auto* start = static_cast<unsigned char*>(block) - HEADER;
  std::size_t bytes;
  std::memcpy(&bytes, start, sizeof bytes);
  self->in_use_ -= bytes;
  page_free(start);
}

// Only growth is checked against the cap, and only for the difference: going from 100 to 250 bytes
// admits 150, while shrinking always passes. A null block behaves as alloc.
void* PageBudget::realloc(FT_Memory memory, long cur_size, long new_size, void* block) {
  if (!block) return alloc(memory, new_size);
  auto* self = static_cast<PageBudget*>(memory->user);
  auto* start = static_cast<unsigned char*>(block) - HEADER;
  std::size_t old_bytes;
  std::memcpy(&old_bytes, start, sizeof old_bytes);
  static_cast<void>(cur_size);  // FreeType's idea of it; the header knows
  const auto bytes = static_cast<std::size_t>(new_size);
  if (new_size <= 0) return nullptr;
  if (bytes > old_bytes && !self->admit(bytes - old_bytes)) return nullptr;
  auto* moved = static_cast<unsigned char*>(page_realloc(start, HEADER + bytes));
  if (!moved) return nullptr;
  std::memcpy(moved, &bytes, sizeof bytes);
  // The old size is subtracted and the new one added, so in_use_ reflects the block after it has
  // moved.
  self->in_use_ = self->in_use_ - old_bytes + bytes;
  self->peak_ = std::max(self->peak_, self->in_use_);
  return moved + HEADER;
}

}  // namespace generate_font_previews
