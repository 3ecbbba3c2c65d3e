/*
 * Reads one face of an SFNT font or of a 'ttcf' collection into a map of tables, and writes such
 * maps back out as SFNT, WOFF or collection bytes, with big-endian put and read helpers shared by
 * all of them. append_face lays out a face's header, directory and tables; sfnt_bytes and
 * collection_bytes both go through it. The collection first reserves its offset array, then fills
 * in each face's offset as that face is appended. windows_name builds the records that
 * build_name_table packs into a name table.
 */
#include "sfnt_writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "installed_fonts.h"

namespace test_fonts {

namespace {

// Both readers throw on a short buffer rather than read past its end.
std::uint32_t read_u32(const Bytes& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("truncated SFNT");
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint16_t read_u16(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("truncated SFNT");
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

void set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Sums big-endian 32-bit words modulo 2^32, padding the last partial word with zeros: a 5-byte
// table adds one full word plus its fifth byte followed by three zero bytes.
std::uint32_t checksum(const Bytes& b, std::size_t from, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = (word << 8) | (i + k < length ? b[from + i + k] : 0);
    }
    sum += word;
  }
  return sum;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends one face's offset table, directory and tables at the end of out. Table offsets count
// from the start of out, as they do inside a collection.
void append_face(Bytes& out, const SfntTables& font) {
  const std::size_t start = out.size();
  const auto count = static_cast<std::uint32_t>(font.tables.size());
  // power becomes the largest power of two not above count, and log2 its exponent: 13 tables give
  // power 8 and log2 3, so searchRange is 128 and rangeShift is 208 - 128 = 80.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  put_u32(out, font.sfnt_version);
  put_u16(out, count);
  put_u16(out, power * 16);
  put_u16(out, log2);
  put_u16(out, count * 16 - power * 16);
  const std::size_t directory = out.size();
  // The directory is zero-filled now and filled in entry by entry as each table is appended.
  out.resize(directory + 16 * count, 0);
  std::size_t entry = directory;
  std::size_t head_at = 0;
  for (const auto& [tag, data] : font.tables) {
    if (tag.size() != 4) throw std::runtime_error("table tag must have four characters: " + tag);
    while (out.size() % 4) out.push_back(0);
    const std::size_t at = out.size();
    out.insert(out.end(), data.begin(), data.end());
    // The size check keeps the write to checkSumAdjustment at bytes 8..11 inside the head table.
    if (tag == "head" && data.size() >= 12) {
      head_at = at;
      set_u32(out, at + 8, 0);  // checkSumAdjustment counts as 0 while summing
    }
    for (int i = 0; i < 4; ++i) out[entry + i] = static_cast<std::uint8_t>(tag[i]);
    set_u32(out, entry + 4, checksum(out, at, data.size()));
    set_u32(out, entry + 8, static_cast<std::uint32_t>(at));
    set_u32(out, entry + 12, static_cast<std::uint32_t>(data.size()));
    entry += 16;
  }
  while (out.size() % 4) out.push_back(0);
  // Only a face that starts the buffer, a standalone file, gets the whole-file adjustment; faces
  // inside a collection keep 0 there. head_at is never 0 for a real head table, because the header
  // comes first.
  if (head_at && start == 0) {
    set_u32(out, head_at + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
  }
}

}  // namespace

// Big-endian; only the low 16 bits of v are written.
void put_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_u32(Bytes& out, std::uint32_t v) {
  put_u16(out, v >> 16);
  put_u16(out, v & 0xFFFF);
}

SfntTables read_sfnt(const fs::path& path, int index) {
  const Bytes file = read_file(path);
  std::size_t face_at = 0;
  // A collection holds its face count at byte 8 and its face offsets from byte 12; an index out of
  // range throws.
  if (read_u32(file, 0) == 0x74746366) {  // 'ttcf'
    const std::uint32_t faces = read_u32(file, 8);
    if (index < 0 || static_cast<std::uint32_t>(index) >= faces) {
      throw std::runtime_error("no such face in " + path.string());
    }
    face_at = read_u32(file, 12 + 4 * static_cast<std::size_t>(index));
  }
  SfntTables font;
  font.sfnt_version = read_u32(file, face_at);
  const std::uint16_t count = read_u16(file, face_at + 4);
  // Entries are 16 bytes each after the 12-byte offset table. Table offsets count from the file's
  // start in both layouts, so a face inside a collection needs no rebasing.
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = face_at + 12 + 16 * i;
    std::string tag(4, ' ');
    for (int k = 0; k < 4; ++k) tag[k] = static_cast<char>(file.at(entry + k));
    const std::uint32_t offset = read_u32(file, entry + 8);
    const std::uint32_t length = read_u32(file, entry + 12);
    if (std::size_t{offset} + length > file.size()) throw std::runtime_error("table past end");
    // If a tag repeats, the later entry replaces the earlier one.
    font.tables[tag] = Bytes(file.begin() + offset, file.begin() + offset + length);
  }
  return font;
}

// Format 0: a 6-byte header and 12 bytes for each record, then the strings in record order. Each
// string's offset counts from the start of the storage, and equal strings are not shared.
Bytes build_name_table(std::span<const generate_font_previews::NameRecord> records) {
  Bytes out;
  const auto count = static_cast<std::uint32_t>(records.size());
  put_u16(out, 0);
  put_u16(out, count);
  put_u16(out, 6 + 12 * count);
  Bytes storage;
  for (const auto& r : records) {
    put_u16(out, r.platform_id);
    put_u16(out, r.encoding_id);
    put_u16(out, r.language_id);
    put_u16(out, r.name_id);
    put_u16(out, static_cast<std::uint32_t>(r.bytes.size()));
    put_u16(out, static_cast<std::uint32_t>(storage.size()));
    storage.insert(storage.end(), r.bytes.begin(), r.bytes.end());
  }
  out.insert(out.end(), storage.begin(), storage.end());
  return out;
}

Bytes sfnt_bytes(const SfntTables& font) {
  Bytes out;
  append_face(out, font);
  return out;
}

Bytes woff_bytes(const SfntTables& font) {
  const auto count = static_cast<std::uint32_t>(font.tables.size());
  // sfnt_size is the size of the decoded SFNT: 12 bytes plus 16 for each table, plus each table
  // padded to 4 bytes, so a 5-byte table counts as 8.
  std::uint32_t sfnt_size = 12 + 16 * count;
  for (const auto& [tag, data] : font.tables) {
    sfnt_size += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  Bytes out;
  put_u32(out, 0x774F4646);  // 'wOFF'
  put_u32(out, font.sfnt_version);
  put_u32(out, 0);  // total length, set below
  put_u16(out, count);
  put_u16(out, 0);
  put_u32(out, sfnt_size);
  put_u16(out, 1);
  put_u16(out, 0);
  for (int i = 0; i < 5; ++i) put_u32(out, 0);  // no metadata, no private data
  // The header is 44 bytes, then one 20-byte entry for each table, reserved here.
  std::size_t entry = out.size();
  out.resize(entry + 20 * count, 0);
  for (const auto& [tag, data] : font.tables) {
    const std::size_t at = out.size();
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
    for (int i = 0; i < 4; ++i) out[entry + i] = static_cast<std::uint8_t>(tag[i]);
    set_u32(out, entry + 4, static_cast<std::uint32_t>(at));
    set_u32(out, entry + 8, static_cast<std::uint32_t>(data.size()));
    // The compressed and original lengths are equal, so every table is stored uncompressed.
    set_u32(out, entry + 12, static_cast<std::uint32_t>(data.size()));
    set_u32(out, entry + 16, checksum(data, 0, data.size()));
    entry += 20;
  }
  // The total length is patched in once every table and its padding are appended.
  set_u32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

Bytes collection_bytes(std::span<const SfntTables> faces) {
  Bytes out;
  put_u32(out, 0x74746366);  // 'ttcf'
  put_u32(out, 0x00010000);
  put_u32(out, static_cast<std::uint32_t>(faces.size()));
  const std::size_t offsets = out.size();
  out.resize(offsets + 4 * faces.size(), 0);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    set_u32(out, offsets + 4 * i, static_cast<std::uint32_t>(out.size()));
    append_face(out, faces[i]);
  }
  return out;
}

void write_bytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open or write surfaces here, when the flush fails.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void write_sfnt(const fs::path& path, const SfntTables& font) {
  write_bytes(path, sfnt_bytes(font));
}

void write_collection(const fs::path& path, std::span<const SfntTables> faces) {
  write_bytes(path, collection_bytes(faces));
}

generate_font_previews::NameRecord windows_name(std::uint16_t language, std::uint16_t name_id,
                                                std::u16string_view text) {
  std::string bytes;
  // Each UTF-16 unit becomes two bytes, high byte first, so u"A" gives 0x00 0x41, as platform 3,
  // encoding 1 stores it.
  for (char16_t unit : text) bytes.append({static_cast<char>(unit >> 8), static_cast<char>(unit)});
  return {3, 1, language, name_id, std::move(bytes)};
}

SfntTables dejavu_with_names(std::span<const generate_font_previews::NameRecord> records) {
  // DejaVu Sans as installed, with its name table replaced by the given records.
  SfntTables font = read_sfnt(test_support::DEJAVU_SANS);
  font.set_table("name", build_name_table(records));
  return font;
}

}  // namespace test_fonts
