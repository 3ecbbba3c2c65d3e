#include "names/legacy_codecs.h"

#include <array>
#include <span>

namespace generate_font_previews {

namespace {

#include "names/mac_codepages.inc"

// The second bytes one lead byte of a double-byte code page takes: codes[offset] holds the
// code point of second byte `first`, and so on up to `last`; 0 marks an invalid code.
struct LeadRow {
  unsigned char first, last;
  std::uint16_t offset;
};

struct LeadBytes {
  unsigned char min;  // the lead byte of rows[0]
  std::span<const LeadRow> rows;
  std::span<const char16_t> codes;

  // The code point of the two bytes, or 0 when they are no character of the code page.
  constexpr char32_t code_point(unsigned char lead, unsigned char second) const noexcept {
    if (lead < min || lead - min >= static_cast<int>(rows.size())) return 0;
    const LeadRow& row = rows[lead - min];
    if (second < row.first || second > row.last) return 0;
    return codes[row.offset + (second - row.first)];
  }
};

#include "names/cjk_codepages.inc"

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char32_t unit_at(std::string_view bytes, std::size_t at) {
  return (static_cast<char32_t>(static_cast<unsigned char>(bytes[at])) << 8) |
         static_cast<unsigned char>(bytes[at + 1]);
}

char32_t combine(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

std::optional<std::u32string> decode_utf16be_strict(std::string_view bytes) {
  if (bytes.size() % 2) return std::nullopt;
  std::u32string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    const char32_t unit = unit_at(bytes, at);
    if (is_high_surrogate(unit)) {
      if (at + 4 > bytes.size()) return std::nullopt;
      const char32_t next = unit_at(bytes, at + 2);
      if (!is_low_surrogate(next)) return std::nullopt;
      out += combine(unit, next);
      at += 2;
    } else if (is_low_surrogate(unit)) {
      return std::nullopt;
    } else {
      out += unit;
    }
  }
  return out;
}

std::optional<std::u32string> decode_single_byte(std::string_view bytes,
                                                 const std::array<char16_t, 128>& upper) {
  std::u32string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += byte;
    } else if (const char16_t mapped = upper[byte - 0x80]) {
      out += mapped;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// A byte that Apple's Macintosh variant of a code page reads as one character.
struct ExtraByte {
  unsigned char byte;
  char16_t code_point;
};

// The one-byte characters above ASCII of a code page with Apple's extra bytes put in.
constexpr std::array<char16_t, 128> with_extras(std::array<char16_t, 128> single_bytes,
                                                std::span<const ExtraByte> extras) {
  for (const ExtraByte& e : extras) single_bytes[e.byte - 0x80] = e.code_point;
  return single_bytes;
}

struct DoubleByteCodePage {
  std::array<char16_t, 128> single_bytes;  // bytes 0x80-0xFF read alone; 0 for none
  const LeadBytes& leads;
  bool hangul_make_up = false;  // reads 8-byte jamo sequences as one syllable
};

// Apple's Macintosh CJK code pages are the Windows-era ones plus a few one-byte characters
// in bytes the base code page leaves unused; where a byte also leads two-byte codes, the
// one-byte reading wins.
constexpr ExtraByte MAC_JAPANESE_EXTRAS[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr ExtraByte MAC_CHINESE_TRADITIONAL_EXTRAS[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr ExtraByte MAC_KOREAN_EXTRAS[] = {{0x80, 0x00A0}, {0x81, 0x20A9}, {0x82, 0x2014},
                                           {0x83, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr ExtraByte MAC_CHINESE_SIMPLIFIED_EXTRAS[] = {
    {0x80, 0x00FC}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};

// The tables are the plain national sets (JIS X 0208, GB2312, Big5, KS X 1001, Johab), so
// records that use a vendor extension (CP932, GBK, CP950, UHC) fail as they should. Bytes below
// 0x80 are ASCII in all of them: fonts mean "\" and "~", not yen, overline or won.
constexpr DoubleByteCodePage SHIFT_JIS{SHIFT_JIS_SINGLE_BYTES, SHIFT_JIS_LEADS};
constexpr DoubleByteCodePage GB2312{GB2312_SINGLE_BYTES, GB2312_LEADS};
constexpr DoubleByteCodePage BIG5{BIG5_SINGLE_BYTES, BIG5_LEADS};
constexpr DoubleByteCodePage WANSUNG{WANSUNG_SINGLE_BYTES, WANSUNG_LEADS, true};
constexpr DoubleByteCodePage JOHAB{JOHAB_SINGLE_BYTES, JOHAB_LEADS};
constexpr DoubleByteCodePage MAC_JAPANESE{with_extras(SHIFT_JIS_SINGLE_BYTES, MAC_JAPANESE_EXTRAS),
                                          SHIFT_JIS_LEADS};
constexpr DoubleByteCodePage MAC_CHINESE_TRADITIONAL{
    with_extras(BIG5_SINGLE_BYTES, MAC_CHINESE_TRADITIONAL_EXTRAS), BIG5_LEADS};
constexpr DoubleByteCodePage MAC_KOREAN{with_extras(WANSUNG_SINGLE_BYTES, MAC_KOREAN_EXTRAS),
                                        WANSUNG_LEADS};
constexpr DoubleByteCodePage MAC_CHINESE_SIMPLIFIED{
    with_extras(GB2312_SINGLE_BYTES, MAC_CHINESE_SIMPLIFIED_EXTRAS), GB2312_LEADS};

// Wansung spells a syllable outside its 2,350 as the filler code and three jamo codes:
// initial consonant, vowel and final consonant (the filler for none). The syllable of such a
// sequence at bytes[at], or 0 when it is not a valid one.
char32_t hangul_make_up(std::string_view bytes, std::size_t at) {
  if (at + 8 > bytes.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const auto jamo = [&](const std::array<signed char, 94>& slot, std::size_t i) -> int {
    const unsigned char second = byte(i + 1);
    if (byte(i) != MAKE_UP_FIRST_BYTE || second < 0xA1 || second > 0xFE) return -1;
    return slot[second - 0xA1];
  };
  const int initial = jamo(MAKE_UP_INITIAL, 2);
  const int vowel = jamo(MAKE_UP_VOWEL, 4);
  const int final = jamo(MAKE_UP_FINAL, 6);
  if (initial < 0 || vowel < 0 || final < 0) return 0;
  return static_cast<char32_t>(0xAC00 + (initial * 21 + vowel) * 28 + final);
}

std::optional<std::u32string> decode_double_byte(std::string_view bytes,
                                                 const DoubleByteCodePage& page) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      out += byte;
      ++at;
      continue;
    }
    char32_t c = page.single_bytes[byte - 0x80];
    std::size_t length = 1;
    if (!c && at + 1 < bytes.size()) {
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      if (page.hangul_make_up && byte == MAKE_UP_FIRST_BYTE && second == MAKE_UP_FILLER) {
        c = hangul_make_up(bytes, at);
        length = 8;
      } else {
        c = page.leads.code_point(byte, second);
        length = 2;
      }
    }
    if (!c) return std::nullopt;
    out += c;
    at += length;
  }
  return out;
}

Codec mac_roman_variant(std::uint16_t language_id) noexcept {
  switch (language_id) {
    case 15:
      return Codec::mac_icelandic;
    case 17:
      return Codec::mac_turkish;
    case 18:
      return Codec::mac_croatian;
    case 37:
      return Codec::mac_romanian;
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 36:
    case 38:
    case 39:
    case 40:
      return Codec::mac_central_european;
    default:
      return Codec::mac_roman;
  }
}

}  // namespace

Codec codec_for(std::uint16_t platform_id, std::uint16_t encoding_id,
                std::uint16_t language_id) noexcept {
  switch (platform_id) {
    case 0:  // Unicode
      return encoding_id <= 6 ? Codec::utf16_be : Codec::ascii;
    case 1:  // Macintosh: the encoding ID is the script code
      switch (encoding_id) {
        case 0:
          return mac_roman_variant(language_id);
        case 1:
          return Codec::mac_japanese;
        case 2:
          return Codec::mac_chinese_traditional;
        case 3:
          return Codec::mac_korean;
        case 6:
          return Codec::mac_greek;
        case 7:
          return Codec::mac_cyrillic;
        case 25:
          return Codec::mac_chinese_simplified;
        case 29:
          return Codec::mac_central_european;
        case 35:
          return Codec::mac_turkish;
        case 37:
          return Codec::mac_icelandic;
        default:
          return Codec::ascii;
      }
    case 2:  // ISO
      switch (encoding_id) {
        case 1:
          return Codec::utf16_be;
        case 2:
          return Codec::latin1;
        default:
          return Codec::ascii;
      }
    case 3:  // Windows
      switch (encoding_id) {
        case 0:
        case 1:
        case 10:
          return Codec::utf16_be;
        case 2:
          return Codec::shift_jis;
        case 3:
          return Codec::gb2312;
        case 4:
          return Codec::big5;
        case 5:
          return Codec::wansung;
        case 6:
          return Codec::johab;
        default:
          return Codec::ascii;
      }
    default:
      return Codec::ascii;
  }
}

std::optional<std::u32string> decode_strict(Codec codec, std::string_view bytes) {
  switch (codec) {
    case Codec::utf16_be:
      return decode_utf16be_strict(bytes);
    case Codec::ascii: {
      std::u32string out;
      out.reserve(bytes.size());
      for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) return std::nullopt;
        out += byte;
      }
      return out;
    }
    case Codec::latin1: {
      std::u32string out;
      out.reserve(bytes.size());
      for (char c : bytes) out += static_cast<unsigned char>(c);
      return out;
    }
    case Codec::shift_jis:
      return decode_double_byte(bytes, SHIFT_JIS);
    case Codec::gb2312:
      return decode_double_byte(bytes, GB2312);
    case Codec::big5:
      return decode_double_byte(bytes, BIG5);
    case Codec::wansung:
      return decode_double_byte(bytes, WANSUNG);
    case Codec::johab:
      return decode_double_byte(bytes, JOHAB);
    case Codec::mac_japanese:
      return decode_double_byte(bytes, MAC_JAPANESE);
    case Codec::mac_chinese_traditional:
      return decode_double_byte(bytes, MAC_CHINESE_TRADITIONAL);
    case Codec::mac_korean:
      return decode_double_byte(bytes, MAC_KOREAN);
    case Codec::mac_chinese_simplified:
      return decode_double_byte(bytes, MAC_CHINESE_SIMPLIFIED);
    case Codec::mac_roman:
      return decode_single_byte(bytes, MAC_ROMAN);
    case Codec::mac_icelandic:
      return decode_single_byte(bytes, MAC_ICELANDIC);
    case Codec::mac_turkish:
      return decode_single_byte(bytes, MAC_TURKISH);
    case Codec::mac_croatian:
      return decode_single_byte(bytes, MAC_CROATIAN);
    case Codec::mac_romanian:
      return decode_single_byte(bytes, MAC_ROMANIAN);
    case Codec::mac_central_european:
      return decode_single_byte(bytes, MAC_CENTRAL_EUROPEAN);
    case Codec::mac_greek:
      return decode_single_byte(bytes, MAC_GREEK);
    case Codec::mac_cyrillic:
      return decode_single_byte(bytes, MAC_CYRILLIC);
  }
  return std::nullopt;
}

std::u32string decode_utf16be_lenient(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size() / 2);
  const std::size_t whole = bytes.size() - bytes.size() % 2;
  for (std::size_t at = 0; at < whole; at += 2) {
    const char32_t unit = unit_at(bytes, at);
    if (is_high_surrogate(unit)) {
      if (at + 4 <= whole && is_low_surrogate(unit_at(bytes, at + 2))) {
        out += combine(unit, unit_at(bytes, at + 2));
        at += 2;
      }
    } else if (!is_low_surrogate(unit)) {
      out += unit;
    }
  }
  return out;
}

}  // namespace generate_font_previews
