/*
 * UTF-8 helpers built on decode_one, which checks a whole sequence and reports 0 on any fault, so
 * decoding and sanitizing step one byte past every invalid one. Encoding goes through append_utf8
 * after u32_to_utf8 screens out surrogates and values beyond U+10FFFF. trim decodes, drops trim
 * spaces at both ends and re-encodes only when something was dropped. to_lower hands the text to
 * ICU's root-locale lower-casing, and path_text makes a platform path printable as UTF-8.
 */
#include "text_util.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace generate_font_previews {

bool is_trim_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at text[pos]; returns its length in bytes, 0 when invalid.
std::size_t decode_one(std::string_view text, std::size_t pos, char32_t& out) noexcept {
  // pos must be below text.size(); the callers' loops guarantee it.
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected whole, and the caller then skips only
  // its lead byte.
  if (pos + len > text.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms are caught after assembly by the per-length minimum: E0 80 80 yields 0, below
  // 0x800. The same test rejects F4 90 and above, which exceed U+10FFFF, and encoded surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u32string utf8_to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    const std::size_t len = decode_one(utf8, pos, c);
    // Example: E2 82 41 yields two U+FFFD and then "A", because 82 on its own is also invalid.
    out += len ? c : REPLACEMENT;
    pos += len ? len : 1;
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += '?';
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t c;
    const std::size_t len = decode_one(bytes, pos, c);
    if (len) {
      out.append(bytes.substr(pos, len));
      pos += len;
    } else {
      out += '?';
      ++pos;
    }
  }
  return out;
}

std::string trim(std::string_view utf8) {
  std::u32string text = utf8_to_u32(utf8);
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_trim_space(text[begin])) ++begin;
  while (end > begin && is_trim_space(text[end - 1])) --end;
  // Untrimmed input is returned byte for byte, invalid bytes included; trimmed output is
  // re-encoded, so any invalid bytes come back as U+FFFD.
  if (begin == 0 && end == text.size()) return std::string(utf8);
  return u32_to_utf8(std::u32string_view(text).substr(begin, end - begin));
}

std::string to_lower(std::string_view utf8) {
  // ICU's fromUTF8 turns ill-formed input into U+FFFD, so the lower-casing always sees well-formed
  // text.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // The root locale keeps language-specific rules, such as Turkish dotless i, out of the mapping;
  // the result can be longer than the input.
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string path_text(const std::filesystem::path& p) {
#ifdef _WIN32
  // Windows paths are UTF-16; an unpaired surrogate cannot be carried by UTF-8.
  std::string out;
  // On Windows native() is UTF-16; each unit, or each high-low pair combined, is encoded as one
  // code point at a time.
  const std::wstring& wide = p.native();
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    // An unpaired surrogate reaches u32_to_utf8 on its own and becomes "?".
    out += u32_to_utf8(std::u32string_view(&c, 1));
  }
  return out;
#else
  // Elsewhere native() holds raw bytes; valid sequences are copied and each invalid byte becomes
  // "?".
  return sanitize_utf8(p.native());
#endif
}

}  // namespace generate_font_previews
