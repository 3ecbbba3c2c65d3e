/*
 * Reads a font's naming table and derives its display name, version label and outline kind.
 * parse_name_table splits the table into records, which safe_unicode turns into trimmed UTF-8
 * after repairing common encoding damage. pick_name ranks the records of one name id by platform
 * and language and keeps the best one that decodes. font_meta_of then falls back from full name to
 * family names to the file's stem.
 */
#include "names/font_meta.h"

#include <ft2build.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "budget/page_budget.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "names/legacy_codecs.h"
#include "names/picture_names.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

constexpr std::uint32_t TAG_NAME = sfnt_tag("name");

// Caps the total text copied out of one table, counted across records that may share bytes.
constexpr std::uint64_t MAX_NAME_TEXT_BYTES = std::uint64_t{16} << 20;

bool is_printable_ascii(char32_t c) noexcept {
  // Printable ASCII, plus tab, line feed and carriage return.
  return (c >= 0x20 && c <= 0x7E) || c == 0x09 || c == 0x0A || c == 0x0D;
}

// Odd-length UTF-16BE records seen in real fonts: a stray final zero, little-endian ASCII
// missing its last zero, or big-endian ASCII that kept only its first zero.
std::string repair_odd_utf16(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() % 2 == 0) return std::string(bytes);
  // A trailing zero is dropped: "\0A\0B\0" becomes "\0A\0B".
  if (at(bytes.size() - 1) == 0) return std::string(bytes.substr(0, bytes.size() - 1));
  bool little_endian_ascii = true;
  for (std::size_t i = 0; i < bytes.size() && little_endian_ascii; ++i) {
    little_endian_ascii = i % 2 ? at(i) == 0 : is_printable_ascii(at(i));
  }
  // "A\0B\0C" matches, with its text at even positions and zeros at odd ones; a leading zero turns
  // it into big-endian "\0A\0B\0C".
  if (little_endian_ascii) return std::string(1, '\0').append(bytes);
  bool zero_then_ascii = at(0) == 0;
  for (std::size_t i = 1; i < bytes.size() && zero_then_ascii; ++i) {
    zero_then_ascii = is_printable_ascii(at(i));
  }
  // "\0ABC" is rebuilt as "\0A\0B\0C", with a zero before every letter.
  if (zero_then_ascii) {
    std::string widened;
    for (std::size_t i = 1; i < bytes.size(); ++i) widened.append({'\0', bytes[i]});
    return widened;
  }
  // Any other odd length is passed on unchanged, for the decoder to judge.
  return std::string(bytes);
}

// Text that still reads as UTF-16BE ASCII after decoding was encoded twice; keep the letters.
std::u32string narrow_double_encoded(std::u32string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every even position must be zero and every odd one printable; otherwise the text stands as
    // decoded. U"\0A\0B" narrows to "AB".
    if (i % 2 == 0 ? text[i] != 0 : !is_printable_ascii(text[i])) return text;
  }
  std::u32string letters;
  for (std::size_t i = 1; i < text.size(); i += 2) letters += text[i];
  return letters;
}

}  // namespace

std::vector<NameRecord> parse_name_table(std::span<const std::uint8_t> table) {
  if (table.size() < 6) {
    throw PreviewError("the naming table (name) is damaged: " + std::to_string(table.size()) +
                       " bytes are too few for its header");
  }
  // The header holds a format at byte 0, the record count at 2 and the string storage offset at 4.
  // Each 12-byte record follows with platform, encoding, language, name id, length and offset.
  const std::uint16_t count = read_u16(table, 2);
  const std::uint64_t storage = read_u16(table, 4);
  // All record headers must fit before any is read.
  if (6 + 12 * std::uint64_t{count} > table.size()) {
    throw PreviewError("the naming table (name) is damaged: its " + std::to_string(count) +
                       " records do not fit in its " + std::to_string(table.size()) + " bytes");
  }
  std::vector<NameRecord> records;
  records.reserve(count);
  std::uint64_t text_bytes = 0;
  for (std::size_t at = 6; at < 6 + 12 * std::size_t{count}; at += 12) {
    const std::uint64_t length = read_u16(table, at + 8);
    const std::uint64_t start = storage + read_u16(table, at + 10);
    // Such a record is dropped and parsing goes on with the rest.
    if (start + length > table.size()) continue;  // text outside the string storage
    // Records may share their text, so a small table could otherwise ask for gigabytes.
    text_bytes += length;
    // For example, 1000 records that each point at the same 65535 bytes ask for about 65 MB and
    // throw here.
    if (text_bytes > MAX_NAME_TEXT_BYTES) {
      throw PreviewError("the naming table (name) is damaged: its " + std::to_string(count) +
                         " records hold more than " + std::to_string(MAX_NAME_TEXT_BYTES >> 20) +
                         " MB of text");
    }
    records.push_back({read_u16(table, at), read_u16(table, at + 2), read_u16(table, at + 4),
                       read_u16(table, at + 6),
                       std::string(reinterpret_cast<const char*>(table.data() + start), length)});
  }
  return records;
}

