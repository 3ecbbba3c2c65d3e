/*
 * Opens a font face through FreeType and reads the naming metadata a preview page shows: the
 * display name, the version text and the outline kind. open_ttfont accepts collections by their
 * header tag and rejects non-SFNT files. name_records first checks the name table's header against
 * its length, then copies every record's raw bytes. safe_unicode decodes one record, repairing
 * odd-length UTF-16BE and double-encoded text along the way. pick_name ranks the records by
 * platform and language, and read_font_meta ties the steps together with fallbacks for missing
 * names.
 */
#include "font_meta.h"

#include <ft2build.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "generate_font_previews.h"
#include "legacy_codecs.h"
#include "text_util.h"

namespace generate_font_previews {

namespace {

// read_font_meta tries full name, then family, then typographic family.
constexpr std::uint16_t FULL_NAME_ID = 4;
constexpr std::uint16_t FAMILY_NAME_ID = 1;
constexpr std::uint16_t TYPOGRAPHIC_FAMILY_NAME_ID = 16;
constexpr std::uint16_t VERSION_NAME_ID = 5;

// Tab, line feed and carriage return count as printable besides the visible ASCII range.
bool is_printable_ascii(char32_t c) noexcept {
  return (c >= 0x20 && c <= 0x7E) || c == 0x09 || c == 0x0A || c == 0x0D;
}

// Odd-length UTF-16BE records seen in real fonts: a stray final zero, little-endian ASCII
// missing its last zero, or big-endian ASCII that kept only its first zero.
std::string repair_odd_utf16(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Even-length input is returned unchanged. An odd string ending in zero loses that zero:
  // "\0A\0B\0" becomes "\0A\0B".
  if (bytes.size() % 2 == 0) return std::string(bytes);
  if (at(bytes.size() - 1) == 0) return std::string(bytes.substr(0, bytes.size() - 1));
  bool little_endian_ascii = true;
  for (std::size_t i = 0; i < bytes.size() && little_endian_ascii; ++i) {
    little_endian_ascii = i % 2 ? at(i) == 0 : is_printable_ascii(at(i));
  }
  // "A\0B\0C" passes: even positions are printable and odd ones zero. With a zero put in front, it
  // reads as big-endian "ABC".
  if (little_endian_ascii) return std::string(1, '\0').append(bytes);
  bool zero_then_ascii = at(0) == 0;
  for (std::size_t i = 1; i < bytes.size() && zero_then_ascii; ++i) {
    zero_then_ascii = is_printable_ascii(at(i));
  }
  // "\0ABCD" becomes "\0A\0B\0C\0D", giving each byte after the first its own zero. Anything else
  // is returned still odd, for the decoders to judge.
  if (zero_then_ascii) {
    std::string widened;
    for (std::size_t i = 1; i < bytes.size(); ++i) widened.append({'\0', bytes[i]});
    return widened;
  }
  return std::string(bytes);
}

// Text that still reads as UTF-16BE ASCII after decoding was encoded twice; keep the letters.
std::u32string narrow_double_encoded(std::u32string text) {
  // Every even position must be U+0000 and every odd one printable, so U+0000 'A' U+0000 'B'
  // becomes "AB". Empty text passes too and stays empty.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 2 == 0 ? text[i] != 0 : !is_printable_ascii(text[i])) return text;
  }
  std::u32string letters;
  for (std::size_t i = 1; i < text.size(); i += 2) letters += text[i];
  return letters;
}

bool starts_with_tag(const std::uint8_t* data, std::size_t size, std::size_t at, const char* tag) {
  // The size test keeps memcmp inside the buffer for files shorter than the tag's end.
  return size >= at + 4 && std::memcmp(data + at, tag, 4) == 0;
}

// Name table fields are big-endian.
std::uint16_t read_u16(const FT_Byte* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// FreeType silently treats a missing or damaged naming table as an empty one; both are
// failures here, so look at the table itself first.
void check_name_table(FT_Face face) {
  FT_ULong length = 0;
  // With a null buffer, FreeType only reports the table's full length.
  const FT_Error error = FT_Load_Sfnt_Table(face, TTAG_name, 0, nullptr, &length);
  if (error == FT_Err_Table_Missing) throw PreviewError("the font has no naming table (name)");
  if (error) {
    throw PreviewError("the naming table (name) cannot be read: " + ft_error_text(error));
  }
  if (length < 6) {
    throw PreviewError("the naming table (name) is damaged: " + std::to_string(length) +
                       " bytes are too few for its header");
  }
  // Reads just the 6-byte header: format, record count, string offset.
  std::array<FT_Byte, 6> header{};
  FT_ULong header_length = header.size();
  ft_check(FT_Load_Sfnt_Table(face, TTAG_name, 0, header.data(), &header_length),
           "the naming table (name) cannot be read");
  const std::uint16_t count = read_u16(header.data() + 2);
  // Each record takes 12 bytes after the header, so 10 records need 126 bytes. A shorter table is
  // reported here rather than read.
  if (6 + 12 * static_cast<FT_ULong>(count) > length) {
    throw PreviewError("the naming table (name) is damaged: its " + std::to_string(count) +
                       " records do not fit in its " + std::to_string(length) + " bytes");
  }
}

}  // namespace

TtFont open_ttfont(const fs::path& path, int index) {
  MappedFile bytes(path);
  // Only a collection has faces to choose from; any other file is read as its one face.
  const bool collection = starts_with_tag(bytes.data(), bytes.size(), 0, "ttcf") ||
                          (starts_with_tag(bytes.data(), bytes.size(), 0, "wOF2") &&
                           starts_with_tag(bytes.data(), bytes.size(), 4, "ttcf"));
  // Each font gets its own library, and TtFont keeps both so the face never outlives it.
  FtLibrary library = new_ft_library();
  // A WOFF2 file whose flavor, at offset 4, is "ttcf" is a collection too. The index is passed
  // only for collections, so a single-face file always opens face 0.
  FontFace face = open_face(library.get(), std::move(bytes), path, collection ? index : 0);
  if (!FT_IS_SFNT(face.face)) {
    throw PreviewError(path_text(path) + ": not a TrueType or OpenType font");
  }
  return TtFont{std::move(library), std::move(face)};
}

std::vector<NameRecord> name_records(const TtFont& font) {
  FT_Face face = font.face.face.get();
  // Throws before FreeType is asked for records, so a missing or damaged table never looks like an
  // empty one.
  check_name_table(face);
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  std::vector<NameRecord> records;
  // Any record FreeType cannot return aborts the whole list with a PreviewError.
  records.reserve(count);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name{};
    ft_check(FT_Get_Sfnt_Name(face, i, &name), "the naming table (name) cannot be read");
    records.push_back({name.platform_id, name.encoding_id, name.language_id, name.name_id,
                       std::string(reinterpret_cast<const char*>(name.string), name.string_len)});
  }
  return records;
}

