/*
 * Tests the JPEG writer. The main check is that HuffmanTables::optimal gives byte for byte the
 * file of the libjpeg_optimize path over many pictures: real pages, text pages, edge cases of size
 * and content, and 60 seeded sparse pictures. segments() splits a file into its marker segments up
 * to the start of scan, so the tests can check the baseline frame, the quality-95 DQT tables, the
 * DHT tables and the placing of the EXIF and XMP APP1 segments. recode_with_optimal_tables is fed
 * standard-table files, broken files and hand-built symbol-coded scans. optimal_huffman_table is
 * checked against the properties any valid limited-length code must have.
 */
#include "jpeg/jpeg_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/exif_fields.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_recode.h"
#include "jpeg/thumbnail.h"
#include "jpeg/xmp_packet.h"
#include "page/preview_page.h"
#include "sample_pictures.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace sp = sample_pictures;
using gfp::HuffmanTables;
using gfp::Rgb;
using gfp::RgbImage;
using ::testing::HasSubstr;

namespace {

struct Picture {
  // The factory builds the image only when its case runs, so the case list itself is cheap to
  // make.
  std::string label;
  std::function<RgbImage()> make;
};

RgbImage filled(int w, int h, Rgb c) { return RgbImage(w, h, c); }

// Black and white squares of side `cell`, offset so that edges fall inside 8 x 8 blocks.
RgbImage checker(int w, int h, int cell, int offset) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // With cell 5 and offset 3, columns 0-1 form one cell and 2-6 the next, so the edges fall at
      // 2, 7, 12 and so on, never on the 8-pixel block grid.
      const bool dark = (((x + offset) / cell) + ((y + offset) / cell)) % 2 == 0;
      sp::fill_rect(img, x, y, x + 1, y + 1, dark ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
    }
  }
  return img;
}

// Smooth colour ramps: every channel differs, so both chroma tables see real statistics.
RgbImage gradient(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red follows x and green follows y, reaching 255 at the far edge; blue wraps at 256. max(1,
      // ...) keeps a one-pixel side from dividing by zero.
      sp::fill_rect(img, x, y, x + 1, y + 1,
                    {static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                     static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)),
                     static_cast<std::uint8_t>((x + y) % 256)});
    }
  }
  return img;
}

// A few random coloured rectangles on white: sparse statistics with many equal counts,
// where the order in which a table builder breaks ties shows.
RgbImage sparse_shapes(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  RgbImage img(w, h);
  // Between 1 and 6 shapes, each at most 40 pixels wide and high, starting at a random pixel.
  const int shapes = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < shapes; ++i) {
    const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w));
    const int y0 = static_cast<int>(rng() % static_cast<unsigned>(h));
    const int x1 = x0 + 1 + static_cast<int>(rng() % 40);
    const int y1 = y0 + 1 + static_cast<int>(rng() % 40);
    sp::fill_rect(img, x0, y0, x1, y1,
                  {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                   static_cast<std::uint8_t>(rng())});
  }
  return img;
}

