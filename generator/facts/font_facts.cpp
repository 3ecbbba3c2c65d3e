/*
 * Gathers a face's facts from its raw sfnt tables through one TableReader, which either slices the
 * font file directly or asks FreeType for tables of a face it opened inside a PageBudget.
 * facts_from runs the readers in a fixed order: style and maxp first, since the glyph count gates
 * which character-map entries count, then variations with one shared NameLookup, then colour
 * kinds, then the best cmap subtable, and last the advance check that may overrule the monospace
 * flags. Every read is big-endian with zeros past the end, so truncated tables fall back to
 * defaults instead of failing. facts_at_instance and charset_coverage work on the finished facts.
 */
#include "facts/font_facts.h"

#include <ft2build.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_map>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "budget/page_budget.h"
#include "facts/glyph_spacing.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "names/legacy_codecs.h"

namespace generate_font_previews {

namespace {

#include "facts/coverage_sets.inc"

using Bytes = std::vector<std::uint8_t>;

// One past the last Unicode code point; CodePointSet keeps a bit per value below it, and every
// reader clips characters to it.
constexpr char32_t CODE_SPACE = 0x110000;

// A table's first bytes, at most max_bytes of them; nothing when the face has no such table or
// it cannot be read.
using TableReader = std::function<std::optional<Bytes>(std::uint32_t tag, std::uint64_t max_bytes)>;

// Big-endian reads that see zeros past the end, so a table cut short reads as its defaults.
std::uint32_t u8_at(const Bytes& b, std::uint64_t at) { return at < b.size() ? b[at] : 0; }
// Example: bytes 0x01 0x90 read as 400; a table ending after the first byte reads 0x0100.
std::uint32_t u16_at(const Bytes& b, std::uint64_t at) {
  return (u8_at(b, at) << 8) | u8_at(b, at + 1);
}
std::uint32_t u32_at(const Bytes& b, std::uint64_t at) {
  return (u16_at(b, at) << 16) | u16_at(b, at + 2);
}
// Signed 16.16 fixed point: 0x02BC0000 reads as 700.0 and 0xFFFF0000 as -1.0.
double fixed_at(const Bytes& b, std::uint64_t at) {
  return static_cast<std::int32_t>(u32_at(b, at)) / 65536.0;
}

// %g keeps six significant digits and drops trailing zeros, so 700.0 prints as 700 and 87.5 as
// 87.5.
std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The tables of an unpacked face, read straight from the file.
TableReader file_tables(const TtFont& font) {
  // Captures the font by reference, so the reader must not outlive it. A table found by tag is cut
  // to the smallest of its declared length, the bytes left in the file and max_bytes; an offset
  // past the end is refused before the subtraction could wrap, and a short read yields nothing.
  return [&font](std::uint32_t tag, std::uint64_t max_bytes) -> std::optional<Bytes> {
    const auto table = std::find_if(font.tables.begin(), font.tables.end(),
                                    [tag](const TtFont::Table& t) { return t.tag == tag; });
    if (table == font.tables.end() || table->offset > font.file.size()) return std::nullopt;
    const std::uint64_t length =
        std::min({table->length, font.file.size() - table->offset, max_bytes});
    Bytes bytes(length);
    if (font.file.read_at(table->offset, bytes.data(), bytes.size()) != bytes.size()) {
      return std::nullopt;
    }
    return bytes;
  };
}

// The best text of each name ID, picked once: a font may name thousands of instances.
class NameLookup {
 public:
  // Sorting by name ID alone lets operator() find each ID's records with equal_range; stable_sort
  // keeps the records of one ID in file order for pick_name.
  explicit NameLookup(std::span<const NameRecord> records)
      : records_(records.begin(), records.end()) {
    std::stable_sort(
        records_.begin(), records_.end(),
        [](const NameRecord& a, const NameRecord& b) { return a.name_id < b.name_id; });
  }

