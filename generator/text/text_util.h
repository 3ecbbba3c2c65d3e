// UTF-8 code points and the trim rule's white space. The text helpers the front ends use too
// (trim, to_lower, the UTF-8 conversions, path_text) are in generate_font_previews.h.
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

// Appends the UTF-8 form of a code point that is no surrogate and at most U+10FFFF.
void append_utf8(std::string& out, char32_t c);

// Code points to generalised UTF-8 ("WTF-8"), which carries Windows names whole: as
// u32_to_utf8, but a surrogate is written in UTF-8's three-byte form instead of "?".
std::string u32_to_wtf8(std::u32string_view text);

// The surrogate written in UTF-8's three-byte form at the start of text (which UTF-8 itself
// rejects), or nothing.
std::optional<char32_t> leading_surrogate(std::string_view text) noexcept;

}  // namespace generate_font_previews
