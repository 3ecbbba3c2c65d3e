#include <gtest/gtest.h>

#include "catalog/catalog.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

// File names here are bytes: one that is no UTF-8 reaches the browser as that same byte.
TEST(relative_url, keeps_an_undecodable_byte_as_that_byte) {
  EXPECT_EQ(gfp::relative_url(fs::path("\xff.JPG")), "%FF.JPG");
}