  // The first request for an ID picks and caches its text, a missing one included, so many fvar
  // instances sharing IDs cost one pick per ID.
  std::optional<std::string> operator()(std::uint32_t name_id) {
    const auto cached = picked_.find(name_id);
    if (cached != picked_.end()) return cached->second;
    const auto [first, last] =
        std::equal_range(records_.begin(), records_.end(), name_id, Compare{});
    std::optional<std::string> text =
        first == last ? std::nullopt
                      : pick_name(std::span(first, last), static_cast<std::uint16_t>(name_id));
    picked_.emplace(name_id, text);
    return text;
  }

 private:
  // Comparisons in both argument orders, as equal_range needs when it compares records with a bare
  // ID.
  struct Compare {
    bool operator()(const NameRecord& r, std::uint32_t id) const { return r.name_id < id; }
    bool operator()(std::uint32_t id, const NameRecord& r) const { return id < r.name_id; }
  };
  std::vector<NameRecord> records_;
  std::unordered_map<std::uint32_t, std::optional<std::string>> picked_;
};

// OS/2 wins for weight, width, italic and PANOSE; head's italic bit is consulted only when OS/2 is
// absent. post can only turn italic and monospace on, never off, and maxp supplies the glyph count
// that later gates the character map.
void read_style(const TableReader& table, FontFacts& facts) {
  if (const std::optional<Bytes> os2 = table(sfnt_tag("OS/2"), 64)) {
    facts.weight_class = static_cast<int>(u16_at(*os2, 4));
    facts.width_class = static_cast<int>(u16_at(*os2, 6));
    // The 64 bytes requested reach this field; a shorter OS/2 reads it as 0, leaving italic false.
    const std::uint32_t selection = u16_at(*os2, 62);
    facts.italic = (selection & 0x201) != 0;  // italic, or oblique
    // PANOSE: Latin text with a monospaced proportion, or hand-written and symbol faces
    // with monospaced spacing.
    const std::uint32_t family = u8_at(*os2, 32), spacing = u8_at(*os2, 35);
    facts.panose_family = static_cast<int>(family);
    facts.panose_serif_style = static_cast<int>(u8_at(*os2, 33));
    facts.monospace =
        (family == 2 && spacing == 9) || ((family == 3 || family == 5) && spacing == 3);
  } else if (const std::optional<Bytes> head = table(sfnt_tag("head"), 54)) {
    facts.italic = (u16_at(*head, 44) & 2) != 0;
  }
  if (const std::optional<Bytes> post = table(sfnt_tag("post"), 16)) {
    // A nonzero post flag adds monospace; judge_spacing may still overrule it.
    facts.monospace = facts.monospace || u32_at(*post, 12) != 0;
    // A slanted face that forgot its style bits still says how far it leans.
    facts.italic = facts.italic || u32_at(*post, 4) != 0;
  }
  if (const std::optional<Bytes> maxp = table(sfnt_tag("maxp"), 6)) {
    facts.glyph_count = static_cast<int>(u16_at(*maxp, 4));
  }
}

// Only fvar version 1 is read. Axis records must be at least 20 bytes to hold the fields read
// below, and instance records at least two 16-bit fields plus one fixed coordinate per axis;
// smaller declared sizes drop all variation facts. Reading stops at MAX_TABLE_BYTES, so records
// past that count as absent.
void read_variations(const TableReader& table, NameLookup& name, FontFacts& facts) {
  const std::optional<Bytes> fvar = table(sfnt_tag("fvar"), PageBudget::MAX_TABLE_BYTES);
  if (!fvar || u16_at(*fvar, 0) != 1) return;
  const std::uint64_t axes_at = u16_at(*fvar, 4);
  const std::uint64_t axis_count = u16_at(*fvar, 8), axis_size = u16_at(*fvar, 10);
  const std::uint64_t instance_count = u16_at(*fvar, 12), instance_size = u16_at(*fvar, 14);
  if (axis_size < 20 || instance_size < 4 + 4 * axis_count) return;
  for (std::uint64_t i = 0; i < axis_count; ++i) {
    const std::uint64_t at = axes_at + i * axis_size;
    // A truncated axis array returns before any instance is read, keeping the axes found so far.
    if (at + 20 > fvar->size()) return;
    const std::string tag = tag_text(u32_at(*fvar, at));
    // An axis whose name ID has no record is named by its tag.
    facts.axes.push_back({tag, name(u16_at(*fvar, at + 18)).value_or(tag), fixed_at(*fvar, at + 4),
                          fixed_at(*fvar, at + 8), fixed_at(*fvar, at + 12)});
  }
  // Instances follow the axis records directly, each starting with its subfamily name ID.
  const std::uint64_t instances_at = axes_at + axis_count * axis_size;
  for (std::uint64_t i = 0; i < instance_count; ++i) {
    const std::uint64_t at = instances_at + i * instance_size;
    // The first instance that does not fit whole ends the list; earlier ones are kept.
    if (at + instance_size > fvar->size()) break;
    std::optional<std::string> label = name(u16_at(*fvar, at));
    if (!label) {
      // An instance without a name is told by where it stands on the axes.
      label.emplace();
      // Example: axes wght and wdth at coordinates 700 and 87.5 give "wght=700 wdth=87.5".
      for (std::size_t a = 0; a < facts.axes.size(); ++a) {
        *label +=
            (a ? " " : "") + facts.axes[a].tag + "=" + number_text(fixed_at(*fvar, at + 4 + 4 * a));
      }
    }
    facts.instances.push_back(std::move(*label));
  }
}

// COLRv0 counts when base glyph records exist; COLRv1 needs version 1 or more, a nonzero list
// offset and a nonzero count at that offset, which is why the table is read a second time far
// enough to reach it. The other kinds are reported by the table's mere presence.
void read_colour(const TableReader& table, const TtFont& font, FontFacts& facts) {
  if (const std::optional<Bytes> colr = table(sfnt_tag("COLR"), 34)) {
    if (u16_at(*colr, 2) > 0) facts.colour.push_back("COLRv0");
    const std::uint64_t list_at = u32_at(*colr, 14);
    if (u16_at(*colr, 0) >= 1 && list_at != 0) {
      const std::optional<Bytes> list = table(sfnt_tag("COLR"), list_at + 4);
      if (list && u32_at(*list, list_at) > 0) facts.colour.push_back("COLRv1");
    }
  }
  if (has_table(font, sfnt_tag("CBDT"))) facts.colour.push_back("CBDT");
  if (has_table(font, sfnt_tag("sbix"))) facts.colour.push_back("sbix");
  if (has_table(font, sfnt_tag("SVG "))) facts.colour.push_back("SVG");
}

// ---- The character map ---------------------------------------------------------------------

// The code points a face maps to real glyphs, gathered in one pass over the code space.
class CodePointSet {
 public:
  explicit CodePointSet(std::uint32_t glyph_count) : glyph_count_(glyph_count) {}

