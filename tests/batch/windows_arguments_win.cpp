// The batch tool's arguments and console as Windows gives them: UTF-16 arguments that need not
// be valid Unicode, folders past 260 characters, a console shared with the programs after it.
#include <windows.h>
// After windows.h, which it needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "generate_font_previews.h"
#include "platform/windows_path.h"
#include "test_platform_win.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_support::DEJAVU_SANS;
using test_support::TempFolder;
using test_tool::run_tool;
using test_tool::ToolRun;
using ::testing::HasSubstr;

const fs::path TOOL = fs::path(VELMORA_BIN_DIR) / "generate_font_previews.exe";

// A name with an unpaired surrogate, which Windows file names may hold and Unicode may not.
const std::wstring LONE = std::wstring(L"字") + wchar_t(0xD800) + L"x";

TEST(windows_arguments, a_lone_surrogate_in_an_argument_is_kept_and_printed_as_a_question_mark) {
  TempFolder t("surrogate_argument");
  const fs::path in = t / (L"in " + LONE), out = t / (L"out " + LONE);
  const std::string in_text = path_text(t.path()) + "\\in 字?x";
  // The argument reaches the program whole: the folder it names is looked for, and printed.
  const ToolRun missing = run_tool({path_to_utf8(in), "-o", path_to_utf8(out)});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "找不到输入目录: " + in_text + "\n");
  const ToolRun usage = run_tool({"in", path_to_utf8(fs::path(LONE))}, t.path());
  EXPECT_EQ(usage.status, 2);
  EXPECT_THAT(usage.err, HasSubstr("error: unrecognized arguments: 字?x\n"));
}

TEST(windows_arguments, a_lone_surrogate_in_an_argument_names_its_folder) {
  TempFolder t("surrogate_folder");
  const fs::path in = t / (L"in " + LONE), out = t / (L"out " + LONE);
  const std::string in_text = path_text(t.path()) + "\\in 字?x";
  // Windows takes such names; Wine refuses them, so there this test is skipped.
  if (!CreateDirectoryW(in.c_str(), nullptr)) GTEST_SKIP() << "this file system refuses the name";
  ASSERT_TRUE(CopyFileW(DEJAVU_SANS.c_str(), (in / L"a.ttf").c_str(), TRUE));
  const ToolRun r = run_tool({path_to_utf8(in), "-o", path_to_utf8(out)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("输入: " + in_text + "\n"));
  EXPECT_THAT(r.out, HasSubstr("字体数量: 1\n[1/1] 完成 a.ttf -> a.JPG\n"));
  EXPECT_TRUE(fs::is_regular_file(out / L"a.JPG"));
  // The filter keeps the surrogate too: it matches itself, never a typed "?".
  struct Case {
    std::string key;
    const char* count;
  };
  for (const Case& c :
       {Case{path_to_utf8(fs::path(LONE)), "字体数量: 1\n"}, Case{"字?x", "字体数量: 0\n"}}) {
    SCOPED_TRACE(c.count);
    EXPECT_THAT(run_tool({path_to_utf8(in), "-o", path_to_utf8(out), "--one", c.key}).out,
                HasSubstr(c.count));
  }
}

TEST(windows_arguments, an_input_folder_past_260_characters_is_searched_and_drawn) {
  TempFolder t("deep_input");
  fs::path in = t.path();
  std::vector<fs::path> fonts;
  // Nested folders from about 100 to well past 438 characters, a font in each.
  while (in.native().size() < 450) {
    in /= L"楷体 " + std::wstring(80, wchar_t(L'a' + fonts.size()));
    ASSERT_TRUE(CreateDirectoryW(long_path(in).c_str(), nullptr));
    fonts.push_back(in / L"k.ttf");
    ASSERT_TRUE(CopyFileW(DEJAVU_SANS.c_str(), long_path(fonts.back()).c_str(), TRUE));
  }
  ASSERT_GT(fonts.front().native().size(), 60u);
  ASSERT_GT(fonts.back().native().size(), 438u);
  const ToolRun whole = run_tool({path_to_utf8(t.path()), "-o", path_to_utf8(t / "out")});
  EXPECT_THAT(whole.out, HasSubstr("字体数量: " + std::to_string(fonts.size()) + "\n"));
  // An input folder past 260 characters, with fonts listed, read and drawn below it.
  const auto deep = std::find_if(fonts.begin(), fonts.end(), [](const fs::path& font) {
    return font.parent_path().native().size() > 260;
  });
  ASSERT_NE(deep, fonts.end() - 1);
  const std::string left = std::to_string(fonts.end() - deep);
  const ToolRun r = run_tool({path_to_utf8(deep->parent_path()), "-o", path_to_utf8(t / "o")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("字体数量: " + left + "\n"));
  EXPECT_THAT(r.out, HasSubstr("成功 " + left + "，跳过 0，失败 0"));
  test_tool::remove_long_tree(t.path());
}

TEST(windows_console, a_run_leaves_the_consoles_code_pages_as_they_were) {
  // A console of this process's own, which the tool inherits as a program started in a console
  // window does.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  for (int tries = 0; tries < 100 && GetConsoleOutputCP() == 0; ++tries) Sleep(100);
  ASSERT_TRUE(SetConsoleOutputCP(437));
  ASSERT_TRUE(SetConsoleCP(437));

  TempFolder t("console_code_page");
  fs::create_directories(t / "in");
  std::wstring command = L"\"" + TOOL.native() + L"\" in -o out";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(TOOL.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             t.path().c_str(), &start, &process));
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(GetConsoleOutputCP(), 437u);
  EXPECT_EQ(GetConsoleCP(), 437u);
  FreeConsole();
}

}  // namespace
}  // namespace generate_font_previews
