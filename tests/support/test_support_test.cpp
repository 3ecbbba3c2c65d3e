// The helpers every test leans on: a check that could not fail, or a folder or variable left
// behind, would weaken every test that uses them without a sign.
#include "test_support.h"

#include <gtest/gtest-spi.h>

#include <optional>
#include <stdexcept>

#include "generate_font_previews.h"

namespace {

namespace fs = std::filesystem;
using generate_font_previews::environment_path;
using generate_font_previews::PreviewError;
using ::testing::HasSubstr;

void fail_with(const char* text) { throw PreviewError(text); }

TEST(expect_throw_msg, passes_only_for_the_named_exception_with_matching_text) {
  EXPECT_THROW_MSG(fail_with("bad font"), PreviewError, "bad font");
  EXPECT_THROW_MSG(fail_with("bad font"), PreviewError, HasSubstr("font"));
  // A whole text must match whole.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(fail_with("bad font"), PreviewError, "bad"), "bad font");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(fail_with("bad font"), PreviewError, HasSubstr("page")),
                          "bad font");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG((void)0, PreviewError, "bad font"),
                          "did not throw PreviewError");
  // Another exception is not taken for the named one.
  EXPECT_THROW(EXPECT_THROW_MSG(throw std::logic_error("bad font"), PreviewError, "bad font"),
               std::logic_error);
}

TEST(thrown_text, gives_the_text_or_fails_when_nothing_is_thrown) {
  EXPECT_EQ(test_support::thrown_text<PreviewError>([] { fail_with("bad font"); }), "bad font");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(test_support::thrown_text<PreviewError>([] {}), ""),
                          "nothing was thrown");
}

TEST(temp_folder, is_fresh_and_goes_with_everything_in_it) {
  fs::path kept;
  {
    const test_support::TempFolder one("support"), two("support");
    EXPECT_NE(one.path(), two.path());
    EXPECT_TRUE(one.path().is_absolute());
    EXPECT_TRUE(fs::is_empty(one.path()));
    const fs::path file = one.file(u8"子/目录/a.bin", std::string("\0\r\n", 3));
    EXPECT_EQ(file, one / u8"子/目录/a.bin");
    EXPECT_EQ(test_support::read_bytes(file), std::string("\0\r\n", 3));
    EXPECT_TRUE(fs::is_directory(one.file("b/c.txt").parent_path()));
    // A folder a test locked does not keep it.
    fs::permissions(one / u8"子", fs::perms::none);
    kept = one.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(scoped_env, sets_or_removes_a_variable_and_restores_what_was_there) {
  const char* const name = "VELMORA_SUPPORT_TEST";
  const fs::path wide = u8"数据 Ωμέγα ✓";
  ASSERT_EQ(environment_path(name), std::nullopt);
  {
    const test_support::ScopedEnv set(name, wide);
    EXPECT_EQ(environment_path(name), wide);
    {
      const test_support::ScopedEnv removed(name, std::nullopt);
      EXPECT_EQ(environment_path(name), std::nullopt);
      const test_support::ScopedEnv again(name, "inner");
      EXPECT_EQ(environment_path(name), fs::path("inner"));
    }
    EXPECT_EQ(environment_path(name), wide);
  }
  EXPECT_EQ(environment_path(name), std::nullopt);
}

}  // namespace
