#include "text/text_util.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace gfp = generate_font_previews;
using namespace std::string_literals;

TEST(trim, removes_exactly_the_white_space_set_at_both_ends) {
  const std::set<char32_t> trimmed = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,
      0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
      0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c = 0; c < 0x3100; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    SCOPED_TRACE(static_cast<unsigned>(c));
    const std::u32string one(1, c);
    // Each code point below 0x3100, surrogates aside, goes on both ends of "x". A member of the
    // set must leave just "x", any other the text unchanged, and is_trim_space must agree with the
    // set.
    const std::string wrapped = gfp::u32_to_utf8(one + U"x" + one);
    const bool expect_trim = trimmed.count(c) > 0;
    EXPECT_EQ(gfp::is_trim_space(c), expect_trim);
    EXPECT_EQ(gfp::trim(wrapped), expect_trim ? "x" : wrapped);
  }
}

TEST(trim, keeps_inner_spaces_and_handles_blank_text) {
  EXPECT_EQ(gfp::trim("\u3000 思源 黑体 \u3000"), "思源 黑体");
  EXPECT_EQ(gfp::trim(" \t\u3000 "), "");
  EXPECT_EQ(gfp::trim(""), "");
  // Characters outside the trim set are kept even at the ends.
  EXPECT_EQ(gfp::trim("\u200Bx\uFEFF"), "\u200Bx\uFEFF");
}

TEST(to_lower, uses_full_lower_case_mapping_not_folding) {
  struct Case {
    const char* in;
    const char* want;
  };
  // ß stays as it is where case folding would give ss, and İ grows to two code points: i followed
  // by a combining dot.
  const Case cases[] = {{"KaiTi", "kaiti"},
                        {"STRASSE ß", "strasse ß"},
                        {"İ", "i\u0307"},
                        {"ÀÉÎ ĀĂĄ Ÿ", "àéî āăą ÿ"},
                        {"ᾈ", "ᾀ"},  // a title-case letter with its own single lower case
                        {"\U00010400\U0001E900", "\U00010428\U0001E922"},
                        {"楷体", "楷体"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(gfp::to_lower(c.in), c.want);
  }
}

TEST(to_lower, capital_sigma_is_final_after_a_cased_letter_and_before_none) {
  struct Case {
    const char* label;
    const char* in;
    const char* want;
  };
  // Σ lowers to ς only when a cased letter comes before it and none after it, with apostrophes,
  // the soft hyphen and U+0345 passed over; in "ΑΣ'Α" a cased Α follows past the apostrophe, so it
  // becomes σ.
  const Case cases[] = {
      {"word ends", "ΣΑΣ", "σας"},
      {"each word of several", "ΑΣ ΒΣ", "ας βς"},
      {"alone", "Σ", "σ"},
      {"inside a word", "ΑΣΑ", "ασα"},
      {"after an uncased character", "1Σ", "1σ"},
      {"before an uncased character", "ΑΣ1", "ας1"},
      {"before punctuation", "ΑΣ.", "ας."},
      {"apostrophe passed over after", "ΑΣ'", "ας'"},
      {"apostrophe passed over before a letter", "ΑΣ'Α", "ασ'α"},
      {"apostrophe passed over before", "Α'Σ", "α'ς"},
      {"soft hyphen passed over", "A\u00ADΣ", "a\u00ADς"},
      {"cased mark counts as passed over after", "ΑΣ\u0345", "ας\u0345"},
      {"cased mark counts as passed over before", "\u0345Σ", "\u0345σ"},
      {"broken UTF-8 after", "ΑΣ\xE4\xB8", "ας\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::to_lower(c.in), c.want);
  }
}

TEST(to_lower, replaces_each_maximal_invalid_subpart_once) {
  struct Case {
    const char* label;
    // A std::string, with the s suffix on the last case, so the zero byte is part of the text
    // instead of ending it.
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"cut-short character", "A\xE4\xB8Z", "a\uFFFDz"},
      {"overlong form", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut-short four bytes", "\xF0\x9F\x98", "\uFFFD"},
      {"zero byte kept", "A\0B"s, "a\0b"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::to_lower(c.in), c.want);
  }
}

TEST(to_lower, changes_the_unicode_number_of_code_points_and_expands_only_dotted_capital_i) {
  int changed = 0;
  // Walks every Unicode scalar value: each one that to_lower changes must become a single code
  // point, except U+0130, and lowering the result again must change nothing.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string one = gfp::u32_to_utf8(std::u32string(1, c));
    const std::u32string lower = gfp::utf8_to_u32(gfp::to_lower(one));
    if (lower == std::u32string(1, c)) continue;
    ++changed;
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(lower.size() == 1, c != 0x130);
    EXPECT_EQ(gfp::to_lower(gfp::u32_to_utf8(lower)), gfp::u32_to_utf8(lower));  // lower stays
  }
  EXPECT_EQ(changed, 1433);  // Unicode 15.0
}

TEST(next_utf8, steps_over_characters_and_maximal_invalid_subparts) {
  struct Case {
    std::string in;
    std::optional<char32_t> code_point;
    std::size_t length;
  };
  // Invalid input gives no code point and the number of bytes consumed. That is 1 when the next
  // byte cannot continue a valid character, and more when a valid beginning is cut short, as
  // "\xE4\xB8Z" stops at 2, before Z.
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'é', 2},
      {"\xE4\xB8\xAD", U'中', 3},
      {"\xF0\x9F\x98\x80", U'😀', 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\x80", std::nullopt, 1},
      {"\xC1\xBF", std::nullopt, 1},
      {"\xE0\x9F\x80", std::nullopt, 1},
      {"\xE4\xB8", std::nullopt, 2},
      {"\xE4\xB8Z", std::nullopt, 2},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xED\xA0\x80", std::nullopt, 1},
      {"\xF0\x8F\xBF\xBF", std::nullopt, 1},
      {"\xF0\x9F\x98", std::nullopt, 3},
      {"\xF4\x90\x80\x80", std::nullopt, 1},
      {"\xF5\x80", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const gfp::Utf8Step step = gfp::next_utf8(c.in);
    EXPECT_EQ(step.code_point, c.code_point);
    EXPECT_EQ(step.length, c.length);
  }
}

TEST(sanitize_utf8, replaces_each_invalid_byte_with_a_question_mark) {
  // The literal is split so that b is not read together with \xff as one longer hex escape.
  EXPECT_EQ(gfp::sanitize_utf8("a\xff"
                               "b"),
            "a?b");
  EXPECT_EQ(gfp::sanitize_utf8("\xe4\xb8"), "??");
  EXPECT_EQ(gfp::sanitize_utf8("\xed\xa0\x80"), "???");  // an encoded surrogate
  EXPECT_EQ(gfp::sanitize_utf8("中文"), "中文");
}
