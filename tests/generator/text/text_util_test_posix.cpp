#include <gtest/gtest.h>

#include <filesystem>

#include "generate_font_previews.h"

namespace gfp = generate_font_previews;

// File names here are bytes: one that starts a character and ends none has no UTF-8.
TEST(path_text, shows_what_has_no_utf8_as_a_question_mark) {
  EXPECT_EQ(gfp::path_text(std::filesystem::path("dir/\xc3(.ttf")), "dir/?(.ttf");
}
