// Text helpers shared by both front ends: UTF-8 code points, the one trim rule, Unicode
// lower-casing and the printable text of a path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace generate_font_previews {

// Whether c is one of the white-space characters that trimming removes at either end.
// U+0000, U+200B and U+FEFF are deliberately not among them.
bool is_trim_space(char32_t c) noexcept;

// The UTF-8 text without trim spaces at either end.
std::string trim(std::string_view utf8);

// One step through UTF-8: the code point that `text` starts with and its length in bytes; for
// an ill-formed start, no code point and the length of its maximal subpart (the bytes that
// could still have begun a valid sequence, at least one).
struct Utf8Step {
  std::optional<char32_t> code_point;
  std::size_t length;
};
Utf8Step next_utf8(std::string_view text) noexcept;

// UTF-8 to code points; each byte of an invalid sequence becomes U+FFFD.
std::u32string utf8_to_u32(std::string_view utf8);

// Code points to UTF-8; surrogates and values beyond U+10FFFF become "?".
std::string u32_to_utf8(std::u32string_view text);

// UTF-8 with every byte that is not part of a valid sequence replaced by "?".
std::string sanitize_utf8(std::string_view bytes);

// The full Unicode lower-case mapping (not case folding: "ß" stays "ß", "İ" becomes "i̇"),
// with a capital sigma that ends a word becoming "ς". Each maximal subpart of ill-formed UTF-8
// becomes one U+FFFD.
std::string to_lower(std::string_view utf8);

// A path as UTF-8 text for messages, sorting and filtering; undecodable bytes become "?".
std::string path_text(const std::filesystem::path& p);

}  // namespace generate_font_previews