  // Characters first..last (clipped to the code space) mapped to glyph.
  void add(std::uint64_t first, std::uint64_t last, std::uint32_t glyph) {
    // Glyph 0 is the missing glyph, and glyphs at or past the count cannot exist; with no maxp the
    // count is 0 and nothing is added.
    if (glyph == 0 || glyph >= glyph_count_) return;
    for (std::uint64_t c = first; c <= std::min<std::uint64_t>(last, CODE_SPACE - 1); ++c) {
      const std::uint64_t bit = std::uint64_t{1} << (c & 63);
      // A probe is recorded only while its bit is still clear, so each probe character appears
      // once, with the first glyph that mapped it.
      if ((bits_[c >> 6] & bit) == 0 && is_spacing_probe(static_cast<char32_t>(c))) {
        probes_.emplace_back(static_cast<char32_t>(c), glyph);
      }
      bits_[c >> 6] |= bit;
    }
  }

  // The glyphs of the characters whose advances tell whether the font is monospaced.
  const std::vector<std::pair<char32_t, std::uint32_t>>& probes() const { return probes_; }

  // Counting set bits first reserves exactly; each word yields its bits lowest first by clearing
  // the lowest with word & (word - 1), so bits 0 and 2 of word 1 give 64 and 66.
  std::vector<char32_t> sorted() const {
    std::vector<char32_t> out;
    std::size_t count = 0;
    for (std::uint64_t word : bits_) count += static_cast<std::size_t>(std::popcount(word));
    out.reserve(count);
    for (std::size_t w = 0; w < bits_.size(); ++w) {
      for (std::uint64_t word = bits_[w]; word; word &= word - 1) {
        out.push_back(static_cast<char32_t>(w * 64 + std::countr_zero(word)));
      }
    }
    return out;
  }

