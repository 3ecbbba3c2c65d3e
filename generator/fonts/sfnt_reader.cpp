/*
 * Reads the sfnt container directly. open_ttfont checks the file or collection header and reads
 * one face's table directory from the open file, and read_table later fetches a table's bytes by
 * tag after checking it against the file's size and a byte limit. Packed WOFF and WOFF2 files are
 * opened through FreeType under a page budget instead, keeping the table tags and lengths plus the
 * name and fvar tables in TtFont::unpacked, from which read_table then answers. check_table_sizes
 * sums the tables that may be read whole and refuses a font whose sum passes the page limit.
 */
#include "fonts/sfnt_reader.h"

#include <ft2build.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include FT_TRUETYPE_TABLES_H

#include "budget/page_budget.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

constexpr std::uint32_t TAG_TTCF = sfnt_tag("ttcf");
constexpr std::uint32_t TAG_NAME = sfnt_tag("name");
constexpr std::uint32_t TAG_FVAR = sfnt_tag("fvar");

// How messages name a table.
std::string table_label(std::uint32_t tag) {
  return tag == TAG_NAME ? "naming table (name)" : tag_text(tag) + " table";
}

bool is_sfnt_version(std::uint32_t version) {
  // 0x00010000 marks TrueType outlines, "OTTO" CFF outlines and "true" the older Apple TrueType
  // signature.
  return version == 0x00010000 || version == sfnt_tag("OTTO") || version == sfnt_tag("true");
}

[[noreturn]] void not_a_font(const fs::path& path, const std::string& why) {
  throw PreviewError(path_text(path) + ": cannot be read as a font (" + why + ")");
}

// length bytes at offset, which the caller has checked against the file's size.
std::vector<std::uint8_t> bytes_at(const FontFile& file, std::uint64_t offset,
                                   std::uint64_t length) {
  std::vector<std::uint8_t> bytes(length);
  // A short read, from a read failure or a file that shrank, is an error rather than a vector
  // ending in zeros.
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
          // FreeType gives no file offsets for unpacked tables, so offset is 0; has_table uses
          // only the tags and check_table_sizes only the lengths.
          font.tables.push_back({static_cast<std::uint32_t>(tag), 0, length});
        }
      }
    }
    // The max keeps face_count at 1 or more, as for a single font.
    font.face_count = static_cast<std::uint32_t>(std::max<FT_Long>(face->num_faces, 1));
    // Setting unpacked, even when both tables are missing, makes read_table answer only from these
    // tables and never read the packed file.
    font.unpacked.emplace();
    for (const std::uint32_t tag : {TAG_NAME, TAG_FVAR}) {
      FT_ULong length = 0;
      // Called without a buffer, this only asks for the length; a table the face lacks is skipped.
      if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) continue;
      std::vector<std::uint8_t> bytes(length);
      ft_check(FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length),
               "the " + table_label(tag) + " cannot be read");
      font.unpacked->emplace_back(tag, std::move(bytes));
    }
  } catch (const PreviewError&) {
    // When the budget refused an allocation, its reason, prefixed with the file name, replaces
    // FreeType's error text; any other PreviewError passes through unchanged.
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
    // Bytes below 0x20 and from 0x7F up become '?', so 'CFF ' prints as "CFF " and a 0x01 byte as
    // "?".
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
  // Twelve bytes hold a collection header's tag, version and face count, or a font's version,
  // table count and search fields.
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
    // Byte 8 of a collection header is its face count; each face's 4-byte offset follows from byte
    // 12, so face 2's entry sits at 12 + 8 = 20.
    const std::uint32_t faces = read_u32(head, 8);
    font.face_count = faces;
    // A negative index is rejected before the cast, which would otherwise turn it into a huge
    // unsigned number.
    if (index < 0 || static_cast<std::uint32_t>(index) >= faces) {
      outside_collection(path, index, faces);
    }
    const std::uint64_t entry = 12 + 4 * static_cast<std::uint64_t>(index);
    if (entry + 4 > size) not_a_font(path, "collection header is cut short");
    face_at = read_u32(bytes_at(font.file, entry, 4), 0);
  } else if (!is_sfnt_version(signature)) {
    not_a_font(path, "not a TrueType or OpenType file");
  }
  // For a single font face_at stays 0, so this reads the header at the start of the file again.
  if (face_at + 12 > size) not_a_font(path, "no font header at the face's offset");
  const std::vector<std::uint8_t> face_head = bytes_at(font.file, face_at, 12);
  if (!is_sfnt_version(read_u32(face_head, 0))) {
    not_a_font(path, "no font header at the face's offset");
  }
  // Each directory record is 16 bytes (tag, checksum, offset, length), so 10 tables need 12 + 160
  // bytes from face_at.
  const std::uint16_t count = read_u16(face_head, 4);
  if (face_at + 12 + 16 * std::uint64_t{count} > size) {
    not_a_font(path, "table directory is cut short");
  }
  const std::vector<std::uint8_t> directory = bytes_at(font.file, face_at + 12, 16 * count);
  font.tables.reserve(count);
  for (std::size_t entry = 0; entry < directory.size(); entry += 16) {
    // The checksum at entry + 4 is skipped; offsets count from the start of the file, in
    // collections too.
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
    // Lengths are summed as 64-bit values, so no realistic count of 32-bit lengths can overflow
    // total.
    total += table.length;
    if (!largest || table.length > largest->length) largest = &table;
  }
  // Only the sum is limited, not any single table.
  if (total <= PageBudget::MAX_TABLE_BYTES) return;
  // largest is set whenever total passes the limit, since a sum above zero needs at least one
  // counted table.
  const std::string tag = tag_text(largest->tag);
  // The shift rounds down, so 100.9 MB reads as 100 MB.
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

std::optional<std::vector<std::uint8_t>> read_table(const TtFont& font, std::uint32_t tag,
                                                    std::uint64_t max_bytes) {
  // For a packed font only the kept tables are answered, from memory, without the file checks
  // below.
  if (font.unpacked) {
    for (const auto& [unpacked_tag, bytes] : *font.unpacked) {
      if (unpacked_tag == tag) return bytes;
    }
    return std::nullopt;
  }
  const auto table = std::find_if(font.tables.begin(), font.tables.end(),
                                  [tag](const TtFont::Table& t) { return t.tag == tag; });
  if (table == font.tables.end()) return std::nullopt;
  // Comparing length with size - offset after checking offset keeps offset + length from
  // overflowing 64 bits.
  if (table->offset > font.file.size() || table->length > font.file.size() - table->offset) {
    throw PreviewError("the " + table_label(tag) + " is damaged: it runs past the end of the file");
  }
  // A table that runs past the file is reported before one that is merely too large.
  if (table->length > max_bytes) {
    throw PreviewError("the " + table_label(tag) + " is too large (" +
                       std::to_string(table->length) + " bytes)");
  }
  return bytes_at(font.file, table->offset, table->length);
}

}  // namespace generate_font_previews
