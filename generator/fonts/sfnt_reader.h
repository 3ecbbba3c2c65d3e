// The sfnt container of TrueType and OpenType files and collections: a face's table directory and
// its tables' bytes, read from the open file on demand and bounded in size, for every stage that
// looks at a font's tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/font_file.h"

namespace generate_font_previews {

// An open face of a font file: its table directory, read straight from the open file.
// Tables are looked at only when asked for, and checksums are never verified, so a font with
// damaged glyph or metric tables still has readable names.
struct TtFont {
  struct Table {
    std::uint32_t tag;
    std::uint64_t offset;  // from the start of the file
    std::uint64_t length;
  };
  FontFile file;
  std::vector<Table> tables;  // in stored order
  // The faces of the file: a collection's count, 1 for a single font.
  std::uint32_t face_count = 1;
  // WOFF and WOFF2 files are unpacked by FreeType; the only tables read from them (the naming
  // table and the variations' fvar) are kept here instead, by tag.
  using UnpackedTables = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;
  std::optional<UnpackedTables> unpacked;
};

// Opens face `index` of a font file. A collection's faces count from 0; a single-face file
// ignores the index. A file that is no TrueType or OpenType font and an index outside a
// collection are PreviewErrors.
TtFont open_ttfont(const std::filesystem::path& path, int index = 0);

// The big-endian number at byte `at` of a table's bytes, which the caller has checked hold it.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at);

// Whether the face's table directory lists the tag, e.g. sfnt_tag("CFF ").
bool has_table(const TtFont& font, std::uint32_t tag) noexcept;
constexpr std::uint32_t sfnt_tag(const char (&tag)[5]) noexcept {
  return (std::uint32_t(std::uint8_t(tag[0])) << 24) | (std::uint32_t(std::uint8_t(tag[1])) << 16) |
         (std::uint32_t(std::uint8_t(tag[2])) << 8) | std::uint8_t(tag[3]);
}

// A tag as text, with "?" for bytes that are not printable ASCII.
std::string tag_text(std::uint32_t tag);

// The bytes of the face's table with the tag, or nothing when the face has none. A table that
// runs past the end of the file, or is longer than max_bytes, is a PreviewError.
std::optional<std::vector<std::uint8_t>> read_table(const TtFont& font, std::uint32_t tag,
                                                    std::uint64_t max_bytes);

// Throws a PreviewError when the tables that may be read whole, by FreeType or for shaping,
// come to more than a page may hold; the tables read glyph by glyph may be any size.
void check_table_sizes(const TtFont& font, const std::filesystem::path& path);

}  // namespace generate_font_previews
