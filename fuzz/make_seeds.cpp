// Writes the seed inputs of the fuzz targets from the test fixtures' font builders: small fonts
// of each kind (packed ones too), naming tables in every encoding the reader knows, and small JPEG
// files coded with the standard's tables and with optimal ones.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "face_fonts.h"
#include "jpeg/jpeg_writer.h"
#include "names/font_meta.h"
#include "packed_fonts.h"
#include "small_fonts.h"

namespace fs = std::filesystem;
namespace gfp = generate_font_previews;
using test_fonts::Bytes;

namespace {

// Creates the target's folder and any missing parents before writing, so an output root that does
// not exist yet needs no preparation.
void seed(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  test_fonts::write_bytes(dir / name, bytes);
}

// Each UTF-16 code unit goes out through put_u16 in string order, so u"Seed Sans 种子" (12 units)
// becomes 24 bytes.
Bytes utf16(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text) test_fonts::put_u16(out, c);
  return out;
}

// The numbers follow the name table's platform, encoding, language and name ID order. The records
// cover several platforms and encodings, so every decoder the reader has gets an input. The last
// two are the plain "Seed" in even byte pairs (8 bytes) and a 7-byte string whose final pair is
// cut short.
std::vector<gfp::NameRecord> names() {
  const Bytes full = utf16(u"Seed Sans 种子"), version = utf16(u"1.000;PS");
  // The UTF-16 bytes go into std::string byte for byte, since NameRecord keeps raw bytes whatever
  // the encoding.
  return {{3, 1, 0x0409, 4, std::string(full.begin(), full.end())},
          {3, 1, 0x0804, 4, std::string(full.begin(), full.end())},
          {3, 1, 0x0409, 5, std::string(version.begin(), version.end())},
          {1, 0, 0, 1, "Seed Mac"},
          {1, 25, 33, 4, "\xd6\xd6\xd7\xd3"},  // GB2312 in the Mac Simplified Chinese script
          {3, 3, 0x0804, 16, "\xd6\xd6\xd7\xd3"},
          {3, 4, 0x0404, 4, "\xa4\xa4\xa4\xe5"},
          {3, 2, 0x0411, 4, "\x83\x65\x83\x58"},
          {0, 3, 0, 4, std::string("\0S\0e\0e\0d", 8)},
          {3, 1, 0x0409, 4, std::string("S\0e\0e\0d\0", 7)}};  // odd length, little-endian
}

// Fills every channel byte from a linear congruential generator seeded with seed_value. Most draws
// give white, with scattered values in between, so the JPEG coder sees both flat areas and noise.
gfp::RgbImage picture(int width, int height, int seed_value) {
  gfp::RgbImage image(width, height);
  std::uint32_t state = static_cast<std::uint32_t>(seed_value);
  for (std::uint8_t& v : image.pixels) {
    state = state * 1664525 + 1013904223;
    // A top byte below 200 (about 78% of draws) gives 255. For seed 8, the state becomes
    // 1027220423, whose top byte 61 gives 255. Otherwise the next byte down is the channel's
    // value.
    v = (state >> 24) < 200 ? 255 : static_cast<std::uint8_t>(state >> 16);
  }
  return image;
}

}  // namespace

