/*
 * Checks that font_path_below writes a Windows path below its root with forward slashes.
 */
#include <gtest/gtest.h>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

TEST(font_path_below, turns_backslashes_into_slashes) {
  EXPECT_EQ(gfp::font_path_below(fs::path(u8"C:\\字体\\d\\x.ttf"), fs::path(u8"C:\\字体")),
            "d/x.ttf");
}
