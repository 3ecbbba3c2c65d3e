// A small SFNT writer for test fonts: reads a real font's tables, lets a test replace or drop
// some of them, and writes a single font or a collection with a valid table directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "names/font_meta.h"

namespace test_fonts {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Appends a big-endian 16- or 32-bit value.
void put_u16(Bytes& out, std::uint32_t v);
void put_u32(Bytes& out, std::uint32_t v);

// The tables of one face, by four-character tag ("CFF " keeps its space).
struct SfntTables {
  std::uint32_t sfnt_version = 0x00010000;  // 'OTTO' for CFF-flavoured fonts
  std::map<std::string, Bytes> tables;

  void set_table(const std::string& tag, Bytes bytes) { tables[tag] = std::move(bytes); }
  void drop_table(const std::string& tag) { tables.erase(tag); }
  bool has_table(const std::string& tag) const { return tables.count(tag) > 0; }
};

// The tables of face `index` of a font file or collection; throws std::runtime_error when the
// file is no SFNT.
SfntTables read_sfnt(const fs::path& path, int index = 0);

// A format-0 naming table holding the records in the given order.
Bytes build_name_table(std::span<const generate_font_previews::NameRecord> records);

// The file bytes of one face: offset table, sorted directory with checksums, padded tables.
Bytes sfnt_bytes(const SfntTables& font);

// The file bytes of one face packed as WOFF 1.0, tables stored uncompressed.
Bytes woff_bytes(const SfntTables& font);

// The file bytes of a 'ttcf' collection of the faces, in order.
Bytes collection_bytes(std::span<const SfntTables> faces);

void write_bytes(const fs::path& path, std::span<const std::uint8_t> bytes);
void write_sfnt(const fs::path& path, const SfntTables& font);
void write_collection(const fs::path& path, std::span<const SfntTables> faces);

// A Windows Unicode (platform 3, encoding 1) naming record holding text as UTF-16BE.
generate_font_previews::NameRecord windows_name(std::uint16_t language, std::uint16_t name_id,
                                                std::u16string_view text);

// Convenience: DejaVu Sans with its naming table replaced by these records.
SfntTables dejavu_with_names(std::span<const generate_font_previews::NameRecord> records);

}  // namespace test_fonts
