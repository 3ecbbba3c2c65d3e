/*
 * Tests exif_tiff, which turns PageMetadata into a little-endian TIFF block whose first IFD holds
 * the page texts as UTF-16. read_fields parses that block back into text by tag and checks on the
 * way the layout a reader relies on. The tests cover the mapping of fields, dropped empty texts,
 * replacement of bytes that cannot be carried, and cutting texts so the block fits one APP1
 * segment after EXIF_APP1_ID.
 */
#include "jpeg/exif_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "generate_font_previews.h"

namespace generate_font_previews {
namespace {

std::uint32_t le16(const std::string& b, std::size_t at) {
  // Little-endian: the first byte is the low one. at() throws std::out_of_range past the end, so a
  // short block fails the test instead of reading outside the string.
  return static_cast<std::uint8_t>(b.at(at)) | static_cast<std::uint8_t>(b.at(at + 1)) << 8;
}
std::uint32_t le32(const std::string& b, std::size_t at) {
  // Two 16-bit halves, the low one first, for example bytes 08 00 00 00 give 8.
  return le16(b, at) | le16(b, at + 2) << 16;
}

// IFD0's entries by tag, each as its UTF-16 text without the closing zero; checks the layout
// a reader relies on on the way.
std::map<std::uint32_t, std::u16string> read_fields(const std::string& tiff) {
  std::map<std::uint32_t, std::u16string> fields;
  // "II*\0" is the little-endian TIFF header; IFD0 at offset 8 means it directly follows this
  // 8-byte header.
  EXPECT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
  EXPECT_EQ(le32(tiff, 4), 8u);
  const std::uint32_t count = le16(tiff, 8);
  std::uint32_t last_tag = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The count sits at 8 and each 12-byte entry holds tag, type, byte count and offset, so entry
    // 1 starts at 22.
    const std::size_t entry = 10 + 12 * i;
    const std::uint32_t tag = le16(tiff, entry);
    EXPECT_GT(tag, last_tag) << "entries must rise by tag";
    last_tag = tag;
    EXPECT_EQ(le16(tiff, entry + 2), 1u) << "BYTE, as the file manager writes them";
    const std::uint32_t bytes = le32(tiff, entry + 4), at = le32(tiff, entry + 8);
    EXPECT_EQ(bytes % 2, 0u);
    EXPECT_LE(std::size_t{at} + bytes, tiff.size());
    std::u16string text;
    // Two bytes per UTF-16 unit, for example 6 bytes give 3 units, the last of them the closing
    // zero.
    for (std::uint32_t b = 0; b + 2 <= bytes; b += 2)
      text += static_cast<char16_t>(le16(tiff, at + b));
    EXPECT_EQ(text.back(), u'\0');
    text.pop_back();
    fields[tag] = text;
  }
  // The 4-byte next-IFD offset follows the last entry, at 58 when there are 4 entries.
  EXPECT_EQ(le32(tiff, 10 + 12 * count), 0u) << "no next IFD";
  return fields;
}

constexpr std::uint32_t TITLE = 0x9C9B, COMMENT = 0x9C9C, KEYWORDS = 0x9C9E, SUBJECT = 0x9C9F;

TEST(exif_tiff, holds_title_version_description_and_keywords_in_utf16) {
  PageMetadata m;
  m.title = "霞鹜文楷 Bold 𠀀";
  m.description = "Version 1.5, TrueType Outlines";
  m.version = "Version 1.5";
  m.keywords = {"霞鹜文楷", "LXGW WenKai", "", "Bold"};
  const auto fields = read_fields(exif_tiff(m));
  // The astral character 𠀀 arrives as a surrogate pair, and the CJK text as single units.
  EXPECT_EQ(fields.at(TITLE), u"霞鹜文楷 Bold 𠀀");
  // The version goes to SUBJECT and the description to COMMENT, kept apart even when one contains
  // the other.
  EXPECT_EQ(fields.at(SUBJECT), u"Version 1.5");
  EXPECT_EQ(fields.at(COMMENT), u"Version 1.5, TrueType Outlines");
  // Keywords are joined with ';' and no spaces, and the empty one is dropped rather than leaving
  // ";;".
  EXPECT_EQ(fields.at(KEYWORDS), u"霞鹜文楷;LXGW WenKai;Bold");

  // Absent texts leave their entries out; what cannot be carried becomes U+FFFD.
  PageMetadata bare;
  // The length 4 keeps the embedded NUL; the NUL and the stray 0xFF byte each become U+FFFD.
  bare.title = std::string("a\0b\xFF", 4);
  const auto few = read_fields(exif_tiff(bare));
  // Only the title is set, so the block has a single entry.
  EXPECT_EQ(few.size(), 1u);
  EXPECT_EQ(few.at(TITLE), u"a\uFFFDb\uFFFD");
}

TEST(exif_tiff, fits_one_segment_whatever_the_texts) {
  std::string astral;
  // 9000 astral characters are 18000 UTF-16 units, well past the cap, and each ends in a low
  // surrogate.
  for (int i = 0; i < 9000; ++i) astral += "𠀀";
  PageMetadata m;
  m.title = astral;
  m.description = std::string(70000, 'v');
  m.version = astral;
  m.keywords = {"first", std::string(MAX_EXIF_TEXT, 'k')};
  for (int i = 0; i < 3000; ++i) m.keywords.push_back("keyword " + std::to_string(i));
  const std::string tiff = exif_tiff(m);
  // A segment's 16-bit length counts its own two bytes, so the identifier and the block may take
  // at most 0xFFFF - 2 bytes.
  EXPECT_LE(EXIF_APP1_ID.size() + tiff.size(), 0xFFFFu - 2);
  const auto fields = read_fields(tiff);
  // Cut at a whole character: an even number of units, all surrogate pairs.
  EXPECT_EQ(fields.at(TITLE).size(), MAX_EXIF_TEXT);
  // The last unit is the low half of 𠀀, so the cut never leaves a lone high surrogate.
  EXPECT_EQ(fields.at(TITLE).back(), u"𠀀"[1]);
  EXPECT_EQ(fields.at(COMMENT), std::u16string(MAX_EXIF_TEXT, u'v'));
  const std::u16string& keywords = fields.at(KEYWORDS);
  EXPECT_LE(keywords.size(), MAX_EXIF_TEXT);
  // The joined keywords come within 16 units of the cap, so they stop only once the next keyword
  // would not fit.
  EXPECT_GT(keywords.size(), MAX_EXIF_TEXT - 16) << "keywords stop only when the field is full";
  // The keyword of MAX_EXIF_TEXT units is skipped, yet the short keywords after it are still
  // added.
  EXPECT_TRUE(keywords.starts_with(u"first;keyword 0;")) << "one too long is passed over";
  EXPECT_EQ(keywords.find(u"keyword 2999"), std::u16string::npos);
}

}  // namespace
}  // namespace generate_font_previews