std::vector<Picture> byte_identity_cases() {
  // Sizes such as 7 x 9, 801 x 721, 1 x 300 and 517 x 1 are not multiples of 8, so partial blocks
  // at the right and bottom edges are covered.
  std::vector<Picture> cases = {
      {"real page, TrueType", [] { return gfp::draw_page(test_support::DEJAVU_SANS); }},
      {"real page, CFF", [] { return gfp::draw_page(test_support::FREE_SERIF_OTF); }},
      {"real page, CJK collection", [] { return gfp::draw_page(test_support::NOTO_CJK); }},
      {"Latin page", [] { return sp::text_page(test_support::DEJAVU_SANS); }},
      {"serif page", [] { return sp::text_page(test_support::DEJAVU_SERIF); }},
      {"CFF page", [] { return sp::text_page(test_support::FREE_SERIF_OTF); }},
      {"CJK page", [] { return sp::text_page(test_support::NOTO_CJK); }},
      {"blank page",
       [] {
         return filled(800, 720, {255, 255, 255});
       }},
      {"noise page", [] { return sp::noise(800, 720, 1); }},
      {"hard edges", [] { return checker(800, 720, 1, 0); }},
      {"hard edges, 5 px cells off the block grid", [] { return checker(203, 97, 5, 3); }},
      {"colour gradient", [] { return gradient(333, 251); }},
      {"all 0",
       [] {
         return filled(800, 720, {0, 0, 0});
       }},
      {"all 255",
       [] {
         return filled(64, 64, {255, 255, 255});
       }},
      {"1 x 1",
       [] {
         return filled(1, 1, {12, 200, 99});
       }},
      {"7 x 9 noise", [] { return sp::noise(7, 9, 2); }},
      {"801 x 721 noise", [] { return sp::noise(801, 721, 3); }},
      {"1 x 300 noise", [] { return sp::noise(1, 300, 4); }},
      {"517 x 1 noise", [] { return sp::noise(517, 1, 5); }},
  };
  for (unsigned seed = 1; seed <= 60; ++seed) {
    // Sizes vary with the seed, for example seed 1 gives 38 x 54 and seed 60 gives 61 x 31.
    const int w = 1 + static_cast<int>(seed * 37 % 120);
    const int h = 1 + static_cast<int>(seed * 53 % 90);
    cases.push_back(
        {"sparse shapes, seed " + std::to_string(seed), [=] { return sparse_shapes(w, h, seed); }});
  }
  return cases;
}

// The marker segments of a JPEG file up to the start of scan, by marker code.
std::multimap<int, std::vector<std::uint8_t>> segments(const std::vector<unsigned char>& jpg) {
  std::multimap<int, std::vector<std::uint8_t>> found;
  // Parsing starts at 2, past SOI, and stops at the first byte that is not a marker.
  std::size_t i = 2;
  while (i + 4 <= jpg.size() && jpg[i] == 0xFF) {
    const int marker = jpg[i + 1];
    // The big-endian length counts its own two bytes, so the payload runs from i + 4 to i + 2 +
    // length; a JFIF length of 16 gives 14 bytes.
    const std::size_t length = jpg[i + 2] * 256u + jpg[i + 3];
    found.emplace(marker,
                  std::vector<std::uint8_t>(jpg.begin() + static_cast<long>(i) + 4,
                                            jpg.begin() + static_cast<long>(i + 2 + length)));
    // SOS is kept and parsing stops there, because entropy-coded data with no length field follows
    // it.
    if (marker == 0xDA) break;
    i += 2 + length;
  }
  return found;
}

// The zig-zag position of each coefficient in natural (row-major) order.
constexpr std::array<int, 64> ZIGZAG_OF_NATURAL = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// The example tables of the JPEG standard, natural order.
constexpr std::array<int, 64> LUMA_QUANT = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> CHROMA_QUANT = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The DQT payload the IJG quality scale gives: quality 95 scales the tables to 10 %.
std::vector<std::uint8_t> expected_dqt(int table_id, const std::array<int, 64>& base) {
  const int quality = 95;
  // Quality 95 gives 200 - 190 = 10 %; a luma value of 16 becomes (160 + 50) / 100 = 2, and 11
  // becomes 1.
  const int percent = quality < 50 ? 5000 / quality : 200 - quality * 2;
  std::vector<std::uint8_t> payload(65);
  // The high nibble 0 means 8-bit values; the low nibble is the table id.
  payload[0] = static_cast<std::uint8_t>(table_id);  // 8-bit precision
  for (int k = 0; k < 64; ++k) {
    const int q = std::clamp((base[static_cast<std::size_t>(k)] * percent + 50) / 100, 1, 255);
    // The values are stored in zig-zag order, so each natural index is moved to its zig-zag slot.
    payload[1 + static_cast<std::size_t>(ZIGZAG_OF_NATURAL[static_cast<std::size_t>(k)])] =
        static_cast<std::uint8_t>(q);
  }
  return payload;
}

// The DHT payloads of the standard's example tables (luma DC, luma AC, chroma DC, chroma AC
// share their first bytes: class/id then the sixteen code-length counts).
const std::vector<std::vector<std::uint8_t>> STANDARD_BITS = {
    {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};

double mean_abs_difference(const RgbImage& a, const RgbImage& b) {
  double total = 0;
  // Both images must be the same size; the mean is taken over every channel value.
  for (std::size_t i = 0; i < a.pixels.size(); ++i) total += std::abs(a.pixels[i] - b.pixels[i]);
  return total / static_cast<double>(a.pixels.size());
}

}  // namespace

