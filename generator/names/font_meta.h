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

#include "fonts/sfnt_reader.h"
#include "generate_font_previews.h"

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

// A version string as the page shows it: prefixed with "Version " unless it already starts so.
std::string version_label(std::optional<std::string> version);

}  // namespace generate_font_previews
