/*
 * Tests how font names are read. codec_for picks a decoder from a name record's platform, encoding
 * and language. safe_unicode decodes record bytes, repairs damaged UTF-16 and falls back to
 * lenient UTF-16BE, and pick_name ranks records by platform and language. version_label,
 * parse_name_table and read_font_meta assemble display name, version text and outline kind from
 * whole files, including WOFF files and collections. Small fonts are written into a temporary
 * folder by the test_fonts helpers. Two sweeps over the system font folder check that every
 * installed font reads or fails with a message, and that the records agree with FreeType's.
 */
#include "names/font_meta.h"

#include <ft2build.h>
#include FT_SFNT_NAMES_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "names/legacy_codecs.h"
#include "sfnt_writer.h"
#include "test_platform.h"
#include "test_support.h"
#include "text/text_util.h"

namespace gfp = generate_font_previews;
using gfp::NameRecord;
using ::testing::HasSubstr;
using namespace std::string_literals;

namespace {

std::string utf16be(std::u16string_view text) {
  std::string out;
  // Each UTF-16 unit becomes two bytes, high byte first; u"A" gives the bytes 0 and 'A'.
  for (char16_t unit : text) out.append({static_cast<char>(unit >> 8), static_cast<char>(unit)});
  return out;
}

NameRecord windows(std::uint16_t language, std::uint16_t name_id, std::u16string_view text) {
  return test_fonts::windows_name(language, name_id, text);
}

NameRecord mac(std::uint16_t name_id, std::string bytes) {
  // Platform 1, encoding 0 and language 0, with the bytes kept raw. The field order is platform,
  // encoding, language, name id, bytes.
  return {1, 0, 0, name_id, std::move(bytes)};
}

std::optional<std::string> decoded(std::uint16_t platform, std::uint16_t encoding,
                                   std::uint16_t language, std::string bytes) {
  // The name id is fixed at 1; the cases vary only platform, encoding, language and bytes.
  return gfp::safe_unicode({platform, encoding, language, 1, std::move(bytes)});
}

}  // namespace

TEST(codec_for, selects_code_page_by_platform_encoding_and_mac_language) {
  using gfp::Codec;
  struct Case {
    std::uint16_t platform, encoding, language;
    Codec want;
  };
  // In these cases, the Unicode platform decodes as UTF-16BE for encodings 0 to 6, but 7 falls to
  // ASCII. Windows encodings 0, 1 and 10 are UTF-16BE, 2 to 6 are the CJK code pages, and the
  // others are ASCII. Under Mac encoding 0 the language picks the variant, yet language 15 with
  // encoding 6 still gives Greek, since there the encoding decides. Unknown platforms and unlisted
  // Mac scripts give ASCII.
  const Case cases[] = {
      {0, 0, 0, Codec::utf16_be},
      {0, 3, 0, Codec::utf16_be},
      {0, 6, 0, Codec::utf16_be},
      {0, 7, 0, Codec::ascii},
      {3, 0, 0x409, Codec::utf16_be},
      {3, 1, 0x804, Codec::utf16_be},
      {3, 10, 0x409, Codec::utf16_be},
      {3, 2, 0x411, Codec::shift_jis},
      {3, 3, 0x804, Codec::gb2312},
      {3, 4, 0x404, Codec::big5},
      {3, 5, 0x412, Codec::wansung},
      {3, 6, 0x412, Codec::johab},
      {3, 7, 0, Codec::ascii},
      {3, 9, 0, Codec::ascii},
      {3, 11, 0, Codec::ascii},
      {2, 0, 0, Codec::ascii},
      {2, 1, 0, Codec::utf16_be},
      {2, 2, 0, Codec::latin1},
      {2, 3, 0, Codec::ascii},
      {1, 0, 0, Codec::mac_roman},
      {1, 0, 15, Codec::mac_icelandic},
      {1, 0, 17, Codec::mac_turkish},
      {1, 0, 18, Codec::mac_croatian},
      {1, 0, 37, Codec::mac_romanian},
      {1, 0, 24, Codec::mac_central_european},
      {1, 0, 28, Codec::mac_central_european},
      {1, 0, 36, Codec::mac_central_european},
      {1, 0, 38, Codec::mac_central_european},
      {1, 0, 40, Codec::mac_central_european},
      {1, 0, 23, Codec::mac_roman},
      {1, 0, 29, Codec::mac_roman},
      {1, 0, 35, Codec::mac_roman},
      {1, 0, 41, Codec::mac_roman},
      {1, 1, 11, Codec::mac_japanese},
      {1, 2, 19, Codec::mac_chinese_traditional},
      {1, 3, 23, Codec::mac_korean},
      {1, 6, 14, Codec::mac_greek},
      {1, 7, 32, Codec::mac_cyrillic},
      {1, 25, 33, Codec::mac_chinese_simplified},
      {1, 29, 0, Codec::mac_central_european},
      {1, 35, 0, Codec::mac_turkish},
      {1, 37, 0, Codec::mac_icelandic},
      {1, 6, 15, Codec::mac_greek},
      {1, 4, 0, Codec::ascii},
      {1, 36, 0, Codec::ascii},
      {4, 0, 0, Codec::ascii},
      {7, 1, 0, Codec::ascii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << "/" << c.encoding << "/" << c.language);
    EXPECT_EQ(gfp::codec_for(c.platform, c.encoding, c.language), c.want);
  }
}