TEST(encode_jpeg, optimal_tables_give_the_bytes_of_libjpeg_optimize) {
  for (const Picture& p : byte_identity_cases()) {
    SCOPED_TRACE(p.label);
    const RgbImage image = p.make();
    const std::vector<unsigned char> reference =
        gfp::encode_jpeg(image, HuffmanTables::libjpeg_optimize);
    const std::vector<unsigned char> fast = gfp::encode_jpeg(image, HuffmanTables::optimal);
    // Comparing the sizes first, and then using EXPECT_TRUE on ==, keeps a mismatch from printing
    // whole files.
    ASSERT_EQ(fast.size(), reference.size());
    EXPECT_TRUE(fast == reference);
  }
}

TEST(encode_jpeg, default_is_the_optimal_path) {
  const RgbImage image = sp::noise(40, 24, 9);
  // Leaving the tables out gives the same bytes as the libjpeg path.
  EXPECT_EQ(gfp::encode_jpeg(image), gfp::encode_jpeg(image, HuffmanTables::libjpeg_optimize));
}

TEST(encode_jpeg, page_file_is_baseline_4_4_4_at_quality_95_with_own_tables) {
  const RgbImage page = sp::text_page(test_support::DEJAVU_SANS);
  for (HuffmanTables tables : {HuffmanTables::optimal, HuffmanTables::libjpeg_optimize}) {
    // The enum is traced as an int so the failing mode shows in the output.
    SCOPED_TRACE(static_cast<int>(tables));
    const std::vector<unsigned char> jpg = gfp::encode_jpeg(page, tables);
    ASSERT_GE(jpg.size(), 4u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
    EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);

    const auto seg = segments(jpg);
    EXPECT_EQ(seg.count(0xC2), 0u) << "progressive";
    ASSERT_EQ(seg.count(0xC0), 1u) << "one baseline frame";
    const std::vector<std::uint8_t> sof = seg.find(0xC0)->second;
    // Precision 8, height 720, width 800, then three components, each with sampling 0x11 (no
    // chroma subsampling, 4:4:4); Y uses table 0 and both chroma components use table 1.
    const std::vector<std::uint8_t> want_sof = {
        8, 720 >> 8, 720 & 0xFF, 800 >> 8, 800 & 0xFF, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(sof, want_sof);

    std::vector<std::vector<std::uint8_t>> dqt;
    // A multimap keeps equal keys in insertion order, so the DQT segments stay in file order.
    for (auto [it, end] = seg.equal_range(0xDB); it != end; ++it) dqt.push_back(it->second);
    ASSERT_EQ(dqt.size(), 2u);
    EXPECT_EQ(dqt[0], expected_dqt(0, LUMA_QUANT));
    EXPECT_EQ(dqt[1], expected_dqt(1, CHROMA_QUANT));

    std::vector<std::vector<std::uint8_t>> dht;
    for (auto [it, end] = seg.equal_range(0xC4); it != end; ++it) dht.push_back(it->second);
    ASSERT_EQ(dht.size(), 4u);
    for (std::size_t t = 0; t < dht.size(); ++t) {
      ASSERT_GE(dht[t].size(), 17u);
      const std::vector<std::uint8_t> head(dht[t].begin(), dht[t].begin() + 17);
      EXPECT_EQ(head[0], STANDARD_BITS[t][0]);
      // The class and id byte matches the standard's order, while the counts differ, showing the
      // tables were computed for this image.
      EXPECT_NE(head, STANDARD_BITS[t]) << "table " << t << " is the standard one";
    }
  }
}

TEST(encode_jpeg, standard_tables_are_the_example_ones) {
  const std::vector<unsigned char> jpg =
      gfp::encode_jpeg(sp::noise(16, 16, 3), HuffmanTables::standard);
  const auto seg = segments(jpg);
  std::vector<std::vector<std::uint8_t>> dht;
  for (auto [it, end] = seg.equal_range(0xC4); it != end; ++it) {
    dht.emplace_back(it->second.begin(), it->second.begin() + 17);
  }
  EXPECT_EQ(dht, STANDARD_BITS);
}

TEST(encode_jpeg, pages_decode_close_to_the_canvas_and_equal_to_the_reference) {
  struct Case {
    const char* label;
    RgbImage image;
    double max_mean_error;
  };
  // The bound is the mean error per channel value; an odd-sized blank page must decode exactly.
  const Case cases[] = {{"Latin page", sp::text_page(test_support::DEJAVU_SANS), 1.0},
                        {"CJK page", sp::text_page(test_support::NOTO_CJK), 1.5},
                        {"gradient", gradient(123, 77), 1.0},
                        {"odd-sized blank", filled(13, 5, {255, 255, 255}), 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<unsigned char> fast = gfp::encode_jpeg(c.image, HuffmanTables::optimal);
    const std::vector<unsigned char> reference =
        gfp::encode_jpeg(c.image, HuffmanTables::libjpeg_optimize);
    const RgbImage decoded = gfp::decode_jpeg(fast.data(), fast.size());
    ASSERT_EQ(decoded.width, c.image.width);
    ASSERT_EQ(decoded.height, c.image.height);
    EXPECT_LE(mean_abs_difference(decoded, c.image), c.max_mean_error);
    const RgbImage decoded_reference = gfp::decode_jpeg(reference.data(), reference.size());
    // The two paths are also compared through decoding, and not only as bytes.
    EXPECT_TRUE(decoded.pixels == decoded_reference.pixels);
  }
}

TEST(encode_jpeg, metadata_is_one_segment_after_jfif_and_changes_nothing_else) {
  const std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\"?>楷体 \xFF\xD9\xFF\xDA<?xpacket end=\"w\"?>";
  // The largest packet allowed; one byte more must throw, as the last check below shows.
  const std::string most(gfp::MAX_XMP_PACKET, 'x');
  for (const Picture& p :
       {Picture{"real page", [] { return gfp::draw_page(test_support::NOTO_CJK); }},
        Picture{"noise", [] { return sp::noise(37, 21, 4); }}}) {
    const RgbImage image = p.make();
    const std::vector<unsigned char> plain = gfp::encode_jpeg(image);
    for (const std::string& xmp : {packet, most}) {
      SCOPED_TRACE(p.label + ", packet of " + std::to_string(xmp.size()) + " bytes");
      const std::vector<unsigned char> jpg = gfp::encode_jpeg(image, HuffmanTables::optimal, xmp);
      EXPECT_TRUE(jpg == gfp::encode_jpeg(image, HuffmanTables::libjpeg_optimize, xmp));
      // Re-optimising the tables finds nothing to change.
      EXPECT_TRUE(gfp::recode_with_optimal_tables(jpg) == jpg);

      // SOI, the 18-byte JFIF segment, then the APP1 segment: the identifier and the packet.
      ASSERT_GT(jpg.size(), 24 + gfp::XMP_APP1_ID.size() + xmp.size());
      ASSERT_EQ(jpg[2], 0xFF);
      ASSERT_EQ(jpg[3], 0xE0);
      // The JFIF length at bytes 4-5 counts itself, so APP1 starts at 4 + length, which is 20 for
      // a length of 16.
      const std::size_t app1 = 4 + (jpg[4] << 8 | jpg[5]);
      ASSERT_EQ(jpg[app1], 0xFF);
      ASSERT_EQ(jpg[app1 + 1], 0xE1);
      const std::size_t length = jpg[app1 + 2] << 8 | jpg[app1 + 3];
      // The length covers its own two bytes, the identifier and the packet, with nothing padded.
      EXPECT_EQ(length, 2 + gfp::XMP_APP1_ID.size() + xmp.size());
      const std::string payload(jpg.begin() + static_cast<long>(app1 + 4),
                                jpg.begin() + static_cast<long>(app1 + 2 + length));
      EXPECT_EQ(payload, std::string(gfp::XMP_APP1_ID) + xmp);
      // Without that segment the file is the one written without metadata.
      std::vector<unsigned char> stripped(jpg.begin(), jpg.begin() + static_cast<long>(app1));
      stripped.insert(stripped.end(), jpg.begin() + static_cast<long>(app1 + 2 + length),
                      jpg.end());
      EXPECT_TRUE(stripped == plain);
    }
  }
  EXPECT_THROW(gfp::encode_jpeg(sp::noise(8, 8, 1), HuffmanTables::optimal, most + 'x'),
               gfp::PreviewError);
}

TEST(encode_jpeg, exif_goes_before_xmp_and_changes_nothing_else) {
  const RgbImage image = sp::noise(37, 21, 4);
  const std::string xmp = "<?xpacket begin=\"\"?>x<?xpacket end=\"w\"?>";
  // A minimal TIFF block of 14 bytes: the header pointing to offset 8, an IFD with no entries and
  // a zero next-IFD offset.
  const std::string exif("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
  const std::vector<unsigned char> jpg = gfp::encode_jpeg(image, HuffmanTables::optimal, xmp, exif);
  EXPECT_TRUE(jpg == gfp::encode_jpeg(image, HuffmanTables::libjpeg_optimize, xmp, exif));
  // The first APP1 segment follows the JFIF segment, exactly as in the XMP test.
  std::size_t at = 4 + (jpg[4] << 8 | jpg[5]);  // past SOI and JFIF
  std::vector<std::string> payloads;
  // The two APP1 segments come back to back, EXIF first, each found by its own length.
  for (int segment = 0; segment < 2; ++segment) {
    ASSERT_EQ(jpg[at], 0xFF);
    ASSERT_EQ(jpg[at + 1], 0xE1);
    const std::size_t length = jpg[at + 2] << 8 | jpg[at + 3];
    payloads.emplace_back(jpg.begin() + static_cast<long>(at + 4),
                          jpg.begin() + static_cast<long>(at + 2 + length));
    at += 2 + length;
  }
  EXPECT_EQ(payloads[0], std::string(gfp::EXIF_APP1_ID) + exif);
  EXPECT_EQ(payloads[1], std::string(gfp::XMP_APP1_ID) + xmp);
  const std::vector<unsigned char> plain = gfp::encode_jpeg(image);
  // The file is kept up to the end of JFIF and resumes after the second APP1 segment.
  std::vector<unsigned char> stripped(jpg.begin(), jpg.begin() + 4 + (jpg[4] << 8 | jpg[5]));
  stripped.insert(stripped.end(), jpg.begin() + static_cast<long>(at), jpg.end());
  EXPECT_TRUE(stripped == plain);
}

TEST(encode_jpeg, empty_picture_fails_with_a_message) {
  for (HuffmanTables tables :
       {HuffmanTables::optimal, HuffmanTables::libjpeg_optimize, HuffmanTables::standard}) {
    // A default RgbImage is empty, and every table mode must report it rather than write a file.
    EXPECT_THROW_MSG(gfp::encode_jpeg(RgbImage(), tables), gfp::PreviewError,
                     HasSubstr("cannot encode JPEG"));
  }
}

TEST(recode_with_optimal_tables, any_tables_in_give_the_optimised_file) {
  // The writer feeds the recoder scans coded with the symbols themselves; a scan with the
  // standard's tables takes the general decoding path and must come out the same.
  for (const Picture& p : {Picture{"page", [] { return sp::text_page(test_support::NOTO_CJK); }},
                           Picture{"noise", [] { return sp::noise(129, 65, 7); }},
                           Picture{"blank", [] {
                                     return filled(40, 40, {255, 255, 255});
                                   }}}) {
    SCOPED_TRACE(p.label);
    const RgbImage image = p.make();
    const std::vector<unsigned char> standard = gfp::encode_jpeg(image, HuffmanTables::standard);
    // A scan coded with the standard's tables must recode to exactly what the libjpeg_optimize
    // writer produces.
    EXPECT_TRUE(gfp::recode_with_optimal_tables(standard) ==
                gfp::encode_jpeg(image, HuffmanTables::libjpeg_optimize));
  }
}

TEST(recode_with_optimal_tables, broken_input_fails_with_a_message) {
  const std::vector<unsigned char> good =
      gfp::encode_jpeg(sp::noise(64, 64, 11), HuffmanTables::standard);
  // 200 bytes are cut from the end and EOI added again, so the file looks complete while its scan
  // stops early.
  std::vector<unsigned char> cut_scan(good.begin(), good.end() - 200);
  cut_scan.insert(cut_scan.end(), {0xFF, 0xD9});
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}},
      {"headers only", std::vector<unsigned char>(good.begin(), good.begin() + 300)},
      {"scan cut short", cut_scan},
      {"progressive",
       gfp::encode_jpeg(sp::noise(8, 8, 1), HuffmanTables::standard)},  // patched below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<unsigned char> bytes = c.bytes;
    // The first FF C0 pair is turned into SOF2, so the frame claims to be progressive while
    // everything else stays baseline.
    if (std::string(c.label) == "progressive") {
      for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
          bytes[i + 1] = 0xC2;
          break;
        }
      }
    }
    EXPECT_THROW_MSG(gfp::recode_with_optimal_tables(bytes), gfp::PreviewError,
                     HasSubstr("cannot optimise JPEG tables"));
  }
}

