// The naming metadata of a font file: which name record a page shows, decoded how, and the
// outline kind named by the font's table directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generate_font_previews.h"
#include "platform/mapped_file.h"

namespace generate_font_previews {

// The name IDs the program reads.
inline constexpr std::uint16_t FAMILY_NAME_ID = 1;
inline constexpr std::uint16_t SUBFAMILY_NAME_ID = 2;
inline constexpr std::uint16_t FULL_NAME_ID = 4;
inline constexpr std::uint16_t VERSION_NAME_ID = 5;
inline constexpr std::uint16_t TYPOGRAPHIC_FAMILY_NAME_ID = 16;
inline constexpr std::uint16_t TYPOGRAPHIC_SUBFAMILY_NAME_ID = 17;

// One record of a naming table as stored: its four IDs and its raw string bytes.
struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  std::string bytes;
};

// An open face of a font file: its table directory, read straight from the open file.
// Tables are looked at only when asked for, and checksums are never verified, so a font with
// damaged glyph or metric tables still has readable names.
struct TtFont {
  struct Table {
    std::uint32_t tag;
    std::uint64_t offset;  // from the start of the file
    std::uint64_t length;
  };
  MappedFile file;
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

// The records of a naming table's bytes; a table too short for its header or its record list
// cannot be parsed and is a PreviewError.
std::vector<NameRecord> parse_name_table(std::span<const std::uint8_t> table);

// The naming table's records in stored order; records whose text lies outside the table's
// string storage are left out. A font without a naming table, or with one that cannot be
// parsed, is a PreviewError.
std::vector<NameRecord> name_records(const TtFont& font);

// The record's text in UTF-8, trimmed, or nothing when it is empty or cannot be decoded.
std::optional<std::string> safe_unicode(const NameRecord& record);

// The record priority of the page: Simplified Chinese first, then Taiwan, Hong Kong, US
// English, other Windows languages, Macintosh, and anything else last.
int name_score(const NameRecord& record) noexcept;

// The best text among the records with name_id, the first stored winning ties; or nothing.
std::optional<std::string> pick_name(std::span<const NameRecord> records, std::uint16_t name_id);
std::optional<std::string> pick_name(const TtFont& font, std::uint16_t name_id);

// "PostScript Outlines" for a font with a "CFF " or "CFF2" table, else "TrueType Outlines".
std::string outline_label(const TtFont& font);

// The full name a page shows: the best of IDs 4, 1 and 16, in that order; or nothing.
std::optional<std::string> pick_full_name(std::span<const NameRecord> records);

// The Windows US-English records alone, in stored order.
std::vector<NameRecord> us_english_records(std::span<const NameRecord> records);

// The full name among the Windows US-English records alone, chosen the same way; or nothing.
std::optional<std::string> us_english_full_name(std::span<const NameRecord> records);

// The three header texts of an open face whose naming records are given; the file stem of
// path stands in for a missing name.
FontMeta font_meta_of(const TtFont& font, std::span<const NameRecord> records,
                      const std::filesystem::path& path);

// As above for named instance `instance` of the face (0: its default), which the page names by
// its family and subfamily.
FontMeta font_meta_of(const TtFont& font, std::span<const NameRecord> records,
                      const std::filesystem::path& path, int instance);

// Throws a PreviewError when the tables that may be read whole, by FreeType or for shaping,
// come to more than a page may hold; the tables read glyph by glyph may be any size.
void check_table_sizes(const TtFont& font, const std::filesystem::path& path);

// A version string as the page shows it: prefixed with "Version " unless it already starts so.
std::string version_label(std::optional<std::string> version);

}  // namespace generate_font_previews