std::vector<NameRecord> name_records(const TtFont& font) {
  const std::optional<std::vector<std::uint8_t>> table =
      read_table(font, TAG_NAME, std::numeric_limits<std::uint64_t>::max());
  if (!table) throw PreviewError("the font has no naming table (name)");
  return parse_name_table(*table);
}

std::optional<std::string> safe_unicode(const NameRecord& record) {
  const Codec codec = codec_for(record.platform_id, record.encoding_id, record.language_id);
  // Only UTF-16BE records get the odd-length repair before strict decoding.
  std::optional<std::u32string> text = codec == Codec::utf16_be
                                           ? decode_strict(codec, repair_odd_utf16(record.bytes))
                                           : decode_strict(codec, record.bytes);
  // A record in the wrong code page is more often UTF-16BE than anything else; a garbled
  // name still beats none.
  text = text ? narrow_double_encoded(std::move(*text)) : decode_utf16be_lenient(record.bytes);
  std::string trimmed = trim(u32_to_utf8(*text));
  // A name that trims to nothing counts as undecodable, so pick_name moves on to the next record.
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

int name_score(const NameRecord& record) noexcept {
  // Platform 3 (Windows) records win over platform 1 (Macintosh). Chinese locales rank highest,
  // then US English, then other Windows languages. Every other platform scores 0.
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
  int best_score = -1;
  for (const NameRecord& record : records) {
    if (record.name_id != name_id) continue;
    const int score = name_score(record);
    if (score <= best_score) continue;  // the record stored first keeps a tie
    // A record that fails to decode leaves best_score unchanged, so a lower-scoring record can
    // still win. An undecodable PRC record yields to a US English one at 70.
    if (std::optional<std::string> text = safe_unicode(record)) {
      best = std::move(text);
      best_score = score;
    }
  }
  return best;
}

std::optional<std::string> pick_name(const TtFont& font, std::uint16_t name_id) {
  // Parses the whole naming table again on each call.
  return pick_name(name_records(font), name_id);
}

std::string outline_label(const TtFont& font) {
  return has_table(font, sfnt_tag("CFF ")) || has_table(font, sfnt_tag("CFF2"))
             ? "PostScript Outlines"
             : "TrueType Outlines";
}

// A missing version gives "Version 1.0". Text that already starts with "version" in any case is
// kept as is; "2.001" becomes "Version 2.001".
std::string version_label(std::optional<std::string> version) {
  if (!version) return "Version 1.0";
  if (to_lower(*version).starts_with("version")) return std::move(*version);
  return "Version " + *version;
}

std::optional<std::string> pick_full_name(std::span<const NameRecord> records) {
  std::optional<std::string> full_name = pick_name(records, FULL_NAME_ID);
  if (!full_name) full_name = pick_name(records, FAMILY_NAME_ID);
  if (!full_name) full_name = pick_name(records, TYPOGRAPHIC_FAMILY_NAME_ID);
  return full_name;
}

// Keeps only Windows records in US English, so the fallback chain picks among them alone.
std::vector<NameRecord> us_english_records(std::span<const NameRecord> records) {
  std::vector<NameRecord> english;
  std::copy_if(records.begin(), records.end(), std::back_inserter(english),
               [](const NameRecord& r) { return r.platform_id == 3 && r.language_id == 0x0409; });
  return english;
}

std::optional<std::string> us_english_full_name(std::span<const NameRecord> records) {
  return pick_full_name(us_english_records(records));
}

FontMeta font_meta_of(const TtFont& font, std::span<const NameRecord> records,
                      const fs::path& path) {
  std::optional<std::string> full_name = pick_full_name(records);
  FontMeta meta;
  // Without any of the three names, the font file's name without its extension stands in.
  meta.display_name = full_name ? std::move(*full_name) : path_text(path.stem());
  meta.version_text = version_label(pick_name(records, VERSION_NAME_ID));
  meta.outlines = outline_label(font);
  return meta;
}

FontMeta font_meta_of(const TtFont& font, std::span<const NameRecord> records, const fs::path& path,
                      int instance) {
  FontMeta meta = font_meta_of(font, records, path);
  // Instance 0 keeps the face's own name; any other instance takes its named-instance name.
  if (instance != 0) meta.display_name = instance_display_name(font, records, instance, path);
  return meta;
}

FontMeta read_font_meta(const fs::path& path, int index, int instance) {
  const TtFont font = open_ttfont(path, index);
  return font_meta_of(font, name_records(font), path, instance);
}

}  // namespace generate_font_previews