std::optional<std::string> safe_unicode(const NameRecord& record) {
  const Codec codec = codec_for(record.platform_id, record.encoding_id, record.language_id);
  // Only UTF-16BE records get the odd-length repair first.
  std::optional<std::u32string> text = codec == Codec::utf16_be
                                           ? decode_strict(codec, repair_odd_utf16(record.bytes))
                                           : decode_strict(codec, record.bytes);
  // A record in the wrong code page is more often UTF-16BE than anything else; a garbled
  // name still beats none.
  text = text ? narrow_double_encoded(std::move(*text)) : decode_utf16be_lenient(record.bytes);
  // Strict decoding goes through the double-encoding check. On failure the raw, unrepaired bytes
  // are decoded leniently as UTF-16BE, whatever codec the record named.
  std::string trimmed = trim(u32_to_utf8(*text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

int name_score(const NameRecord& record) noexcept {
  // Platform 3 ranks by language; platform 1 scores 30 and every other platform 0, so a
  // Unicode-platform record still beats none.
  if (record.platform_id == 3) {
    switch (record.language_id) {
      case 0x0804:  // Chinese, PRC
        return 100;
      case 0x0404:  // Chinese, Taiwan
        return 90;
      case 0x0C04:  // Chinese, Hong Kong SAR
        return 85;
      case 0x0409:  // English, United States
        return 70;
      default:
        return 50;
    }
  }
  return record.platform_id == 1 ? 30 : 0;
}

std::optional<std::string> pick_name(std::span<const NameRecord> records, std::uint16_t name_id) {
  std::optional<std::string> best;
  // Starting below zero lets a record scoring 0 win when it is the only one.
  int best_score = -1;
  for (const NameRecord& record : records) {
    if (record.name_id != name_id) continue;
    const int score = name_score(record);
    if (score <= best_score) continue;  // the record stored first keeps a tie
    // A higher-scored record that cannot be decoded leaves best_score unchanged. A PRC record that
    // fails lets a later US English one win.
    if (std::optional<std::string> text = safe_unicode(record)) {
      best = std::move(text);
      best_score = score;
    }
  }
  return best;
}

std::optional<std::string> pick_name(const TtFont& font, std::uint16_t name_id) {
  // Reads and checks the whole naming table on each call; read_font_meta reads it once and reuses
  // the records.
  return pick_name(name_records(font), name_id);
}

std::string outline_label(const TtFont& font) {
  FT_Face face = font.face.face.get();
  FT_ULong count = 0;
  // With a null tag, FreeType puts the table count in the length argument. If even that fails, the
  // font is labelled TrueType.
  if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) == 0) {
    for (FT_UInt i = 0; i < count; ++i) {
      FT_ULong tag = 0;
      FT_ULong length = 0;
      // A directory entry FreeType cannot describe is skipped; the loop does not stop.
      if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) continue;
      if (tag == TTAG_CFF || tag == TTAG_CFF2) return "PostScript Outlines";
    }
  }
  return "TrueType Outlines";
}

std::string version_label(std::optional<std::string> version) {
  if (!version) return "Version 1.0";
  // The prefix test ignores case, so "version 2.0" is kept as written and "2.0" becomes "Version
  // 2.0".
  if (to_lower(*version).starts_with("version")) return std::move(*version);
  return "Version " + *version;
}

FontMeta read_font_meta(const fs::path& path, int index) {
  const TtFont font = open_ttfont(path, index);
  const std::vector<NameRecord> records = name_records(font);
  std::optional<std::string> full_name = pick_name(records, FULL_NAME_ID);
  if (!full_name) full_name = pick_name(records, FAMILY_NAME_ID);
  if (!full_name) full_name = pick_name(records, TYPOGRAPHIC_FAMILY_NAME_ID);
  FontMeta meta;
  // With no usable name, the file's stem stands in, as std::filesystem splits it.
  meta.display_name = full_name ? std::move(*full_name) : path_text(path.stem());
  meta.version_text = version_label(pick_name(records, VERSION_NAME_ID));
  meta.outlines = outline_label(font);
  return meta;
}

}  // namespace generate_font_previews
