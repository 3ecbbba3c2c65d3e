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

constexpr std::uint64_t MAX_NAME_TEXT_BYTES = std::uint64_t{16} << 20;

bool is_printable_ascii(char32_t c) noexcept {
  return (c >= 0x20 && c <= 0x7E) || c == 0x09 || c == 0x0A || c == 0x0D;
}

// Odd-length UTF-16BE records seen in real fonts: a stray final zero, little-endian ASCII
// missing its last zero, or big-endian ASCII that kept only its first zero.
std::string repair_odd_utf16(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() % 2 == 0) return std::string(bytes);
  if (at(bytes.size() - 1) == 0) return std::string(bytes.substr(0, bytes.size() - 1));
  bool little_endian_ascii = true;
  for (std::size_t i = 0; i < bytes.size() && little_endian_ascii; ++i) {
    little_endian_ascii = i % 2 ? at(i) == 0 : is_printable_ascii(at(i));
  }
  if (little_endian_ascii) return std::string(1, '\0').append(bytes);
  bool zero_then_ascii = at(0) == 0;
  for (std::size_t i = 1; i < bytes.size() && zero_then_ascii; ++i) {
    zero_then_ascii = is_printable_ascii(at(i));
  }
  if (zero_then_ascii) {
    std::string widened;
    for (std::size_t i = 1; i < bytes.size(); ++i) widened.append({'\0', bytes[i]});
    return widened;
  }
  return std::string(bytes);
}

// Text that still reads as UTF-16BE ASCII after decoding was encoded twice; keep the letters.
std::u32string narrow_double_encoded(std::u32string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 2 == 0 ? text[i] != 0 : !is_printable_ascii(text[i])) return text;
  }
  std::u32string letters;
  for (std::size_t i = 1; i < text.size(); i += 2) letters += text[i];
  return letters;
}

constexpr std::uint32_t TAG_TTCF = sfnt_tag("ttcf");
constexpr std::uint32_t TAG_NAME = sfnt_tag("name");
constexpr std::uint32_t TAG_FVAR = sfnt_tag("fvar");

// How messages name a table.
std::string table_label(std::uint32_t tag) {
  return tag == TAG_NAME ? "naming table (name)" : tag_text(tag) + " table";
}

bool is_sfnt_version(std::uint32_t version) {
  return version == 0x00010000 || version == sfnt_tag("OTTO") || version == sfnt_tag("true");
}

[[noreturn]] void not_a_font(const fs::path& path, const std::string& why) {
  throw PreviewError(path_text(path) + ": cannot be read as a font (" + why + ")");
}

// length bytes at offset, which the caller has checked against the file's size.
std::vector<std::uint8_t> bytes_at(const FontFile& file, std::uint64_t offset,
                                   std::uint64_t length) {
  std::vector<std::uint8_t> bytes(length);
  if (file.read_at(offset, bytes.data(), bytes.size()) != bytes.size()) {
    throw PreviewError("the font file could not be read");
  }
  return bytes;
}

[[noreturn]] void outside_collection(const fs::path& path, int index, std::uint64_t faces) {
  throw PreviewError(path_text(path) + ": face index " + std::to_string(index) +
                     " is outside the font's " + std::to_string(faces) + " face(s)");
}

// WOFF and WOFF2 are compressed; FreeType unpacks them, and only the table tags and the
// naming table are kept from its face.
void read_through_freetype(TtFont& font, const fs::path& path, int index) {
  // A packed font states its unpacked size; a small file can claim gigabytes.
  PageBudget budget;
  const FtLibrary library = budget.new_library();
  try {
    const FontFace unpacked = open_face(library.get(), path, index);
    FT_Face face = unpacked.face.get();
    FT_ULong count = 0;
    if (FT_IS_SFNT(face) && FT_Sfnt_Table_Info(face, 0, nullptr, &count) == 0) {
      for (FT_UInt i = 0; i < count; ++i) {
        FT_ULong tag = 0;
        FT_ULong length = 0;
        if (FT_Sfnt_Table_Info(face, i, &tag, &length) == 0) {
          font.tables.push_back({static_cast<std::uint32_t>(tag), 0, length});
        }
      }
    }
    font.face_count = static_cast<std::uint32_t>(std::max<FT_Long>(face->num_faces, 1));
    font.unpacked.emplace();
    for (const std::uint32_t tag : {TAG_NAME, TAG_FVAR}) {
      FT_ULong length = 0;
      if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) continue;
      std::vector<std::uint8_t> bytes(length);
      ft_check(FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length),
               "the " + table_label(tag) + " cannot be read");
      font.unpacked->emplace_back(tag, std::move(bytes));
    }
  } catch (const PreviewError&) {
    if (const std::optional<std::string> refused = budget.refusal()) {
      throw PreviewError(path_text(path) + ": " + *refused);
    }
    throw;
  }
}

}  // namespace

