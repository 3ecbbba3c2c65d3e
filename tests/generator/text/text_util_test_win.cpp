#include <gtest/gtest.h>

#include <filesystem>

#include "generate_font_previews.h"

namespace gfp = generate_font_previews;

// Windows names are UTF-16, where only a lone surrogate has no UTF-8.
TEST(path_text, shows_what_has_no_utf8_as_a_question_mark) {
  EXPECT_EQ(gfp::path_text(std::filesystem::path(L"dir/\xD800(.ttf")), "dir/?(.ttf");
}