TEST(safe_unicode, decodes_each_code_page) {
  struct Case {
    const char* label;
    std::uint16_t platform, encoding, language;
    std::string bytes;
    std::optional<std::string> want;
  };
  // Each case gives the bytes as stored and the UTF-8 text expected. The Windows pair case checks
  // that two surrogate units join into one character. The Wansung make-up cases check that a run
  // of jamo codes composes into a single syllable.
  const Case cases[] = {
      {"windows unicode", 3, 1, 0x804, utf16be(u"黑体"), "黑体"},
      {"windows full repertoire pair", 3, 10, 0x409, "\xD8\x3D\xDE\x00\x00X"s, "😀X"},
      {"windows symbol", 3, 0, 0x409, utf16be(u"Wingdings"), "Wingdings"},
      {"unicode platform", 0, 3, 0, utf16be(u"Noto"), "Noto"},
      {"iso 10646", 2, 1, 0, utf16be(u"Iso"), "Iso"},
      {"iso ascii", 2, 0, 0, "Plain", "Plain"},
      {"iso 8859-1", 2, 2, 0, "Caf\xE9", "Café"},
      {"shift jis", 3, 2, 0x411, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E",
       "ＭＳ ゴシック"},
      {"shift jis keeps ascii backslash and tilde", 3, 2, 0x411, "a\\b~c", "a\\b~c"},
      {"shift jis half-width katakana", 3, 2, 0x411, "\xB6\xC5", "ｶﾅ"},
      {"gb2312", 3, 3, 0x804, "\xCB\xCE\xCC\xE5", "宋体"},
      {"big5", 3, 4, 0x404, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", "新細明體"},
      {"big5 symbols", 3, 4, 0x404, "\xA1\x45\xA2\x44", "•¥"},
      {"big5 kana and cyrillic rows", 3, 4, 0x404, "\xC6\xE7\xC7\xD1", "ゃи"},
      {"wansung", 3, 5, 0x412, "\xB1\xBC\xB8\xB2", "굴림"},
      {"wansung jamo make-up sequences", 3, 5, 0x412,
       "\xA4\xD4\xA4\xA1\xA4\xBF\xA4\xD4\xA4\xD4\xA4\xBE\xA4\xD3\xA4\xBE", "가힣"},
      {"wansung make-up with a final consonant", 3, 5, 0x412, "\xA4\xD4\xA4\xA1\xA4\xBF\xA4\xA1",
       "각"},
      {"johab", 3, 6, 0x412, "\x8A\x89\x9F\xB1", "굴림"},
      {"johab lone jamo", 3, 6, 0x412, "\x84\x42\x84\x43", "ㄱㄲ"},
      {"mac roman", 1, 0, 0, "Caf\x8E \xA0", "Café †"},
      {"mac icelandic", 1, 0, 15, "\xA0", "Ý"},
      {"mac turkish", 1, 0, 17, "\xDA", "Ğ"},
      {"mac croatian", 1, 0, 18, "\xA9", "Š"},
      {"mac romanian", 1, 0, 37, "\xAE", "Ă"},
      {"mac central european by language", 1, 0, 25, "\x81", "Ā"},
      {"mac central european by script", 1, 29, 0, "\x81", "Ā"},
      {"mac turkish by script", 1, 35, 0, "\xDA", "Ğ"},
      {"mac icelandic by script", 1, 37, 0, "\xA0", "Ý"},
      {"mac greek", 1, 6, 14, "\xC1", "Ν"},
      {"mac cyrillic", 1, 7, 32, "\x80", "А"},
      {"mac japanese", 1, 1, 11, "\x83\x53\x83\x56\x83\x62\x83\x4E\xFD", "ゴシック©"},
      {"mac traditional chinese", 1, 2, 19, "\xB7\x73\xB2\xD3\xFE", "新細™"},
      {"mac traditional chinese reads big5 symbols alike", 1, 2, 19, "\xA1\x45\xA2\x44", "•¥"},
      {"mac korean", 1, 3, 23, "\xB1\xBC\xB8\xB2\x81", "굴림₩"},
      {"mac simplified chinese", 1, 25, 33, "\xCB\xCE\xCC\xE5\xFF", "宋体…"},
      {"other mac script is ascii", 1, 4, 0, "Arabic", "Arabic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decoded(c.platform, c.encoding, c.language, c.bytes), c.want);
  }
}

TEST(safe_unicode, invalid_bytes_fall_back_to_lenient_utf16be) {
  struct Case {
    const char* label;
    std::uint16_t platform, encoding;
    std::string bytes;
    std::optional<std::string> want;
  };
  // When strict decoding fails, the bytes are read as UTF-16BE whatever the code page was. Two
  // bytes then give one character, as with "A\xC1". An odd final byte is dropped, and unpaired
  // surrogates are removed. A single byte, or nothing left after dropping, gives nullopt.
  const Case cases[] = {
      {"ascii with a high byte", 1, 4, "A\xC1", "䇁"},
      {"gb2312 byte outside the set", 3, 3, "\x81\x30", "脰"},
      {"gbk-only character is not gb2312", 3, 3, "\x81\x40", "腀"},
      {"shift jis user-defined area", 3, 2, "\xF0\x40", "\uF040"},
      {"cp932 NEC extension is not shift jis", 3, 2, "\x87\x40", "蝀"},
      {"big5 lone C1 byte", 3, 4, "\x80", std::nullopt},
      {"eten extension is not big5", 3, 4, "\xF9\xD6", "\uF9D6"},
      {"big5 code past the cyrillic rows", 3, 4, "\xC8\xA1", "좡"},
      {"big5 unassigned code after the rows", 3, 4, "\xC7\xFD", "쟽"},
      {"mac traditional chinese unassigned code", 1, 2, "\xC7\xFD", "쟽"},
      {"mac korean has no make-up sequences", 1, 3, "\xA4\xD4\xA4\xA1\xA4\xBF\xA4\xD4", "ꓔ꒡꒿ꓔ"},
      {"euc-kr filler alone", 3, 5, "\xA4\xD4", "ꓔ"},
      {"euc-kr make-up sequence cut short", 3, 5, "\xA4\xD4\xA4\xA1\xA4\xBF", "ꓔ꒡꒿"},
      {"euc-kr make-up with a vowel as initial", 3, 5, "\xA4\xD4\xA4\xBF\xA4\xBF\xA4\xD4",
       "ꓔ꒿꒿ꓔ"},
      {"euc-kr C1 control bytes", 3, 5, "\x80\x41", "聁"},
      {"cp949 extension is not euc-kr", 3, 5, "\x81\x41", "腁"},
      {"truncated double byte character", 3, 3, "\xCB\xCE\xCC", "쯎"},
      {"unpaired high surrogate dropped", 3, 1, "\xD8\x00\x00\x41"s, "A"},
      {"unpaired low surrogate dropped", 3, 1, "\x00\x41\xDC\x00"s, "A"},
      {"odd length that no repair fits", 3, 1, "\x4E\x2D\x56", "中"},
      {"nothing left after dropping", 3, 1, "\xD8\x00\xDC"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Language is 0 throughout; these fallbacks are reached by platform and encoding alone.
    EXPECT_EQ(decoded(c.platform, c.encoding, 0, c.bytes), c.want);
  }
}

TEST(safe_unicode, repairs_odd_utf16_and_narrows_double_encoded_ascii) {
  struct Case {
    const char* label;
    std::uint16_t platform, encoding;
    std::string bytes;
    std::optional<std::string> want;
  };
  // A trailing zero byte is dropped first. For "F\0o\0o\0\0", that leaves six bytes read
  // big-endian, so the little-endian repair is never tried. Five bytes with no trailing zero, like
  // "F\0o\0o", get a zero in front and read as "Foo". A leading zero followed by printable bytes
  // widens each byte into one character. Narrowing needs every even byte to be zero and every odd
  // byte printable. It also applies to Mac and ASCII records, and to bytes that are UTF-16BE twice
  // over, but not to the lenient fallback.
  const Case cases[] = {
      {"final zero byte dropped", 3, 1, "\0F\0o\0"s, "Fo"},
      {"final zero wins over little-endian ascii", 3, 1, "F\0o\0o\0\0"s, "䘀漀漀"},
      {"little-endian ascii gets a leading zero", 3, 1, "F\0o\0o"s, "Foo"},
      {"little-endian ascii with tab and newline", 3, 1, "A\0\t\0\n\0B"s, "A\t\nB"},
      {"leading zero then ascii is widened", 3, 1, "\0Aria"s, "Aria"},
      {"unicode platform repaired too", 0, 3, "\0Aria"s, "Aria"},
      {"single printable byte", 3, 1, "A", "A"},
      {"single zero byte", 3, 1, "\0"s, std::nullopt},
      {"repair needs printable bytes", 3, 1, "F\0\x01"s, "䘀"},
      {"mac roman holding utf-16be ascii", 1, 0, "\0F\0o\0o"s, "Foo"},
      {"ascii holding utf-16be ascii", 1, 4, "\0M\0y"s, "My"},
      {"utf-16be encoded twice", 3, 1, "\0\0\0F\0\0\0o"s, "Fo"},
      {"odd characters must be printable", 1, 0, "\0F\0\x8E"s, "\0F\0é"s},
      {"even characters must all be zero", 1, 0, "\0FxO"s, "\0FxO"s},
      {"lenient fallback is not narrowed", 3, 3, "\0\0\0F\x81"s, "\0F"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decoded(c.platform, c.encoding, 0, c.bytes), c.want);
  }
}

TEST(safe_unicode, trims_white_space_but_not_zero_width_characters) {
  // Ideographic spaces at either end are trimmed like ASCII ones.
  EXPECT_EQ(decoded(3, 1, 0x804, utf16be(u"\u3000\u3000楷体 GB2312\u3000")), "楷体 GB2312");
  // Zero-width characters are not white space here, so both are kept.
  EXPECT_EQ(decoded(3, 1, 0x409, utf16be(u"\u200BName\uFEFF")), "\u200BName\uFEFF");
  // Text made only of white space, including a no-break space and a line separator, counts as no
  // name.
  EXPECT_EQ(decoded(3, 1, 0x409, utf16be(u" \t\u00A0\u2028 ")), std::nullopt);
  EXPECT_EQ(decoded(3, 1, 0x409, ""), std::nullopt);
  EXPECT_EQ(decoded(1, 0, 0, "\xCA"), std::nullopt);  // Mac Roman no-break space
}

TEST(pick_name, prefers_chinese_then_english_then_windows_then_mac) {
  struct Case {
    const char* label;
    std::vector<NameRecord> records;
    std::optional<std::string> want;
  };
  // The ranking shown is PRC Chinese, then Taiwan, then Hong Kong, then US English, then any other
  // Windows language, including Singapore and Macao. After those come Macintosh, and last the
  // Unicode platform, which scores like any unknown platform. Equal scores go to the record stored
  // first. The encoding has no weight. A record that trims to nothing is passed over for the next
  // best, and only the asked name id is considered.
  const Case cases[] = {
      {"only macintosh", {mac(4, "Mac Name"), windows(0x409, 1, u"Family")}, "Mac Name"},
      {"prc beats us english stored first",
       {windows(0x409, 4, u"English"), windows(0x804, 4, u"简体")},
       "简体"},
      {"prc beats us english stored last",
       {windows(0x804, 4, u"简体"), windows(0x409, 4, u"English")},
       "简体"},
      {"prc beats taiwan", {windows(0x0404, 4, u"台灣"), windows(0x0804, 4, u"简体")}, "简体"},
      {"taiwan beats hong kong",
       {windows(0x0C04, 4, u"香港"), windows(0x0404, 4, u"台灣"), windows(0x409, 4, u"En")},
       "台灣"},
      {"hong kong beats us english",
       {windows(0x409, 4, u"En"), windows(0x0C04, 4, u"香港")},
       "香港"},
      {"us english beats other windows",
       {windows(0x411, 4, u"日本"), windows(0x409, 4, u"En"), mac(4, "Mac")},
       "En"},
      {"equal scores: first stored wins",
       {windows(0x411, 4, u"Japanese"), windows(0x412, 4, u"Korean")},
       "Japanese"},
      {"equal scores: first stored wins, other order",
       {windows(0x412, 4, u"Korean"), windows(0x411, 4, u"Japanese")},
       "Korean"},
      {"singapore and macao score like other windows",
       {windows(0x1004, 4, u"新加坡"), windows(0x1404, 4, u"澳門"), windows(0x409, 4, u"En")},
       "En"},
      {"singapore beats macintosh", {mac(4, "Mac"), windows(0x1004, 4, u"新加坡")}, "新加坡"},
      {"unicode platform loses to macintosh",
       {{0, 3, 0, 4, utf16be(u"Uni")}, mac(4, "Mac")},
       "Mac"},
      {"unicode platform alone still wins", {{0, 3, 0, 4, utf16be(u"Uni")}}, "Uni"},
      {"unknown platform scores like unicode",
       {{4, 0, 0, 4, "Custom"}, {0, 3, 0, 4, utf16be(u"Uni")}},
       "Custom"},
      {"encoding plays no part",
       {{3, 10, 0x409, 4, utf16be(u"Full")}, {3, 1, 0x804, 4, utf16be(u"BMP")}},
       "BMP"},
      {"blank best record is passed over",
       {windows(0x804, 4, u"\u3000 "), windows(0x409, 4, u"Usable")},
       "Usable"},
      {"other name ids ignored",
       {windows(0x804, 1, u"Family"), windows(0x409, 4, u"Full")},
       "Full"},
      {"no record", {windows(0x804, 1, u"Family")}, std::nullopt},
      {"only blank records", {windows(0x804, 4, u" "), mac(4, "\t")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::pick_name(c.records, 4), c.want);
  }
}

TEST(version_label, prefixes_version_unless_present_in_any_case) {
  struct Case {
    std::optional<std::string> version;
    const char* want;
  };
  // The prefix check ignores case and needs no space after the word, so "Version1.0" is kept
  // whole. "Ver. 2" and non-Latin words get the prefix, and no version at all gives "Version 1.0".
  const Case cases[] = {
      {"1.000;PS 1.0;hotconv", "Version 1.000;PS 1.0;hotconv"},
      {"Version 2.10", "Version 2.10"},
      {"version 2.10", "version 2.10"},
      {"VERSION 2.0", "VERSION 2.0"},
      {"Version1.0", "Version1.0"},
      {"Ver. 2", "Version Ver. 2"},
      {"2.37", "Version 2.37"},
      {"版本 1.0", "Version 版本 1.0"},
      {std::nullopt, "Version 1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.value_or("(none)"));
    EXPECT_EQ(gfp::version_label(c.version), c.want);
  }
}

class font_meta_files : public testing::Test {
 protected:
  // Writes a font with exactly these name records into the fixture's folder and returns its path
  // for read_font_meta.
  gfp::fs::path with_names(const std::string& file, const std::vector<NameRecord>& records) {
    const gfp::fs::path path = dir_ / file;
    test_fonts::write_sfnt(path, test_fonts::dejavu_with_names(records));
    return path;
  }

  // Each test gets its own folder, so file names can repeat across tests.
  const test_support::TempFolder dir_{"font_meta"};
};

TEST_F(font_meta_files, reads_installed_truetype_and_cff_fonts) {
  // One installed font of each kind, a TrueType and a CFF-based one, so both outline labels are
  // seen on real files.
  const gfp::FontMeta dejavu = gfp::read_font_meta(test_support::DEJAVU_SANS);
  EXPECT_EQ(dejavu.display_name, "DejaVu Sans");
  EXPECT_THAT(dejavu.version_text, testing::StartsWith("Version 2."));
  EXPECT_EQ(dejavu.outlines, "TrueType Outlines");
  const gfp::FontMeta free_sans = gfp::read_font_meta(test_support::FREE_SANS_OTF);
  EXPECT_EQ(free_sans.display_name, "FreeSans");
  EXPECT_EQ(free_sans.outlines, "PostScript Outlines");
}

TEST_F(font_meta_files, full_name_falls_back_to_family_then_typographic_then_stem) {
  struct Case {
    const char* file;
    std::vector<NameRecord> records;
    const char* want_name;
    const char* want_version;
  };
  // The name comes from the first usable source among full name (id 4), family (id 1) and
  // typographic family (id 16), then the file stem. Blank records are passed over as if absent.
  // Ids 2 and 6 are never used. A blank version record gives "Version 1.0". "no.records.ttf" shows
  // that only the last extension is removed.
  const Case cases[] = {
      {"full.ttf",
       {windows(0x409, 1, u"Family"), windows(0x409, 4, u"Full Name"), windows(0x409, 16, u"Typo"),
        windows(0x409, 5, u"Version 3.1")},
       "Full Name",
       "Version 3.1"},
      {"family.ttf",
       {windows(0x804, 4, u"\u3000"), mac(4, " "), windows(0x409, 16, u"Typo"),
        windows(0x409, 1, u"Family"), windows(0x409, 5, u"1.000;PS 1.0;hotconv")},
       "Family",
       "Version 1.000;PS 1.0;hotconv"},
      {"typo.ttf",
       {windows(0x409, 16, u"Typographic"), windows(0x409, 5, u" ")},
       "Typographic",
       "Version 1.0"},
      {"SimKai.ttf",
       {windows(0x409, 2, u"Regular"), windows(0x409, 6, u"SimKai")},
       "SimKai",
       "Version 1.0"},
      {"no.records.ttf", {}, "no.records", "Version 1.0"},
      {".ttf", {}, ".ttf", "Version 1.0"},  // a leading dot starts no extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const gfp::FontMeta meta = gfp::read_font_meta(with_names(c.file, c.records));
    EXPECT_EQ(meta.display_name, c.want_name);
    EXPECT_EQ(meta.version_text, c.want_version);
    EXPECT_EQ(meta.outlines, "TrueType Outlines");
  }
}

TEST_F(font_meta_files, keeps_stored_order_of_records) {
  const auto path = with_names(
      "order.ttf", {windows(0x412, 4, u"Korean"), windows(0x411, 4, u"Japanese"), mac(4, "Mac")});
  // Reads the records straight from the file instead of through read_font_meta, to see their
  // stored order.
  const gfp::TtFont font = gfp::open_ttfont(path);
  const std::vector<NameRecord> records = gfp::name_records(font);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].language_id, 0x412);
  EXPECT_EQ(records[1].language_id, 0x411);
  EXPECT_EQ(records[2].platform_id, 1);
  // Korean and Japanese score alike and no other Windows record exists, so the first stored wins.
  EXPECT_EQ(gfp::pick_name(font, 4), "Korean");
}

TEST_F(font_meta_files, outline_kind_comes_from_the_table_directory_alone) {
  test_fonts::SfntTables cff2 = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  // Four bytes are enough: a CFF2 entry in the table directory makes the outlines PostScript even
  // beside the font's TrueType tables.
  cff2.set_table("CFF2", {0, 0, 0, 0});
  test_fonts::write_sfnt(dir_ / "cff2.ttf", cff2);
  EXPECT_EQ(gfp::read_font_meta(dir_ / "cff2.ttf").outlines, "PostScript Outlines");

  // Only the directory counts: a CFF table that is pure garbage still names the outlines.
  test_fonts::SfntTables junk_cff = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  junk_cff.set_table("CFF ", {1, 2, 3});
  test_fonts::write_sfnt(dir_ / "junk_cff.ttf", junk_cff);
  EXPECT_EQ(gfp::read_font_meta(dir_ / "junk_cff.ttf").outlines, "PostScript Outlines");
}

TEST_F(font_meta_files, names_need_no_other_table) {
  test_fonts::SfntTables bare;
  // A font holding nothing but a naming table, with full name and version.
  bare.set_table("name", test_fonts::build_name_table(std::vector{windows(0x409, 4, u"Names Only"),
                                                                  windows(0x409, 5, u"0.5")}));
  test_fonts::write_sfnt(dir_ / "bare.ttf", bare);
  const gfp::FontMeta meta = gfp::read_font_meta(dir_ / "bare.ttf");
  EXPECT_EQ(meta.display_name, "Names Only");
  EXPECT_EQ(meta.version_text, "Version 0.5");
  // Without any CFF table the outlines are labelled TrueType, even though the font has no glyph
  // tables at all.
  EXPECT_EQ(meta.outlines, "TrueType Outlines");
}

TEST_F(font_meta_files, reads_woff_packed_fonts) {
  // WOFF bytes under a .ttf name: the contents are recognised, not the extension.
  test_fonts::write_bytes(
      dir_ / "sans.ttf",
      test_fonts::woff_bytes(test_fonts::read_sfnt(test_support::FREE_SANS_OTF)));
  const gfp::FontMeta meta = gfp::read_font_meta(dir_ / "sans.ttf");
  EXPECT_EQ(meta.display_name, "FreeSans");
  EXPECT_EQ(meta.outlines, "PostScript Outlines");

  test_fonts::SfntTables no_name = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  no_name.drop_table("name");
  test_fonts::write_bytes(dir_ / "no_name.ttf", test_fonts::woff_bytes(no_name));
  // Inside WOFF, a missing naming table gives the same message as in a plain file.
  EXPECT_THROW_MSG(gfp::read_font_meta(dir_ / "no_name.ttf"), gfp::PreviewError,
                   "the font has no naming table (name)");
}

TEST(parse_name_table, drops_records_whose_text_lies_outside_the_storage) {
  const NameRecord records[] = {windows(0x804, 4, u"Lost"), windows(0x409, 4, u"Kept"),
                                windows(0x409, 1, u"Edge")};
  test_fonts::Bytes table = test_fonts::build_name_table(records);
  // The naming table opens with a 6-byte header, and the 12-byte first record keeps its text
  // offset in its last two bytes, at 6 + 10. Setting the high byte to 0x7F moves the offset to at
  // least 0x7F00, far past the storage.
  table[6 + 10] = 0x7F;  // first record's text offset now points past the table
  table.pop_back();      // the last record's text loses its final byte
  const std::vector<NameRecord> parsed = gfp::parse_name_table(table);
  // Only the middle record survives. The shortened last record is dropped whole, not returned cut.
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].bytes, utf16be(u"Kept"));
  EXPECT_EQ(gfp::pick_name(parsed, 4), "Kept");
  // With the family record gone, no name with id 1 remains.
  EXPECT_EQ(gfp::pick_name(parsed, 1), std::nullopt);
}

TEST_F(font_meta_files, reads_the_asked_face_of_a_collection) {
  const test_fonts::SfntTables faces[] = {
      test_fonts::dejavu_with_names(std::vector{windows(0x409, 4, u"First Face")}),
      test_fonts::read_sfnt(test_support::FREE_SANS_OTF)};
  test_fonts::write_collection(dir_ / "pair.ttc", faces);
  // With no index given, the first face is read.
  EXPECT_EQ(gfp::read_font_meta(dir_ / "pair.ttc").display_name, "First Face");
  const gfp::FontMeta second = gfp::read_font_meta(dir_ / "pair.ttc", 1);
  EXPECT_EQ(second.display_name, "FreeSans");
  EXPECT_EQ(second.outlines, "PostScript Outlines");
  // A negative index also gets a message, one that names the face count of 2.
  EXPECT_THROW_MSG(gfp::read_font_meta(dir_ / "pair.ttc", 2), gfp::PreviewError,
                   HasSubstr("face index 2 is outside"));
  EXPECT_THROW_MSG(gfp::read_font_meta(dir_ / "pair.ttc", -1), gfp::PreviewError,
                   HasSubstr("face index -1 is outside the font's 2 face(s)"));
}

TEST_F(font_meta_files, single_face_file_ignores_the_index) {
  // An index past a single-face file is not an error; the only face is read.
  EXPECT_EQ(gfp::read_font_meta(test_support::DEJAVU_SANS, 3).display_name, "DejaVu Sans");
}

TEST_F(font_meta_files, failures_carry_readable_messages) {
  std::ofstream(dir_ / "readme.ttf") << "Just some words, no font here.\n";
  test_fonts::SfntTables no_name = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  no_name.drop_table("name");
  test_fonts::write_sfnt(dir_ / "no_name.ttf", no_name);
  test_fonts::SfntTables tiny_name = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  tiny_name.set_table("name", {0, 0, 0});
  test_fonts::write_sfnt(dir_ / "tiny_name.ttf", tiny_name);
  test_fonts::SfntTables cut_name = test_fonts::read_sfnt(test_support::DEJAVU_SANS);
  test_fonts::Bytes cut = cut_name.tables.at("name");
  // Keeps the 6-byte header and two 12-byte records, while the header still counts all the
  // original records.
  cut.resize(6 + 12 * 2);  // the header promises far more records than remain
  cut_name.set_table("name", cut);
  test_fonts::write_sfnt(dir_ / "cut_name.ttf", cut_name);

  test_fonts::Bytes cut_directory =
      test_fonts::sfnt_bytes(test_fonts::read_sfnt(test_support::DEJAVU_SANS));
  // Forty bytes hold the 12-byte sfnt header and less than two 16-byte directory entries.
  cut_directory.resize(40);
  test_fonts::write_bytes(dir_ / "cut_directory.ttf", cut_directory);
  test_fonts::Bytes name_past_end =
      test_fonts::sfnt_bytes(test_fonts::read_sfnt(test_support::DEJAVU_SANS));
  // Steps through up to 30 directory entries of 16 bytes after the 12-byte header. Each entry
  // holds tag, checksum, offset and length, so +12 is the high byte of the length. Setting it to
  // 0x7F makes the length at least 0x7F000000.
  for (std::size_t entry = 12; entry < 12 + 16 * 30; entry += 16) {
    if (std::string(name_past_end.begin() + entry, name_past_end.begin() + entry + 4) == "name") {
      name_past_end[entry + 12] = 0x7F;  // length far beyond the file
    }
  }
  test_fonts::write_bytes(dir_ / "name_past_end.ttf", name_past_end);

  struct Case {
    const char* file;
    std::string want;
  };
  const Case cases[] = {
      {"readme.ttf", "readme.ttf: cannot be read as a font (not a TrueType or OpenType file)"},
      {"cut_directory.ttf",
       "cut_directory.ttf: cannot be read as a font (table directory is cut short)"},
      {"name_past_end.ttf", "the naming table (name) is damaged: it runs past the end of the file"},
      {"missing.ttf", "missing.ttf: " + test_tool::missing_file_text()},
      {"no_name.ttf", "the font has no naming table (name)"},
      {"tiny_name.ttf", "the naming table (name) is damaged: 3 bytes are too few for its header"},
      {"cut_name.ttf", "the naming table (name) is damaged: its"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A substring check, because the messages may put the full path in front of the file name.
    EXPECT_THROW_MSG(gfp::read_font_meta(dir_ / c.file), gfp::PreviewError, HasSubstr(c.want));
  }
}

// Every installed font must give either its three texts or a readable failure, and never
// anything worse; the tally shows what a real collection of fonts looks like.
TEST(read_font_meta, reads_every_installed_font) {
  // Only PreviewError is caught. Any other exception ends the test as a failure, while readable
  // failures are only tallied and printed.
  const gfp::fs::path& root = test_support::SYSTEM_FONTS;
  if (!gfp::fs::is_directory(root)) GTEST_SKIP() << "no system font folder";
  int fonts = 0;
  std::vector<std::string> failures;
  for (const auto& entry : gfp::fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = gfp::to_lower(entry.path().extension().string());
    // The sweep reads only files with these four extensions, compared without regard to case.
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") continue;
    ++fonts;
    SCOPED_TRACE(entry.path().string());
    try {
      const gfp::FontMeta meta = gfp::read_font_meta(entry.path());
      EXPECT_FALSE(meta.display_name.empty());
      EXPECT_FALSE(meta.version_text.empty());
      EXPECT_TRUE(meta.outlines == "PostScript Outlines" || meta.outlines == "TrueType Outlines");
    } catch (const gfp::PreviewError& e) {
      failures.push_back(entry.path().string() + ": " + e.what());
    }
  }
  std::cout << "[ fonts    ] " << fonts << " read, " << failures.size() << " failed\n";
  for (const std::string& f : failures) std::cout << "[ failed   ] " << f << "\n";
  // Fails if the folder exists but holds no font with these extensions.
  EXPECT_GT(fonts, 0);
}

// FreeType reads the same naming tables its own way; on real fonts both must list the same
// records in the same order (FreeType leaves out empty ones).
TEST(name_records, agree_with_freetype_on_every_installed_face) {
  // This sweep leaves out .otc files, unlike the one above.
  const gfp::fs::path& root = test_support::SYSTEM_FONTS;
  if (!gfp::fs::is_directory(root)) GTEST_SKIP() << "no system font folder";
  const gfp::FtLibrary library = gfp::new_ft_library();
  int faces = 0;
  for (const auto& entry : gfp::fs::recursive_directory_iterator(root)) {
    const std::string ext = gfp::to_lower(entry.path().extension().string());
    if (!entry.is_regular_file() || (ext != ".ttf" && ext != ".otf" && ext != ".ttc")) continue;
    // Opens face 0 first and keeps going until num_faces is reached, so every face of a collection
    // is compared.
    for (int index = 0;; ++index) {
      SCOPED_TRACE(entry.path().string() + " face " + std::to_string(index));
      const gfp::FontFace face = gfp::open_face(library.get(), entry.path(), index);
      std::vector<NameRecord> ours = gfp::name_records(gfp::open_ttfont(entry.path(), index));
      // FreeType leaves out records with empty text, so they are removed here before the counts
      // are compared.
      std::erase_if(ours, [](const NameRecord& r) { return r.bytes.empty(); });
      const FT_UInt count = FT_Get_Sfnt_Name_Count(face.face.get());
      // ASSERT, not EXPECT, so a count mismatch stops the face before ours[i] is read past its
      // end.
      ASSERT_EQ(ours.size(), count);
      for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        ASSERT_EQ(FT_Get_Sfnt_Name(face.face.get(), i, &name), 0);
        EXPECT_EQ(ours[i].platform_id, name.platform_id);
        EXPECT_EQ(ours[i].encoding_id, name.encoding_id);
        EXPECT_EQ(ours[i].language_id, name.language_id);
        EXPECT_EQ(ours[i].name_id, name.name_id);
        EXPECT_EQ(ours[i].bytes,
                  std::string(reinterpret_cast<const char*>(name.string), name.string_len));
      }
      ++faces;
      // Single-face files report num_faces 1, so they stop after index 0.
      if (index + 1 >= face.face->num_faces) break;
    }
  }
  EXPECT_GT(faces, 0);
}
