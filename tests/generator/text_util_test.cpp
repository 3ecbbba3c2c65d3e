/*
 * Checks trim against its exact white-space set, to_lower on a few names and letters, and
 * sanitize_utf8's one '?' per invalid byte. It also checks path_text's '?' for a file name that is
 * not UTF-8.
 */
#include "text_util.h"

#include <gtest/gtest.h>

#include <set>

namespace gfp = generate_font_previews;

TEST(trim, removes_exactly_the_white_space_set_at_both_ends) {
  const std::set<char32_t> trimmed = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,
      0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
      0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // Every code point below 0x3100 except the surrogates, which have no UTF-8, is put on both ends
  // of "x". A member of the set must leave just "x", any other the text unchanged.
  for (char32_t c = 0; c < 0x3100; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    SCOPED_TRACE(static_cast<unsigned>(c));
    const std::u32string one(1, c);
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
  EXPECT_EQ(gfp::trim("\u200Bx\uFEFF"), "\u200Bx\uFEFF");
}

TEST(to_lower, uses_full_lower_case_mapping_not_folding) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {{"KaiTi", "kaiti"},
                        {"STRASSE ß", "strasse ß"},
                        {"İ", "i\u0307"},
                        {"ΣΑΣ", "σας"},
                        {"楷体", "楷体"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(gfp::to_lower(c.in), c.want);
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
  EXPECT_EQ(gfp::path_text(std::filesystem::path("dir/\xc3(.ttf")), "dir/?(.ttf");
}
