// to_lower: Unicode's full lower-case mapping from generated tables, so that every platform
// lower-cases alike without a Unicode library.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// Code points first, first + stride, ... (count of them) whose lower case is code point + delta.
struct LowerRun {
  char32_t first;
  std::uint16_t count;
  std::uint8_t stride;
  std::int32_t delta;
};

// A code point whose lower case is more than one code point.
struct LowerExpansion {
  char32_t code_point;
  std::u32string_view lower;
};

// What the final-sigma rule sees in a character: one it passes over, or a cased one.
enum class CaseContext : std::uint8_t { none, ignorable, cased };

struct CaseContextRange {
  char32_t first, last;
  CaseContext kind;
};

#include "text/lower_case.inc"

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t SMALL_SIGMA = 0x03C3;
constexpr char32_t SMALL_FINAL_SIGMA = 0x03C2;
constexpr char32_t REPLACEMENT = 0xFFFD;

char32_t lower_one(char32_t c) {
  const auto after =
      std::upper_bound(std::begin(LOWER_RUNS), std::end(LOWER_RUNS), c,
                       [](char32_t x, const LowerRun& run) { return x < run.first; });
  if (after == std::begin(LOWER_RUNS)) return c;
  const LowerRun& run = *(after - 1);
  const char32_t offset = c - run.first;
  if (offset % run.stride || offset / run.stride >= run.count) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

CaseContext case_context(char32_t c) {
  const auto after =
      std::upper_bound(std::begin(CASE_CONTEXT), std::end(CASE_CONTEXT), c,
                       [](char32_t x, const CaseContextRange& r) { return x < r.first; });
  if (after == std::begin(CASE_CONTEXT) || c > (after - 1)->last) return CaseContext::none;
  return (after - 1)->kind;
}

// Whether the first character that is not case-ignorable, walking from text[at] by step, is
// a cased one. A character that is both counts as case-ignorable.
bool cased_letter_next(std::u32string_view text, std::size_t at, std::ptrdiff_t step) {
  for (auto i = static_cast<std::ptrdiff_t>(at) + step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(text.size()); i += step) {
    const CaseContext kind = case_context(text[static_cast<std::size_t>(i)]);
    if (kind != CaseContext::ignorable) return kind == CaseContext::cased;
  }
  return false;
}

// A capital sigma ends a word when a cased letter comes before it and none follows, with
// case-ignorable characters (apostrophes, combining marks, ...) passed over both ways.
bool is_final_sigma(std::u32string_view text, std::size_t at) {
  return cased_letter_next(text, at, -1) && !cased_letter_next(text, at, +1);
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::u32string text;
  text.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    text += step.code_point.value_or(REPLACEMENT);
    pos += step.length;
  }
  std::u32string lower;
  lower.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const auto expansion = std::find_if(std::begin(LOWER_EXPANSIONS), std::end(LOWER_EXPANSIONS),
                                        [c](const LowerExpansion& e) { return e.code_point == c; });
    if (c == CAPITAL_SIGMA) {
      lower += is_final_sigma(text, i) ? SMALL_FINAL_SIGMA : SMALL_SIGMA;
    } else if (expansion != std::end(LOWER_EXPANSIONS)) {
      lower += expansion->lower;
    } else {
      lower += lower_one(c);
    }
  }
  return u32_to_utf8(lower);
}

}  // namespace generate_font_previews