 private:
  std::uint32_t glyph_count_;
  std::vector<std::pair<char32_t, std::uint32_t>> probes_;
  // 0x110000 / 64 = 17408 words, one bit per code point.
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(CODE_SPACE / 64);
};

// Segments of a character map must rise; one that starts before the last one ended is read
// from there on, so no code point is visited twice however the segments overlap.
struct Rising {
  std::uint64_t next = 0;
  // Example: after [10,20], a segment [15,30] is cut to [21,30] and [5,8] is skipped, returning
  // false.
  bool clip(std::uint64_t& first, std::uint64_t last) {
    first = std::max(first, next);
    if (first > last) return false;
    next = last + 1;
    return true;
  }
};

// Format 4 holds parallel arrays of segment ends, starts, deltas and range offsets, segCountX2 / 2
// entries each, with a 2-byte pad after the ends; its codes go up to 0xFFFF only.
void read_format4(const Bytes& t, CodePointSet& set) {
  const std::uint64_t segments = u16_at(t, 6) / 2;
  const std::uint64_t ends = 14, starts = 16 + 2 * segments, deltas = starts + 2 * segments,
                      range_offsets = deltas + 2 * segments;
  Rising rising;
  for (std::uint64_t s = 0; s < segments; ++s) {
    std::uint64_t first = u16_at(t, starts + 2 * s);
    const std::uint64_t last = u16_at(t, ends + 2 * s);
    const std::uint32_t delta = u16_at(t, deltas + 2 * s);
    const std::uint64_t offset_at = range_offsets + 2 * s;
    const std::uint32_t range_offset = u16_at(t, offset_at);
    if (!rising.clip(first, last)) continue;
    for (std::uint64_t c = first; c <= last; ++c) {
      std::uint32_t glyph;
      if (range_offset == 0) {
        // With no range offset the glyph is the code plus delta modulo 65536: code 0x41 with delta
        // 0xFFE3 gives 0x24.
        glyph = (static_cast<std::uint32_t>(c) + delta) & 0xFFFF;
      } else {
        // The range offset counts from its own entry's position and indexes by the distance from
        // the segment's unclipped start, re-read here because clip may have moved first; e.g.
        // start 0x20, c 0x23 and range offset 12 read the glyph at offset_at + 12 + 6.
        const std::uint64_t at = offset_at + range_offset + 2 * (c - u16_at(t, starts + 2 * s));
        glyph = u16_at(t, at);
        // A zero in the glyph array stays zero, meaning unmapped, and is never shifted by delta.
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      set.add(c, c, glyph);
    }
  }
}

// Formats 12 and 13: groups of characters to consecutive glyphs, or all to one glyph.
void read_groups(const Bytes& t, bool one_glyph, CodePointSet& set) {
  // The declared group count is capped at the 12-byte groups the bytes hold: 40 bytes hold (40 -
  // 16) / 12 = 2. The caller checks size >= 16 first, so the subtraction cannot wrap.
  const std::uint64_t groups = std::min<std::uint64_t>(u32_at(t, 12), (t.size() - 16) / 12);
  Rising rising;
  for (std::uint64_t g = 0; g < groups; ++g) {
    const std::uint64_t at = 16 + 12 * g;
    const std::uint64_t start = u32_at(t, at);
    std::uint64_t first = start;
    const std::uint64_t last = std::min<std::uint64_t>(u32_at(t, at + 4), CODE_SPACE - 1);
    const std::uint64_t glyph = u32_at(t, at + 8);
    if (!rising.clip(first, last)) continue;
    if (one_glyph) {
      set.add(first, last, static_cast<std::uint32_t>(glyph));
      continue;
    }
    for (std::uint64_t c = first; c <= last; ++c) {
      // Glyphs count from the group's own start, so a group clipped by Rising keeps its mapping:
      // start 100, glyph 5 and c 103 give glyph 8.
      const std::uint64_t g_of_c = glyph + (c - start);
      // A glyph beyond 32 bits cannot exist, so the rest of the group is skipped.
      if (g_of_c > 0xFFFFFFFF) break;
      set.add(c, c, static_cast<std::uint32_t>(g_of_c));
    }
  }
}

// Formats 0, 6 and 10: consecutive characters from first, a glyph each.
void read_array(const Bytes& t, std::uint64_t first, std::uint64_t count, std::uint64_t glyphs_at,
                int glyph_bytes, CodePointSet& set) {
  // The count is cut to whole entries after glyphs_at, and glyphs_at is clamped to the size so the
  // subtraction cannot wrap: 30 bytes with 2-byte glyphs from offset 10 hold at most 10 entries.
  count = std::min(count, (t.size() - std::min<std::uint64_t>(glyphs_at, t.size())) / glyph_bytes);
  // Format 10 may start anywhere in 32 bits, so the code space also ends the loop.
  for (std::uint64_t i = 0; i < count && first + i < CODE_SPACE; ++i) {
    const std::uint64_t at = glyphs_at + glyph_bytes * i;
    set.add(first + i, first + i, glyph_bytes == 1 ? u8_at(t, at) : u16_at(t, at));
  }
}

// How much a subtable is worth reading: Unicode beyond the BMP, then Unicode, then a symbol
// font's private codes, then Macintosh Roman; 0 for anything else.
int cmap_rank(std::uint32_t platform, std::uint32_t encoding, std::uint32_t format) {
  // Examples: (3,10,12) ranks 5, (3,10,4) ranks 4 since format 4 cannot reach beyond the BMP,
  // (3,0,4) ranks 2 and (1,0,0) ranks 1.
  const bool full = format == 12 || format == 13 || format == 10;
  const bool readable = full || format == 4 || format == 6 || format == 0;
  if (!readable) return 0;
  if ((platform == 3 && encoding == 10) || (platform == 0 && (encoding == 4 || encoding == 6))) {
    return full ? 5 : 4;
  }
  if ((platform == 3 && encoding == 1) || (platform == 0 && encoding <= 3)) return 4;
  if (platform == 3 && encoding == 0) return 2;
  if (platform == 1 && encoding == 0 && (format == 0 || format == 6)) return 1;
  return 0;
}

struct CharacterMap {
  std::vector<char32_t> code_points;
  std::vector<std::pair<char32_t, std::uint32_t>> probes;
};

CharacterMap read_character_map(const TableReader& table, std::uint32_t glyph_count) {
  const std::optional<Bytes> cmap = table(sfnt_tag("cmap"), PageBudget::MAX_TABLE_BYTES);
  if (!cmap) return {};
  const std::uint64_t subtables = u16_at(*cmap, 2);
  std::uint64_t best_at = 0;
  int best_rank = 0;
  // Encoding records are 8 bytes from offset 4; the loop stops at the first one the bytes read do
  // not hold whole.
  for (std::uint64_t i = 0; i < subtables && 4 + 8 * i + 8 <= cmap->size(); ++i) {
    const std::uint64_t record = 4 + 8 * i;
    const std::uint64_t at = u32_at(*cmap, record + 4);
    // A subtable starting beyond the bytes read is skipped, as is one cut off before its first
    // four bytes.
    if (at + 4 > cmap->size()) continue;
    const int rank = cmap_rank(u16_at(*cmap, record), u16_at(*cmap, record + 2), u16_at(*cmap, at));
    // Strictly greater keeps the first of equally ranked subtables.
    if (rank > best_rank) best_rank = rank, best_at = at;
  }
  if (best_rank == 0) return {};
  // Copying from the chosen subtable lets every format reader use offsets from the subtable's own
  // start.
  const Bytes t(cmap->begin() + static_cast<std::ptrdiff_t>(best_at), cmap->end());
  CodePointSet set(glyph_count);
  switch (u16_at(t, 0)) {
    case 0:
      read_array(t, 0, 256, 6, 1, set);
      break;
    case 4:
      read_format4(t, set);
      break;
    case 6:
      read_array(t, u16_at(t, 6), u16_at(t, 8), 10, 2, set);
      break;
    case 10:
      read_array(t, u32_at(t, 12), u32_at(t, 16), 20, 2, set);
      break;
    case 12:
    case 13:
      // Groups start at byte 16, so a smaller subtable maps nothing.
      if (t.size() >= 16) read_groups(t, u16_at(t, 0) == 13, set);
      break;
  }
  std::vector<char32_t> points = set.sorted();
  std::vector<std::pair<char32_t, std::uint32_t>> probes = set.probes();
  // Rank 1 is only Macintosh Roman formats 0 and 6, whose codes are not Unicode.
  if (best_rank == 1) {
    // Macintosh Roman agrees with ASCII, and has none of the other probes.
    std::erase_if(probes, [](const auto& probe) { return probe.first >= 0x7F; });
    // Macintosh Roman codes stand for the characters of that code page.
    for (char32_t& c : points) {
      const std::optional<std::u32string> text =
          decode_strict(Codec::mac_roman, std::string(1, static_cast<char>(c)));
      // A code that does not decode to exactly one character becomes U+FFFD.
      c = text && text->size() == 1 ? (*text)[0] : 0xFFFD;
    }
    // Remapping breaks the order and can merge codes, since several may become U+FFFD, so the list
    // is sorted and deduplicated again.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
  }
  return {std::move(points), std::move(probes)};
}

// The glyphs' own advances overrule the flags wherever they can tell.
void judge_spacing(const TableReader& table,
                   std::span<const std::pair<char32_t, std::uint32_t>> probes, FontFacts& facts) {
  // The 36 bytes reach numberOfHMetrics; without hhea the flags stand.
  const std::optional<Bytes> hhea = table(sfnt_tag("hhea"), 36);
  if (!hhea) return;
  // Only the hmtx prefix up to the highest probe glyph is read; no metrics at all, or a prefix
  // past MAX_TABLE_BYTES, leaves the flags as they are.
  const std::uint64_t needed = hmtx_bytes_needed(probes, *hhea);
  if (needed == 0 || needed > PageBudget::MAX_TABLE_BYTES) return;
  const std::optional<Bytes> hmtx = table(sfnt_tag("hmtx"), needed);
  if (!hmtx) return;
  // An undecided result keeps the flags; a decided one replaces them either way.
  if (const std::optional<bool> mono = monospaced_by_glyphs(probes, *hhea, *hmtx)) {
    facts.monospace = *mono;
  }
}

FontFacts facts_from(const TableReader& table, const TtFont& font,
                     std::span<const NameRecord> records) {
  FontFacts facts;
  // One lookup serves both axes and instances, so repeated name IDs are picked once.
  NameLookup name(records);
  read_style(table, facts);
  read_variations(table, name, facts);
  read_colour(table, font, facts);
  // Must follow read_style, which sets glyph_count from maxp.
  CharacterMap map = read_character_map(table, static_cast<std::uint32_t>(facts.glyph_count));
  judge_spacing(table, map.probes, facts);
  facts.code_points = std::move(map.code_points);
  return facts;
}

// A packed font's facts, its tables coming from FreeType, which unpacks them within a page's
// memory.
FontFacts packed_facts(const TtFont& font, std::span<const NameRecord> records,
                       const fs::path& path, int face_index) {
  // The library comes from the budget, so FreeType's memory for opening this face is bounded by
  // it.
  PageBudget budget;
  const FtLibrary library = budget.new_library();
  try {
    // Only a packed collection has faces to choose from; elsewhere the index is ignored.
    const FontFace unpacked = open_face(library.get(), path, font.face_count > 1 ? face_index : 0);
    FT_Face face = unpacked.face.get();
    // Captures the raw face, valid only while unpacked lives, which covers the whole call of
    // facts_from below.
    const TableReader table = [face](std::uint32_t tag,
                                     std::uint64_t max_bytes) -> std::optional<Bytes> {
      FT_ULong length = 0;
      // With a null buffer FreeType only reports the table's length; the second call then loads
      // just min(length, max_bytes) bytes.
      if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return std::nullopt;
      Bytes bytes(std::min<std::uint64_t>(length, max_bytes));
      FT_ULong wanted = bytes.size();
      if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &wanted) != 0) return std::nullopt;
      return bytes;
    };
    return facts_from(table, font, records);
  } catch (const PreviewError&) {
    // An error caused by the budget's refusal is rethrown with the file's path and the refusal's
    // text; any other PreviewError passes through unchanged.
    if (const std::optional<std::string> refused = budget.refusal()) {
      throw PreviewError(path_text(path) + ": " + *refused);
    }
    throw;
  }
}

}  // namespace

