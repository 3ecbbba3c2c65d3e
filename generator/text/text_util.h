// UTF-8 code points and the trim rule's white space. trim, to_lower, sanitize_utf8 and path_text
// are in generate_font_previews.h, for the front ends too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generate_font_previews.h"

namespace generate_font_previews {

// Whether c is one of the white-space characters that trimming removes at either end.
// U+0000, U+200B and U+FEFF are deliberately not among them.
bool is_trim_space(char32_t c) noexcept;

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

}  // namespace generate_font_previews
