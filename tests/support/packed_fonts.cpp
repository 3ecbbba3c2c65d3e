#include "packed_fonts.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_fonts {

namespace {

// Bits appended from the least significant end of each byte, as Brotli reads them.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++used_) {
      if (used_ % 8 == 0) out_.push_back(0);
      out_.back() = static_cast<std::uint8_t>(out_.back() | ((value >> i) & 1) << (used_ % 8));
    }
  }
  // Pads with zero bits to the next byte and appends whole bytes.
  void append(std::span<const std::uint8_t> bytes) {
    used_ = 0;
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  int used_ = 0;
};

// A Brotli stream holding data in stored meta-blocks of at most 64 KiB.
Bytes stored_brotli(std::span<const std::uint8_t> data) {
  constexpr std::size_t BLOCK = 1 << 16;
  BitWriter w;
  w.put(0, 1);  // a window of 64 KiB
  for (std::size_t at = 0; at < data.size(); at += BLOCK) {
    const std::size_t n = std::min(BLOCK, data.size() - at);
    w.put(0, 1);  // not the last meta-block
    w.put(0, 2);  // its length in four nibbles
    w.put(static_cast<std::uint32_t>(n - 1), 16);
    w.put(1, 1);  // stored
    w.append(data.subspan(at, n));
  }
  w.put(1, 1);  // the last meta-block,
  w.put(1, 1);  // and empty
  return w.take();
}

// WOFF2's variable-length number: seven bits a byte, most significant first.
void put_base128(Bytes& out, std::uint32_t v) {
  std::uint8_t digits[5];
  int n = 0;
  do {
    digits[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n-- > 0) out.push_back(static_cast<std::uint8_t>(digits[n] | (n ? 0x80 : 0)));
}

void set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// A zlib stream holding data in stored deflate blocks.
Bytes stored_zlib(std::span<const std::uint8_t> data) {
  constexpr std::size_t BLOCK = 0xFFFF;
  Bytes out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(BLOCK, data.size() - at);
    out.push_back(at + n == data.size() ? 1 : 0);  // BFINAL, stored
    for (std::uint32_t v : {std::uint32_t(n), std::uint32_t(~n & 0xFFFF)}) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) a = (a + byte) % 65521, b = (b + a) % 65521;
  put_u32(out, b << 16 | a);
  return out;
}

void put_png_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32(std::span(out).subspan(start)));
}

// An EBLC/CBLC line-metrics record for a strike whose glyphs stand on the baseline.
void put_line_metrics(Bytes& out, int ppem, int width) {
  const std::uint8_t ascender = static_cast<std::uint8_t>(ppem - ppem / 4);
  const std::uint8_t descender = static_cast<std::uint8_t>(-(ppem / 4));
  const std::uint8_t width_max = static_cast<std::uint8_t>(width);
  out.insert(out.end(), {ascender, descender, width_max, 1, 0, 0, 0, 0, ascender, descender, 0, 0});
}

}  // namespace

Bytes woff2_bytes(const SfntTables& font) {
  // glyf and loca stand together, in that order, as a reader of transformed outlines needs.
  std::vector<std::string> order;
  for (const auto& [tag, data] : font.tables) {
    if (tag != "loca") order.push_back(tag);
    if (tag == "glyf" && font.has_table("loca")) order.push_back("loca");
  }
  Bytes directory, tables;
  std::uint32_t sfnt_size = 12 + 16 * static_cast<std::uint32_t>(order.size());
  for (const std::string& tag : order) {
    const Bytes& data = font.tables.at(tag);
    // An explicit tag; transform 3 is glyf's and loca's null transform, 0 everyone else's.
    directory.push_back(tag == "glyf" || tag == "loca" ? 0xFF : 0x3F);
    directory.insert(directory.end(), tag.begin(), tag.end());
    put_base128(directory, static_cast<std::uint32_t>(data.size()));
    tables.insert(tables.end(), data.begin(), data.end());
    sfnt_size += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  const Bytes stream = stored_brotli(tables);

  Bytes out;
  put_u32(out, 0x774F4632);  // 'wOF2'
  put_u32(out, font.sfnt_version);
  put_u32(out, 0);  // total length, set below
  put_u16(out, static_cast<std::uint32_t>(order.size()));
  put_u16(out, 0);
  put_u32(out, sfnt_size);
  put_u32(out, static_cast<std::uint32_t>(stream.size()));
  put_u16(out, 1);
  put_u16(out, 0);
  for (int i = 0; i < 5; ++i) put_u32(out, 0);  // no metadata, no private data
  out.insert(out.end(), directory.begin(), directory.end());
  out.insert(out.end(), stream.begin(), stream.end());
  while (out.size() % 4) out.push_back(0);
  set_u32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

Bytes png_bytes(int width, int height, std::span<const Rgba> pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) {
    throw std::invalid_argument("png_bytes: the pixels do not fill the picture");
  }
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    for (const Rgba& p : pixels.subspan(std::size_t(y) * std::size_t(width), std::size_t(width))) {
      rows.insert(rows.end(), {p.r, p.g, p.b, p.a});
    }
  }
  Bytes header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_png_chunk(out, "IHDR", header);
  put_png_chunk(out, "IDAT", stored_zlib(rows));
  put_png_chunk(out, "IEND", {});
  return out;
}

SfntTables colour_bitmap_font(SfntTables font, const Bytes& png, int width, int height, int ppem) {
  font.drop_table("glyf");
  font.drop_table("loca");

  // The glyph data: format 17 is small metrics, then the PNG's length and bytes.
  Bytes cbdt;
  put_u16(cbdt, 3);
  put_u16(cbdt, 0);
  cbdt.insert(cbdt.end(), {static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width), 0,
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width)});
  put_u32(cbdt, static_cast<std::uint32_t>(png.size()));
  cbdt.insert(cbdt.end(), png.begin(), png.end());

  // One strike of glyph 1, found through one index subtable of format 1.
  Bytes cblc;
  put_u16(cblc, 3);
  put_u16(cblc, 0);
  put_u32(cblc, 1);   // strikes
  put_u32(cblc, 56);  // the index subtable array, right after this strike's record
  put_u32(cblc, 24);  // its size with the one subtable
  put_u32(cblc, 1);
  put_u32(cblc, 0);
  put_line_metrics(cblc, ppem, width);  // horizontal
  put_line_metrics(cblc, ppem, width);  // vertical
  put_u16(cblc, 1);
  put_u16(cblc, 1);
  cblc.insert(cblc.end(),
              {static_cast<std::uint8_t>(ppem), static_cast<std::uint8_t>(ppem), 32, 1});
  put_u16(cblc, 1);
  put_u16(cblc, 1);
  put_u32(cblc, 8);
  put_u16(cblc, 1);   // index format 1: an offset for each glyph
  put_u16(cblc, 17);  // image format 17: PNG
  put_u32(cblc, 4);   // the glyph data's start in CBDT
  put_u32(cblc, 0);
  put_u32(cblc, static_cast<std::uint32_t>(cbdt.size() - 4));

  font.set_table("CBDT", std::move(cbdt));
  font.set_table("CBLC", std::move(cblc));
  return font;
}

}  // namespace test_fonts