FontFacts font_facts_of(const TtFont& font, std::span<const NameRecord> records,
                        const fs::path& path, int face_index) {
  // When font.unpacked is set, tables come through FreeType as in packed_facts; otherwise they are
  // sliced from the file's bytes.
  FontFacts facts = font.unpacked ? packed_facts(font, records, path, face_index)
                                  : facts_from(file_tables(font), font, records);
  // Capped at INT32_MAX to fit the int field.
  facts.face_count = static_cast<int>(std::min<std::uint32_t>(font.face_count, INT32_MAX));
  return facts;
}

FontFacts read_font_facts(const fs::path& font, int face_index) {
  const TtFont tt = open_ttfont(font, face_index);
  std::vector<NameRecord> records;
  try {
    // A failing name table leaves records empty instead of failing the facts.
    records = name_records(tt);
  } catch (const PreviewError&) {
    // Facts do not need names; axes and instances are then told by their tags and places.
  }
  return font_facts_of(tt, records, font, face_index);
}

// facts is taken by value and returned changed, so the caller's copy stays intact. Axes and
// coordinates pair by position; extra entries on either side are ignored.
FontFacts facts_at_instance(FontFacts facts, const NamedInstance& instance) {
  // OS/2's width classes 1 to 9 and the wdth percentage each stands for.
  static constexpr double WIDTH_PERCENT[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  // Any ital of 0.5 or more, or any nonzero slnt, makes the instance italic: ital 0 with slnt -12
  // still counts as italic.
  std::optional<double> ital;
  std::optional<double> slnt;
  const std::size_t count = std::min(facts.axes.size(), instance.coordinates.size());
  for (std::size_t a = 0; a < count; ++a) {
    const std::string& tag = facts.axes[a].tag;
    const double at = instance.coordinates[a];
    if (tag == "wght") {
      // Clamped to 1..1000 and rounded: 350.6 gives 351.
      facts.weight_class = static_cast<int>(std::lround(std::clamp(at, 1.0, 1000.0)));
    } else if (tag == "wdth") {
      // The nearest percentage picks the class, ties going to the narrower since min_element keeps
      // the first: 80 gives 75, class 3, and 93.75 gives 87.5, class 4.
      const auto nearest = std::min_element(
          std::begin(WIDTH_PERCENT), std::end(WIDTH_PERCENT),
          [at](double x, double y) { return std::abs(x - at) < std::abs(y - at); });
      facts.width_class = static_cast<int>(nearest - std::begin(WIDTH_PERCENT)) + 1;
    } else if (tag == "ital") {
      ital = at;
    } else if (tag == "slnt") {
      slnt = at;
    }
  }
  // Either axis speaks for the instance; with neither, it slants as the face does.
  if (ital || slnt) facts.italic = (ital && *ital >= 0.5) || (slnt && *slnt != 0);
  return facts;
}

std::span<const CoverageSet> coverage_sets() noexcept { return COVERAGE_SETS; }

// Both lists must be sorted. Each search starts where the last one stopped, so the range shrinks
// as the set advances; once a set character passes the last code point, none after it can be
// covered and the loop stops. Example: points {A, C} and set {A, B, C, D} give 2 of 4.
std::vector<CharsetCoverage> charset_coverage(std::span<const char32_t> code_points) {
  std::vector<CharsetCoverage> out;
  for (const CoverageSet& set : COVERAGE_SETS) {
    std::size_t covered = 0;
    auto from = code_points.begin();
    for (char32_t c : set.code_points) {
      from = std::lower_bound(from, code_points.end(), c);
      if (from == code_points.end()) break;
      covered += *from == c;
    }
    out.push_back({set.id, covered, set.code_points.size()});
  }
  return out;
}

}  // namespace generate_font_previews
