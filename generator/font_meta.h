// The naming metadata of a font file: which name record a page shows, decoded how, and the
// outline kind named by the font's table directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "c_handles.h"
#include "ft_util.h"

namespace generate_font_previews {

// One record of a naming table as stored: its four IDs and its raw string bytes.
struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  std::string bytes;
};

// An open face of a font file, with the library instance that reads it.
struct TtFont {
  FtLibrary library;  // declared first: it must outlive the face
  FontFace face;
};

// Opens face `index` of a font file. A collection's faces count from 0; a single-face file
// ignores the index. A file that is not a font, an index outside a collection and a missing or
// unreadable naming table are PreviewErrors.
TtFont open_ttfont(const std::filesystem::path& path, int index = 0);

// The naming table's records in stored order; records whose text lies outside the table's
// string storage are left out.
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

// A version string as the page shows it: prefixed with "Version " unless it already starts so.
std::string version_label(std::optional<std::string> version);

}  // namespace generate_font_previews
