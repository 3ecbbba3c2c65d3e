/*
 * Checks expand_folder_text on POSIX paths with HOME ending in a separator, comparing the UTF-8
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
  const ScopedEnv home(HOME_VARIABLE, "/home/tester/");
  // Only a leading tilde expands, and an unknown user name stays literal. Separators collapse, '.'
  // parts and trailing separators drop, and '..' stays unresolved.
  const Case cases[] = {
      {"~", "/home/tester"},
      {"~/fonts/", "/home/tester/fonts"},
      {"~root/x", "/root/x"},
      {"~no_such_user_velmora/x", "~no_such_user_velmora/x"},
      {"a~/b", "a~/b"},
      {"a//b/./c/", "a/b/c"},
      {"./a/../b", "a/../b"},
      {".", "."},
      {"/", "/"},
      {"楷体/", "楷体"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u8string got = font_preview_gui::expand_folder_text(c.text).u8string();
    EXPECT_EQ(std::string(got.begin(), got.end()), c.want);
  }
}

}  // namespace
