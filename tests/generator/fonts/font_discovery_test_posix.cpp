// The walk and the names where file names are bytes, folders have permission bits, and a folder
// can be mounted inside itself.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

TEST(iter_font_files, sorts_a_byte_that_is_no_utf8_by_its_stand_in_code_point) {
  const test_support::TempFolder t("discovery");
  // A byte that is not UTF-8 counts as U+DC80 plus its value: after "中", before the private-use
  // U+E000.
  for (const char8_t* rel :
       {u8"中/a.ttf", u8"é.ttf", u8"Zb.ttf", u8"za.ttf", u8"z/a.ttf", u8"\ue000.ttf"}) {
    t.file(rel, "x");
  }
  t.file("\xff.ttf", "x");
  EXPECT_EQ(gfp::iter_font_files(t.path()),
            (std::vector<fs::path>{t / "z/a.ttf", t / "za.ttf", t / "Zb.ttf", t / u8"é.ttf",
                                   t / u8"中/a.ttf", t / "\xff.ttf", t / u8"\ue000.ttf"}));
}

TEST(iter_font_files, passes_over_a_folder_it_cannot_list) {
  const test_support::TempFolder t("discovery");
  t.file("locked/hidden.ttf", "x");
  t.file("open/seen.ttf", "x");
  fs::permissions(t / "locked", fs::perms::none);
  auto walk_is_right = [&] {
    return gfp::iter_font_files(t.path()) == std::vector<fs::path>{t / "open/seen.ttf"} &&
           gfp::iter_font_files(t / "locked").empty();
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(walk_is_right());
    return;
  }
  // The superuser lists any folder, so the walk runs in a child that gave up its rights.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(!dropped ? 2 : walk_is_right() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot give up the superuser's rights";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(iter_font_files, walks_a_folder_mounted_inside_itself_once) {
  const test_support::TempFolder t("discovery");
  t.file("a/x.ttf", "x");
  fs::create_directories(t / "a/b/back");
  // The mount lives in a private namespace of a child, so nothing outlives the test.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(t.path().c_str(), (t / "a/b/back").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(2);
    }
    const bool right = fs::exists(t / "a/b/back/a/b/back") &&
                       gfp::iter_font_files(t.path()) == std::vector<fs::path>{t / "a/x.ttf"};
    ::_exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no right to mount a folder here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(font_path_below, shows_a_byte_that_is_no_utf8_as_a_question_mark) {
  EXPECT_EQ(gfp::font_path_below("in/d/\xff.ttf", "in"), "d/?.ttf");
}

// Only file names here hold bytes that are not UTF-8; they match only themselves.
TEST(name_filter, bytes_that_are_no_utf8_match_only_themselves) {
  struct Case {
    const char* key;
    bool keep;
  };
  const Case cases[] = {{"a\xff", true}, {"?", false}, {"\ufffd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(gfp::name_filter_keeps(fs::path(u8"/f/x/A\xff.ttf"), gfp::lower_key_text(c.key)),
              c.keep);
  }
}