namespace {

// A one-component 8 x 8 file whose tables code each symbol as itself, with a scan made of
// the given bit string ('0'/'1'), padded with ones.
std::vector<unsigned char> symbol_coded_file(const std::string& scan_bits) {
  // SOI, then SOF0 with length 11: precision 8, an 8 x 8 size and one component, with sampling
  // 0x11 and quant table 0.
  std::vector<unsigned char> f = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
  for (int cls = 0; cls < 2; ++cls) {
    // cls 0 is the DC table and cls 1 the AC table, each written with class cls << 4 and id 0.
    const gfp::HuffmanTable t = gfp::symbol_code_table(cls == 0);
    const std::size_t length = 2 + 1 + 16 + t.values.size();
    f.insert(f.end(),
             {0xFF, 0xC4, static_cast<unsigned char>(length >> 8),
              static_cast<unsigned char>(length & 0xFF), static_cast<unsigned char>(cls << 4)});
    // bits[0] is skipped because the segment lists counts for lengths 1 to 16 only.
    f.insert(f.end(), t.bits.begin() + 1, t.bits.end());
    f.insert(f.end(), t.values.begin(), t.values.end());
  }
  // SOS with length 8: one component using tables 0/0, spectral range 0-63 and no successive
  // approximation.
  f.insert(f.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
  std::string bits = scan_bits;
  while (bits.size() % 8 != 0) bits += '1';
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    f.push_back(static_cast<unsigned char>(std::stoi(bits.substr(i, 8), nullptr, 2)));
    // Byte stuffing: a 0xFF in coded data is followed by 0 so it is not read as a marker.
    if (f.back() == 0xFF) f.push_back(0);
  }
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

}  // namespace

TEST(recode_with_optimal_tables, symbol_coded_scans_are_checked) {
  // Here each symbol is its own code: DC categories take 4 bits, AC symbols 8 bits, with EOB 0x00
  // and ZRL 0xF0.
  const std::string dc0 = "0000";
  const std::string eob = "00000000";
  const std::string zrl = "11110000";
  // A blank block: a 1-bit DC code and a 1-bit end of block, then six padding ones.
  const std::vector<unsigned char> blank =
      gfp::recode_with_optimal_tables(symbol_coded_file(dc0 + eob));
  ASSERT_GE(blank.size(), 3u);
  // The last two bytes are EOI, so the scan's only byte sits just before them: 0, 0, then six
  // ones, which is 0x3F.
  EXPECT_EQ(blank[blank.size() - 3], 0x3F);

  struct Case {
    const char* label;
    std::string bits;
    const char* want;
  };
  // Four ZRLs make 64 zeros, more than the 63 AC positions; "00001011" asks for size 11, above the
  // AC limit of 10; "00100000" is a run with size 0, other than EOB or ZRL.
  const Case cases[] = {
      {"zero runs past the block's end", dc0 + zrl + zrl + zrl + zrl, "zero run"},
      {"AC size 11", dc0 + "00001011" + "00000000000" + eob, "invalid symbol"},
      {"AC run without size", dc0 + "00100000" + eob, "invalid symbol"},
      {"DC category 12", "1100" + std::string(12, '0') + eob, "invalid symbol"},
      {"scan ends inside the block", dc0 + "00000001", "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW_MSG(gfp::recode_with_optimal_tables(symbol_coded_file(c.bits)), gfp::PreviewError,
                     HasSubstr(c.want));
  }
}

namespace {

// Checks what any optimal table must satisfy and returns each symbol's code length.
// Unless lengths had to be cut to 16, symbols of one length are in symbol order.
std::array<int, 256> check_table(const gfp::HuffmanTable& t,
                                 const std::array<std::uint32_t, 256>& counts, bool limited) {
  std::array<int, 256> length{};
  std::size_t k = 0;
  unsigned code = 0;
  // Canonical codes: codes of one length follow each other, and the code doubles as the length
  // grows by one.
  for (int len = 1; len <= 16; ++len) {
    int previous = -1;
    for (int i = 0; i < t.bits[static_cast<std::size_t>(len)]; ++i, ++k) {
      EXPECT_LT(k, t.values.size());
      if (k >= t.values.size()) return length;
      const int symbol = t.values[k];
      if (!limited) {
        EXPECT_GT(symbol, previous) << "equal lengths in symbol order";
      }
      previous = symbol;
      length[static_cast<std::size_t>(symbol)] = len;
      ++code;
    }
    // There is no shift after length 16, so code ends as the number of 16-bit codes used; a full
    // code would reach 1 << 16.
    if (len < 16) code <<= 1;
  }
  EXPECT_EQ(k, t.values.size());
  // Kraft sum below one: the all-ones code of the longest length stays unused.
  EXPECT_LT(code, 1u << 16);
  // A symbol gets a length exactly when it was counted, so no unused symbol takes a code.
  for (std::size_t s = 0; s < 256; ++s) EXPECT_EQ(length[s] != 0, counts[s] != 0) << s;
  return length;
}

}  // namespace

TEST(optimal_huffman_table, limits_lengths_and_keeps_the_all_ones_code_free) {
  struct Case {
    const char* label;
    std::array<std::uint32_t, 256> counts;
    bool limited;  // the unlimited code would be longer than 16 bits
  };
  std::array<std::uint32_t, 256> fibonacci{};
  // 30 Fibonacci counts sit in every seventh slot, growing fast enough that the unlimited code
  // runs past 16 bits.
  for (std::size_t i = 0, a = 1, b = 1; i < 30; ++i, a += b, std::swap(a, b)) {
    fibonacci[i * 7] = static_cast<std::uint32_t>(a);  // far deeper than 16 without the limit
  }
  std::array<std::uint32_t, 256> one{};
  one[0x42] = 1000;
  std::array<std::uint32_t, 256> all_equal{};
  // All 256 symbols with equal counts, plus the reserved code, must still fit under the Kraft sum.
  all_equal.fill(5);
  std::array<std::uint32_t, 256> steep{};
  std::array<std::uint32_t, 256> gentle{};
  for (std::size_t i = 0; i < 162; ++i) {
    // 162 symbols with counts from 1 up to 161² + 1 = 25922 need more than 16 bits unless the
    // lengths are cut.
    steep[i] = static_cast<std::uint32_t>(i * i + 1);
    // Counts 100 to 153 are laid on symbols 255 down to 94, three symbols per count.
    gentle[255 - i] = static_cast<std::uint32_t>(100 + i / 3);  // many equal counts
  }
  const Case cases[] = {{"Fibonacci counts", fibonacci, true},
                        {"one symbol", one, false},
                        {"all 256 equal", all_equal, false},
                        {"steep ramp", steep, true},
                        {"gentle ramp", gentle, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const gfp::HuffmanTable t = gfp::optimal_huffman_table(c.counts);
    const std::array<int, 256> length = check_table(t, c.counts, c.limited);
    // Cutting lengths keeps the order of the unlimited lengths, not of the counts.
    if (c.limited) continue;
    for (std::size_t a = 0; a < 256; ++a) {
      for (std::size_t b = 0; b < 256; ++b) {
        // When the lengths are not limited, a commoner symbol is never given a longer code.
        if (c.counts[a] > c.counts[b] && c.counts[b] != 0) {
          EXPECT_LE(length[a], length[b]) << a << " is commoner than " << b;
        }
      }
    }
  }
  // A lone symbol still gets a code, of one bit: the reserved pseudo-symbol takes the other.
  EXPECT_EQ(gfp::optimal_huffman_table(one).bits[1], 1);
}
