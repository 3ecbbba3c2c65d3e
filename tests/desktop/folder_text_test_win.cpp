/*
 * Checks expand_folder_text on Windows paths with HOME ending in a backslash, comparing the UTF-8
 * bytes of each result.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop_fixture.h"
#include "folder_text.h"

namespace {

TEST(expand_folder_text, expands_a_leading_tilde_and_unifies_separators_only) {
  struct Case {
    const char* text;
    const char* want;
  };
  const ScopedEnv home(HOME_VARIABLE, "C:\\Users\\tester\\");
  // Either separator is accepted and each becomes a backslash. A bare drive and a UNC prefix with
  // its two leading backslashes are kept, while trailing separators drop.
  const Case cases[] = {
      {"~", "C:\\Users\\tester"},
      {"~/fonts/", "C:\\Users\\tester\\fonts"},
      {"~\\fonts", "C:\\Users\\tester\\fonts"},
      // Other users' profiles sit beside this one.
      {"~other\\x", "C:\\Users\\other\\x"},
      {"a~/b", "a~\\b"},
      {"a//b/./c/", "a\\b\\c"},
      {"C:/fonts/", "C:\\fonts"},
      {"C:", "C:"},
      {"\\\\server\\share\\楷体\\", "\\\\server\\share\\楷体"},
      {".", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u8string got = font_preview_gui::expand_folder_text(c.text).u8string();
    EXPECT_EQ(std::string(got.begin(), got.end()), c.want);
  }
}

}  // namespace