// Exactly one argument, the output folder, is accepted; anything else prints the usage and exits
// with status 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds OUTPUT_FOLDER\n";
    return 2;
  }
  const fs::path out = argv[1];
  const std::vector<gfp::NameRecord> records = names();
  // One name table serves both name-reading targets, and it is also placed in the TrueType and CFF
  // fonts below.
  const Bytes name_table = test_fonts::build_name_table(records);
  seed(out / "font_meta", "name-table", name_table);
  seed(out / "xmp_packet", "name-table", name_table);

  // Tiny fonts: the page target draws them whole, the font names target reads their names.
  const std::vector<test_fonts::CharRange> all = {{0x20, 0x10FFFF, 1}};
  // Corners in font units, going round once, so the square is a single closed contour.
  const std::vector<test_fonts::Point> square = {{100, 0}, {900, 0}, {900, 800}, {100, 800}};
  // Glyph 0 is left empty and glyph 1 is the square; the third glyph comes from composite_glyph.
  const std::vector<Bytes> glyphs = {
      {}, test_fonts::simple_glyph(square), test_fonts::composite_glyph(1)};
  test_fonts::SfntTables truetype = test_fonts::truetype_font(
      glyphs, std::vector<test_fonts::CharRange>{{0x20, 0x60, 1}, {0x61, 0x10FFFF, 2}});
  // Replacing the name table lets the font_names target read the same records from inside a real
  // font.
  truetype.set_table("name", name_table);
  const std::vector<Bytes> charstrings = {test_fonts::contour_charstring(square),
                                          test_fonts::contour_charstring(test_fonts::star(8, 400))};
  test_fonts::SfntTables cff = test_fonts::cff_font(charstrings, all);
  cff.set_table("name", name_table);
  const std::vector<test_fonts::SfntTables> both = {truetype, cff};
  const test_fonts::NamedStyle styles[] = {{u"Light", 300}, {u"Bold", 700}};
  using test_fonts::CLEAR, test_fonts::RED;
  // A 2 by 2 picture with red on one diagonal and clear pixels on the other, so the PNG carries
  // transparency.
  const std::vector<test_fonts::Rgba> pixels = {RED, CLEAR, CLEAR, RED};
  const test_fonts::SfntTables colour =
      test_fonts::colour_bitmap_font(truetype, test_fonts::png_bytes(2, 2, pixels), 2, 2, 12);
  // Both targets get the same set of files under the same names, so their corpora start alike.
  for (const char* target : {"font_names", "page"}) {
    seed(out / target, "truetype.ttf", test_fonts::sfnt_bytes(truetype));
    seed(out / target, "cff.otf", test_fonts::sfnt_bytes(cff));
    seed(out / target, "woff.woff", test_fonts::woff_bytes(truetype));
    seed(out / target, "woff2.woff2", test_fonts::woff2_bytes(truetype));
    seed(out / target, "colour-bitmap.ttf", test_fonts::sfnt_bytes(colour));
    // The collection holds the TrueType and the CFF font, so both outline kinds appear inside one
    // file.
    seed(out / target, "collection.ttc", test_fonts::collection_bytes(both));
    // Named instances and colour glyphs: layers, and bitmaps in CBDT and sbix.
    seed(out / target, "variable.ttf", test_fonts::sfnt_bytes(test_fonts::variable_font(styles)));
    seed(out / target, "colr.ttf", test_fonts::sfnt_bytes(test_fonts::colr_font()));
    seed(out / target, "cbdt.ttf", test_fonts::sfnt_bytes(test_fonts::cbdt_font()));
    seed(out / target, "sbix.ttf", test_fonts::sfnt_bytes(test_fonts::sbix_font()));
  }

  // 17x9 and 40x24 are not multiples of 8, so edge blocks only partly covered by the picture are
  // exercised, alongside the single-block 8x8.
  const struct {
    const char* name;
    int width, height;
  } pictures[] = {{"8x8", 8, 8}, {"17x9", 17, 9}, {"40x24", 40, 24}};
  for (const auto& p : pictures) {
    // The width doubles as the generator's seed, so the three pictures differ in content as well
    // as in size.
    const gfp::RgbImage image = picture(p.width, p.height, p.width);
    // Each picture is coded with both table choices, so the recoder sees both kinds of Huffman
    // tables.
    for (const auto& [label, tables] : {std::pair{"standard", gfp::HuffmanTables::standard},
                                        std::pair{"optimal", gfp::HuffmanTables::optimal}}) {
      const std::vector<unsigned char> jpeg = gfp::encode_jpeg(image, tables);
      // Names such as "17x9-optimal.jpg" keep the six seeds apart.
      seed(out / "jpeg_recode", std::string(p.name) + "-" + label + ".jpg",
           Bytes(jpeg.begin(), jpeg.end()));
    }
  }
  return 0;
}
