#include "legacy_codecs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <utility>

#include "c_handles.h"

namespace generate_font_previews {

namespace {

#include "mac_codepages.inc"

// A two-byte code that the code page reads otherwise than iconv does.
struct CodeOverride {
  std::uint16_t code;
  char32_t code_point;  // 0: the code is invalid
};

#include "cjk_overrides.inc"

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

// How a double-byte code page lays out its bytes, which iconv converter reads its characters,
// and the single bytes a Macintosh variant adds on top.
struct ExtraByte {
  unsigned char byte;
  char32_t code_point;
};

struct DoubleByteCodePage {
  const char* iconv_name;
  unsigned char lead_min, lead_max;      // first byte of a two-byte character
  unsigned char single_min, single_max;  // one-byte characters above ASCII (0, 0 for none)
  std::span<const ExtraByte> extras;
  bool private_use_is_invalid = false;  // converter fills unassigned codes with private use
  std::span<const CodeOverride> overrides = {};  // sorted by code
  bool hangul_make_up = false;                   // reads 8-byte jamo sequences as one syllable
};

// Apple's Macintosh CJK code pages are the Windows-era ones plus a few one-byte characters
// in bytes the base code page leaves unused.
constexpr ExtraByte MAC_JAPANESE_EXTRAS[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr ExtraByte MAC_CHINESE_TRADITIONAL_EXTRAS[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr ExtraByte MAC_KOREAN_EXTRAS[] = {{0x80, 0x00A0}, {0x81, 0x20A9}, {0x82, 0x2014},
                                           {0x83, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr ExtraByte MAC_CHINESE_SIMPLIFIED_EXTRAS[] = {
    {0x80, 0x00FC}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};

// glibc's SHIFT_JIS is JIS X 0208 only and its GB2312, BIG5 and EUC-KR are the plain national
// sets, so records that use a vendor extension (CP932, GBK, CP950, UHC) fail as they should.
// ASCII bytes never reach iconv: SHIFT_JIS would turn "\" and "~" into yen and overline, and
// JOHAB "\" into won, where fonts mean plain ASCII. Where glibc's tables read a code otherwise
// than the reference tables do (a few Big5 symbols, Big5's kana and Cyrillic rows and the ETEN
// codes it adds, Johab's lone jamo), the generated overrides decide.
constexpr DoubleByteCodePage SHIFT_JIS{"SHIFT_JIS", 0x81, 0xFC, 0xA1, 0xDF, {}};
constexpr DoubleByteCodePage GB2312{"GB2312", 0xA1, 0xFE, 0, 0, {}};
// glibc's BIG5 maps codes that Big5 leaves unassigned (0xC7FD-0xC8FE) to private-use
// characters; those count as invalid.
constexpr DoubleByteCodePage BIG5{"BIG5", 0xA1, 0xF9, 0, 0, {}, true, BIG5_OVERRIDES};
constexpr DoubleByteCodePage WANSUNG{"EUC-KR",          0xA1, 0xFE, 0, 0, {}, false,
                                     WANSUNG_OVERRIDES, true};
constexpr DoubleByteCodePage JOHAB{"JOHAB", 0x84, 0xF9, 0, 0, {}, false, JOHAB_OVERRIDES};
constexpr DoubleByteCodePage MAC_JAPANESE{"SHIFT_JIS", 0x81, 0xFC, 0xA1, 0xDF, MAC_JAPANESE_EXTRAS};
constexpr DoubleByteCodePage MAC_CHINESE_TRADITIONAL{"BIG5", 0xA1, 0xF9,
                                                     0,      0,    MAC_CHINESE_TRADITIONAL_EXTRAS};
constexpr DoubleByteCodePage MAC_KOREAN{"EUC-KR", 0xA1, 0xFE, 0, 0, MAC_KOREAN_EXTRAS};
constexpr DoubleByteCodePage MAC_CHINESE_SIMPLIFIED{"GB2312", 0xA1, 0xFE,
                                                    0,        0,    MAC_CHINESE_SIMPLIFIED_EXTRAS};

// One converter per code page and thread: opening one loads a module, and a handle must not be
// shared between threads.
iconv_t converter(const char* name) {
  struct Slot {
    const char* name;
    Iconv handle;
  };
  thread_local std::array<Slot, 5> slots{};
  for (Slot& slot : slots) {
    if (slot.name && std::string_view(slot.name) == name) return slot.handle.get();
    if (!slot.name) {
      const iconv_t opened = iconv_open("UTF-32LE", name);
      if (opened == reinterpret_cast<iconv_t>(-1)) return opened;
      slot.name = name;
      slot.handle.reset(opened);
      return opened;
    }
  }
  return reinterpret_cast<iconv_t>(-1);
}

// Converts a run of whole characters with iconv; false when iconv rejects any of them.
bool convert_run(const DoubleByteCodePage& page, std::string_view run, std::u32string& out) {
  if (run.empty()) return true;
  const iconv_t cd = converter(page.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string input(run);
  std::string output(4 * run.size() + 8, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* put = output.data();
  std::size_t out_left = output.size();
  if (iconv(cd, &in, &in_left, &put, &out_left) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &put, &out_left) == static_cast<std::size_t>(-1)) return false;
  const std::size_t written = output.size() - out_left;
  for (std::size_t at = 0; at + 4 <= written; at += 4) {
    char32_t c = 0;
    for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<unsigned char>(output[at + k]);
    if (page.private_use_is_invalid && c >= 0xE000 && c <= 0xF8FF) return false;
    out += c;
  }
  return true;
}

// Wansung spells a syllable outside its 2,350 as the filler 0xA4D4 and three jamo codes
// 0xA4xx: initial consonant, vowel and final consonant (the filler for none). The tables give
// the jamo's place in Unicode's syllable composition for second bytes 0xA1-0xBE; -1 marks a
// jamo that cannot stand there.
constexpr std::array<signed char, 30> MAKE_UP_INITIAL = {0,  1,  -1, 2,  -1, -1, 3,  4,  5,  -1,
                                                         -1, -1, -1, -1, -1, -1, 6,  7,  8,  -1,
                                                         9,  10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr std::array<signed char, 30> MAKE_UP_FINAL = {1,  2,  3,  4,  5,  6,  7,  -1, 8,  9,
                                                       10, 11, 12, 13, 14, 15, 16, 17, -1, 18,
                                                       19, 20, 21, 22, -1, 23, 24, 25, 26, 27};

// The syllable of a make-up sequence starting at bytes[at], or 0 when it is not a valid one.
char32_t hangul_make_up(std::string_view bytes, std::size_t at) {
  if (at + 8 > bytes.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  if (byte(2) != 0xA4 || byte(4) != 0xA4 || byte(6) != 0xA4) return 0;
  const auto jamo = [](const std::array<signed char, 30>& table, unsigned char b) {
    return b >= 0xA1 && b <= 0xBE ? table[b - 0xA1] : -1;
  };
  const int initial = jamo(MAKE_UP_INITIAL, byte(3));
  const int vowel = byte(5) >= 0xBF && byte(5) <= 0xD3 ? byte(5) - 0xBF : -1;
  const int final = byte(7) == 0xD4 ? 0 : jamo(MAKE_UP_FINAL, byte(7));
  if (initial < 0 || vowel < 0 || final < 0) return 0;
  return static_cast<char32_t>(0xAC00 + (initial * 21 + vowel) * 28 + final);
}

std::optional<std::u32string> decode_double_byte(std::string_view bytes,
                                                 const DoubleByteCodePage& page) {
  std::u32string out;
  std::size_t run_start = 0;
  std::size_t at = 0;
  // Characters iconv must read are gathered into runs; ASCII and Apple's extra bytes are
  // decoded here, which ends the current run.
  const auto take_here = [&](char32_t c, std::size_t length = 1) {
    if (!convert_run(page, bytes.substr(run_start, at - run_start), out)) {
      return false;
    }
    out += c;
    at += length;
    run_start = at;
    return true;
  };
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      if (!take_here(byte)) return std::nullopt;
      continue;
    }
    const ExtraByte* extra = nullptr;
    for (const ExtraByte& e : page.extras) {
      if (e.byte == byte) extra = &e;
    }
    if (extra) {
      if (!take_here(extra->code_point)) return std::nullopt;
    } else if (page.single_min && byte >= page.single_min && byte <= page.single_max) {
      ++at;
    } else if (page.hangul_make_up && byte == 0xA4 && at + 1 < bytes.size() &&
               static_cast<unsigned char>(bytes[at + 1]) == 0xD4) {
      const char32_t syllable = hangul_make_up(bytes, at);
      if (!syllable || !take_here(syllable, 8)) return std::nullopt;
    } else if (byte >= page.lead_min && byte <= page.lead_max && at + 1 < bytes.size()) {
      const auto code =
          static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(bytes[at + 1]));
      const auto found =
          std::lower_bound(page.overrides.begin(), page.overrides.end(), code,
                           [](const CodeOverride& o, std::uint16_t c) { return o.code < c; });
      if (found == page.overrides.end() || found->code != code) {
        at += 2;
      } else if (!found->code_point || !take_here(found->code_point, 2)) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!convert_run(page, bytes.substr(run_start), out)) return std::nullopt;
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