std::string tag_text(std::uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>(tag >> shift);
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text;
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

TtFont open_ttfont(const fs::path& path, int index) {
  // Only the table directory and the naming table are read: a few small reads cost less than
  // mapping the file, whose unmapping is dear where the host keeps the page tables.
  TtFont font{FontFile(path), {}, 1, std::nullopt};
  const std::uint64_t size = font.file.size();
  if (size < 12) not_a_font(path, "too short");
  const std::vector<std::uint8_t> head = bytes_at(font.file, 0, 12);
  const std::uint32_t signature = read_u32(head, 0);
  if (signature == sfnt_tag("wOFF") || signature == sfnt_tag("wOF2")) {
    // Only a packed collection has faces to choose from.
    const bool collection = signature == sfnt_tag("wOF2") && read_u32(head, 4) == TAG_TTCF;
    read_through_freetype(font, path, collection ? index : 0);
    return font;
  }
  std::uint64_t face_at = 0;
  if (signature == TAG_TTCF) {
    const std::uint32_t faces = read_u32(head, 8);
    font.face_count = faces;
    if (index < 0 || static_cast<std::uint32_t>(index) >= faces) {
      outside_collection(path, index, faces);
    }
    const std::uint64_t entry = 12 + 4 * static_cast<std::uint64_t>(index);
    if (entry + 4 > size) not_a_font(path, "collection header is cut short");
    face_at = read_u32(bytes_at(font.file, entry, 4), 0);
  } else if (!is_sfnt_version(signature)) {
    not_a_font(path, "not a TrueType or OpenType file");
  }
  if (face_at + 12 > size) not_a_font(path, "no font header at the face's offset");
  const std::vector<std::uint8_t> face_head = bytes_at(font.file, face_at, 12);
  if (!is_sfnt_version(read_u32(face_head, 0))) {
    not_a_font(path, "no font header at the face's offset");
  }
  const std::uint16_t count = read_u16(face_head, 4);
  if (face_at + 12 + 16 * std::uint64_t{count} > size) {
    not_a_font(path, "table directory is cut short");
  }
  const std::vector<std::uint8_t> directory = bytes_at(font.file, face_at + 12, 16 * count);
  font.tables.reserve(count);
  for (std::size_t entry = 0; entry < directory.size(); entry += 16) {
    font.tables.push_back({read_u32(directory, entry), read_u32(directory, entry + 8),
                           read_u32(directory, entry + 12)});
  }
  return font;
}

void check_table_sizes(const TtFont& font, const fs::path& path) {
  // Outlines, bitmaps and metrics are read glyph by glyph, and FreeType reads only as much of
  // the glyph locations as the font has glyphs; any other table may be read whole, by FreeType
  // or for shaping, and all of them may be held at once.
  static constexpr std::uint32_t READ_BY_GLYPH[] = {
      sfnt_tag("glyf"), sfnt_tag("loca"), sfnt_tag("CFF "), sfnt_tag("CFF2"),
      sfnt_tag("EBDT"), sfnt_tag("CBDT"), sfnt_tag("bdat"), sfnt_tag("sbix"),
      sfnt_tag("SVG "), sfnt_tag("hmtx"), sfnt_tag("vmtx")};
  std::uint64_t total = 0;
  const TtFont::Table* largest = nullptr;
  for (const TtFont::Table& table : font.tables) {
    if (std::find(std::begin(READ_BY_GLYPH), std::end(READ_BY_GLYPH), table.tag) !=
        std::end(READ_BY_GLYPH)) {
      continue;
    }
    total += table.length;
    if (!largest || table.length > largest->length) largest = &table;
  }
  if (total <= PageBudget::MAX_TABLE_BYTES) return;
  const std::string tag = tag_text(largest->tag);
  const auto megabytes = [](std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; };
  throw PreviewError(path_text(path) + ": the font's tables come to " + megabytes(total) +
                     ", more than the " + megabytes(PageBudget::MAX_TABLE_BYTES) +
                     " a page may hold (its " + tag + " table alone is " +
                     megabytes(largest->length) + ")");
}

bool has_table(const TtFont& font, std::uint32_t tag) noexcept {
  return std::any_of(font.tables.begin(), font.tables.end(),
                     [tag](const TtFont::Table& t) { return t.tag == tag; });
}

std::vector<NameRecord> parse_name_table(std::span<const std::uint8_t> table) {
  if (table.size() < 6) {
    throw PreviewError("the naming table (name) is damaged: " + std::to_string(table.size()) +
                       " bytes are too few for its header");
  }
  const std::uint16_t count = read_u16(table, 2);
  const std::uint64_t storage = read_u16(table, 4);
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
    if (start + length > table.size()) continue;  // text outside the string storage
    // Records may share their text, so a small table could otherwise ask for gigabytes.
    text_bytes += length;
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

std::optional<std::vector<std::uint8_t>> read_table(const TtFont& font, std::uint32_t tag,
                                                    std::uint64_t max_bytes) {
  if (font.unpacked) {
    for (const auto& [unpacked_tag, bytes] : *font.unpacked) {
      if (unpacked_tag == tag) return bytes;
    }
    return std::nullopt;
  }
  const auto table = std::find_if(font.tables.begin(), font.tables.end(),
                                  [tag](const TtFont::Table& t) { return t.tag == tag; });
  if (table == font.tables.end()) return std::nullopt;
  if (table->offset > font.file.size() || table->length > font.file.size() - table->offset) {
    throw PreviewError("the " + table_label(tag) + " is damaged: it runs past the end of the file");
  }
  if (table->length > max_bytes) {
    throw PreviewError("the " + table_label(tag) + " is too large (" +
                       std::to_string(table->length) + " bytes)");
  }
  return bytes_at(font.file, table->offset, table->length);
}

std::vector<NameRecord> name_records(const TtFont& font) {
  const std::optional<std::vector<std::uint8_t>> table =
      read_table(font, TAG_NAME, std::numeric_limits<std::uint64_t>::max());
  if (!table) throw PreviewError("the font has no naming table (name)");
  return parse_name_table(*table);
}

std::optional<std::string> safe_unicode(const NameRecord& record) {
  const Codec codec = codec_for(record.platform_id, record.encoding_id, record.language_id);
  std::optional<std::u32string> text = codec == Codec::utf16_be
                                           ? decode_strict(codec, repair_odd_utf16(record.bytes))
                                           : decode_strict(codec, record.bytes);
  // A record in the wrong code page is more often UTF-16BE than anything else; a garbled
  // name still beats none.
  text = text ? narrow_double_encoded(std::move(*text)) : decode_utf16be_lenient(record.bytes);
  std::string trimmed = trim(u32_to_utf8(*text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

int name_score(const NameRecord& record) noexcept {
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
    if (std::optional<std::string> text = safe_unicode(record)) {
      best = std::move(text);
      best_score = score;
    }
  }
  return best;
}

std::optional<std::string> pick_name(const TtFont& font, std::uint16_t name_id) {
  return pick_name(name_records(font), name_id);
}

std::string outline_label(const TtFont& font) {
  return has_table(font, sfnt_tag("CFF ")) || has_table(font, sfnt_tag("CFF2"))
             ? "PostScript Outlines"
             : "TrueType Outlines";
}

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
  meta.display_name = full_name ? std::move(*full_name) : path_text(path.stem());
  meta.version_text = version_label(pick_name(records, VERSION_NAME_ID));
  meta.outlines = outline_label(font);
  return meta;
}

FontMeta font_meta_of(const TtFont& font, std::span<const NameRecord> records, const fs::path& path,
                      int instance) {
  FontMeta meta = font_meta_of(font, records, path);
  if (instance != 0) meta.display_name = instance_display_name(font, records, instance, path);
  return meta;
}

FontMeta read_font_meta(const fs::path& path, int index, int instance) {
  const TtFont font = open_ttfont(path, index);
  return font_meta_of(font, name_records(font), path, instance);
}

}  // namespace generate_font_previews
