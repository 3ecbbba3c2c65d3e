// The built program where file names are bytes, other users have homes of their own, and a run is
// interrupted by a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "test_platform_posix.h"
#include "test_support.h"

namespace fs = std::filesystem;

using test_support::read_bytes;
using test_tool::run_tool;
using test_tool::ToolRun;

TEST(generate_font_previews, prints_undecodable_file_name_bytes_as_question_marks) {
  const test_support::TempFolder t("batch");
  t.file("in/bad\xff\xfe.ttf", "not a font");
  const ToolRun r = run_tool({"in", "-o", "out"}, t.path());
  EXPECT_NE(r.out.find("[1/1] 失败 bad??.ttf: "), std::string::npos) << r.out;
}

// Windows names another user's folder beside one's own, whether it exists or not; here a user
// nobody knows has none.
TEST(generate_font_previews, home_of_an_unknown_user_is_an_error) {
  const test_support::TempFolder t("batch");
  const ToolRun no_user = run_tool({"~velmora-no-such-user/x"}, t.path());
  EXPECT_EQ(no_user.status, 1);
  EXPECT_EQ(no_user.out, "");
  EXPECT_NE(no_user.err.find("~velmora-no-such-user/x"), std::string::npos);
}

TEST(generate_font_previews, interrupted_run_keeps_the_previous_catalog) {
  const test_support::TempFolder t("batch");
  for (int i = 0; i < 60; ++i) {
    fs::copy_file(test_support::DEJAVU_SANS, t.file("in/f" + std::to_string(i) + ".ttf"));
  }
  t.file("out/index.html", "previous page");
  t.file("out/index.json", "previous data");
  const fs::path out_file = t / "stdout", err_file = t / "stderr";
  const pid_t child = test_tool::start_tool({"in", "-o", "out", "--catalog", "-j", "1"}, t.path(),
                                            {}, out_file, err_file);
  // Interrupt as soon as the first page is reported, long before the last.
  while (read_bytes(out_file).find("[1/60]") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(child, SIGINT);
  EXPECT_EQ(test_tool::wait_status(child), 128 + SIGINT);
  EXPECT_EQ(read_bytes(out_file).find("索引"), std::string::npos);
  EXPECT_EQ(read_bytes(t / "out/index.html"), "previous page");
  EXPECT_EQ(read_bytes(t / "out/index.json"), "previous data");
}
