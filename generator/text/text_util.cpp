/*
 * UTF-8 decoding and encoding built on one validating step, next_utf8. utf8_to_u32, sanitize_utf8
 * and trim walk their input through it, while u32_to_utf8 and u32_to_wtf8 write back through
 * append_utf8 after screening out values it cannot encode. Ill-formed bytes become U+FFFD when
 * decoding and "?" when sanitizing or encoding, so each function returns text rather than failing.
 * leading_surrogate reads back the three-byte surrogate form that u32_to_wtf8 writes and next_utf8
 * refuses.
 */
#include "text/text_util.h"

namespace generate_font_previews {

bool is_trim_space(char32_t c) noexcept {
  // Each range is inclusive: 0x1C..0x20 covers the four information separators and SPACE,
  // 0x2000..0x200A the typographic spaces.
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

}  // namespace

// Surrogates get the three-byte form here, which u32_to_wtf8 relies on. Example: U+00E9 takes the
// two-byte branch, giving 0xC0|0x03 = 0xC3 and 0x80|0x29 = 0xA9.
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

Utf8Step next_utf8(std::string_view text) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // text must not be empty, since the first byte is read unchecked; every caller loops only while
  // pos < size.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t c;
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
    // E0 80 80 would spell U+0000 in three bytes, so after E0 the second byte must be at least
    // 0xA0; after ED it must be at most 0x9F, which shuts out U+D800..U+DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
    // After F0 the floor 0x90 excludes overlong forms below U+10000; after F4 the ceiling 0x8F
    // caps the result at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // C0, C1, F5..FF and lone continuation bytes can begin nothing valid, so exactly one byte is
    // consumed.
    return {std::nullopt, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Returning i reports the bytes already accepted as the maximal subpart: for E2 82 41 the
    // length is 2, so the caller resumes at 0x41.
    if (i >= text.size() || byte(i) < low || byte(i) > high) return {std::nullopt, i};
    c = (c << 6) | (byte(i) & 0x3F);
    // Only the second byte has a narrowed range; later continuation bytes accept the full
    // 0x80..0xBF.
    low = 0x80, high = 0xBF;
  }
  return {c, length};
}

std::u32string utf8_to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    out += step.code_point.value_or(REPLACEMENT);
    // Advancing one byte instead of the subpart length yields one U+FFFD per invalid byte: E2 82
    // 41 becomes two replacements, then "A".
    pos += step.code_point ? step.length : 1;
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

std::string u32_to_wtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates are not screened here, so an unpaired one is written as ED A0..BF xx and
    // leading_surrogate can read it back.
    if (c > 0x10FFFF) {
      out += '?';
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::optional<char32_t> leading_surrogate(std::string_view text) noexcept {
  if (text.size() < 3) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[0]), b1 = static_cast<unsigned char>(text[1]),
             b2 = static_cast<unsigned char>(text[2]);
  // Example: ED A0 80 gives 0xD000 | (0x20 << 6) | 0 = U+D800.
  if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return std::nullopt;
  return 0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Step step = next_utf8(bytes.substr(pos));
    if (step.code_point) {
      out.append(bytes.substr(pos, step.length));
      pos += step.length;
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
  // When nothing is cut the input comes back byte for byte, invalid bytes included; trimmed output
  // is re-encoded, so invalid bytes then return as U+FFFD.
  if (begin == 0 && end == text.size()) return std::string(utf8);
  return u32_to_utf8(std::u32string_view(text).substr(begin, end - begin));
}

}  // namespace generate_font_previews
