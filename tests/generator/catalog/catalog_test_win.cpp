/*
 * Checks link_from with Windows paths. Letter case is ignored when a relative link is made. A
 * target on another drive or on a network share becomes a file URL, with non-ASCII bytes and
 * spaces percent-encoded.
 */
#include <gtest/gtest.h>

#include "catalog/catalog.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

// Names compared as Windows compares them, and links across drives and to network shares.
TEST(link_from, leads_to_other_drives_and_shares_ignoring_letter_case) {
  struct Case {
    const char* label;
    fs::path from, target;
    std::string want;
  };
  const Case cases[] = {
      {"letter case", "C:\\Fonts\\Out", "c:\\fonts\\a.ttf", "../a.ttf"},
      {"another drive", "C:\\out", fs::path(u8"D:\\字体\\a b.ttf"),
       "file:///D:/%E5%AD%97%E4%BD%93/a%20b.ttf"},
      {"a network share", "C:\\out", "\\\\server\\share\\a.ttf", "file://server/share/a.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::link_from(c.from, c.target), c.want);
  }
}
