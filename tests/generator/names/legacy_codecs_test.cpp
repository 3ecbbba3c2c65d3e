/*
 * Checks strict decoding of legacy name encodings. Bytes below 0x80 pass through as ASCII in every
 * byte code page, each national double-byte set decodes exactly its expected number of characters,
 * and input that ends partway through a character is rejected as a whole with nullopt.
 */
#include "names/legacy_codecs.h"

#include <gtest/gtest.h>

#include <string>

namespace gfp = generate_font_previews;
using gfp::Codec;

namespace {

// The byte-level tests walk this list; utf16_be is in it but is skipped wherever single bytes are
// fed in.
constexpr Codec ALL_CODECS[] = {Codec::utf16_be,     Codec::shift_jis,
                                Codec::gb2312,       Codec::big5,
                                Codec::wansung,      Codec::johab,
                                Codec::ascii,        Codec::latin1,
                                Codec::mac_roman,    Codec::mac_icelandic,
                                Codec::mac_turkish,  Codec::mac_croatian,
                                Codec::mac_romanian, Codec::mac_central_european,
                                Codec::mac_greek,    Codec::mac_cyrillic,
                                Codec::mac_japanese, Codec::mac_chinese_traditional,
                                Codec::mac_korean,   Codec::mac_chinese_simplified};

}  // namespace

TEST(decode_strict, reads_bytes_below_0x80_as_ascii_in_every_byte_code_page) {
  for (Codec codec : ALL_CODECS) {
    // A lone byte is not a whole UTF-16 unit, so this codec has no place in a per-byte check.
    if (codec == Codec::utf16_be) continue;
    for (int byte = 0; byte < 0x80; ++byte) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(codec) << " byte " << byte);
      EXPECT_EQ(gfp::decode_strict(codec, std::string(1, static_cast<char>(byte))),
                std::u32string(1, static_cast<char32_t>(byte)));
    }
  }
}

// The national sets define this many two-byte characters, no more (vendor extensions stay
// invalid) and no fewer (no row of a table lost).
TEST(decode_strict, defines_every_two_byte_character_of_the_national_sets) {
  struct Case {
    Codec codec;
    int characters;
  };
  const Case cases[] = {{Codec::shift_jis, 6879},
                        {Codec::gb2312, 7445},
                        {Codec::big5, 13710},
                        {Codec::wansung, 8225},
                        {Codec::johab, 17065}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.codec));
    int characters = 0;
    // Leads start at 0x80 because lower bytes are ASCII, as the test above shows. Second bytes
    // take all 256 values, invalid ones included, so a table that accepts too much shows up in the
    // count.
    for (int lead = 0x80; lead < 0x100; ++lead) {
      for (int second = 0; second < 0x100; ++second) {
        const std::string code{static_cast<char>(lead), static_cast<char>(second)};
        const auto text = gfp::decode_strict(c.codec, code);
        // Pairs that fail, or that decode as two characters (a one-byte character followed by
        // another), are not two-byte characters and are not counted.
        if (!text || text->size() != 1) continue;
        ++characters;
        // Each counted character lies above ASCII and within the 16-bit range.
        EXPECT_GE((*text)[0], 0x80u);
        EXPECT_LE((*text)[0], 0xFFFFu);
      }
    }
    EXPECT_EQ(characters, c.characters);
  }
}

TEST(decode_strict, fails_on_a_character_cut_short) {
  struct Case {
    Codec codec;
    const char* bytes;
  };
  // Each input stops partway through a multi-byte character, some after whole characters, so
  // decoding must fail for the whole string rather than return what came before.
  const Case cases[] = {{Codec::shift_jis, "\x82"},
                        {Codec::gb2312, "A\xCB"},
                        {Codec::big5, "\xA4"},
                        {Codec::wansung, "\xB1\xBC\xB1"},
                        {Codec::johab, "\x8A"},
                        {Codec::wansung, "\xA4\xD4\xA4\xA1\xA4\xBF\xA4"},
                        {Codec::mac_japanese, "\xFD\x82"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(gfp::decode_strict(c.codec, c.bytes), std::nullopt);
  }
}
