// How the batch tool behaves as a Windows program: wide names, the console, the drive-letter
// defaults, the Windows font folder, long paths and its resources.
#include <windows.h>
// After windows.h, which it needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <winver.h>

#include <fstream>
#include <string>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "page/preview_page.h"
#include "platform/console_win.h"
#include "platform/windows_text.h"
#include "test_platform.h"
#include "test_support.h"
#include "text/text_util.h"

namespace generate_font_previews {
namespace {

using test_support::DEJAVU_SANS;
using test_support::TempFolder;
using test_support::thrown_text;
using test_tool::run_tool;
using test_tool::ToolRun;
using ::testing::HasSubstr;

const fs::path TOOL = fs::path(VELMORA_BIN_DIR) / "generate_font_previews.exe";

std::string utf8(const fs::path& p) { return path_text(p); }

TEST(windows_names, wide_arguments_and_file_names_outside_the_ansi_code_page) {
  // Chinese, Korean (outside the Western ANSI code page) and a character beyond the BMP.
  const std::wstring name = L"\u6977\u4f53 \ud55c\uae00 \U00020000";
  const TempFolder dir("wide_names");
  const fs::path in = dir / (name + L" in");
  fs::create_directories(in);
  fs::copy_file(DEJAVU_SANS, in / (name + L".ttf"));
  const fs::path out = dir / (name + L" out");

  const ToolRun r = run_tool({utf8(in), "-o", utf8(out), "--one", utf8(name)});
  EXPECT_EQ(r.status, 0) << r.err;
  // Redirected output carries UTF-8 bytes, with the names as they are.
  EXPECT_THAT(r.out, HasSubstr("输入: " + utf8(in) + "\n"));
  EXPECT_THAT(r.out, HasSubstr("[1/1] 完成 " + utf8(name) + ".ttf -> " + utf8(name) + ".JPG\n"));
  EXPECT_TRUE(fs::is_regular_file(out / (name + L".JPG")));
  // The font file itself is read through its wide name.
  EXPECT_EQ(read_font_meta(in / (name + L".ttf")).display_name, "DejaVu Sans");
}

TEST(windows_names, a_lone_surrogate_in_a_file_name_prints_as_a_question_mark) {
  const TempFolder dir("lone_surrogate");
  fs::create_directories(dir / "in");
  const std::wstring name = std::wstring(L"bad") + wchar_t(0xD800) + L".ttf";
  { std::ofstream(dir / "in" / name) << "not a font"; }
  if (!fs::exists(dir / "in" / name)) GTEST_SKIP() << "this file system refuses the name";
  const ToolRun r = run_tool({"in", "-o", "out"}, dir.path());
  EXPECT_THAT(r.out, HasSubstr("[1/1] 失败 bad?.ttf: ")) << r.out;
}

TEST(windows_console, text_reaches_the_console_as_characters) {
  // A console of this process's own, so the test sees what a user in a console window sees.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE);
  // Wine's console is served by a process of its own, which a loaded machine may start late.
  for (int tries = 0; tries < 100 && !is_console(console); ++tries) Sleep(100);
  ASSERT_TRUE(is_console(console));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
  const COORD start = info.dwCursorPosition;

  WideConsoleBuf buffer(console);
  std::ostream out(&buffer);
  const std::string text = "成功 1，跳过 0 한글 \U00020000";
  // A character cut between two writes waits for its last byte.
  out << text.substr(0, 2);
  out.flush();
  out << text.substr(2) << std::flush;

  const std::wstring want = wide_from_utf8(text);
  std::wstring shown(want.size(), L'\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(console, shown.data(), static_cast<DWORD>(shown.size()),
                                          start, &read));
  shown.resize(read);
  EXPECT_EQ(utf8_from_wide(shown), text);
  CloseHandle(console);
  FreeConsole();

  EXPECT_FALSE(is_console(GetStdHandle(STD_OUTPUT_HANDLE)));  // ctest reads a pipe
}

TEST(windows_defaults, folders_default_to_the_drive_letter_paths) {
  const ToolRun missing = run_tool({});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "找不到输入目录: F:\\字体库\\八大分类字体\n");

  const TempFolder dir("defaults");
  fs::create_directories(dir / "in");
  const ToolRun empty = run_tool({"in"}, dir.path());
  EXPECT_EQ(empty.status, 0);
  EXPECT_THAT(empty.out, HasSubstr("输出: G:\\批量字体\\预览图\n"));
}

TEST(windows_paths, output_trees_deeper_than_260_characters_are_written) {
  const TempFolder dir("long_paths");
  fs::create_directories(dir / "in");
  fs::copy_file(DEJAVU_SANS, dir / "in" / "A.ttf");
  fs::path out = dir / "out";
  while (out.native().size() < 300) out /= std::wstring(40, L'd');
  const ToolRun r = run_tool({"in", "-o", utf8(out)}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT((out / "A.JPG").native().size(), 260u);
  EXPECT_TRUE(fs::is_regular_file(out / "A.JPG"));
}

// Copies of the project's test font take the candidates' places; broken ones name their error.
class windows_fonts : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (std::string_view candidate : UI_FONT_CANDIDATES) fs::remove(fs::path(candidate), ec);
  }
  const test_tool::NoUiFont no_ui_font;
  const FtLibrary library = new_ft_library();
};

TEST_F(windows_fonts, candidates_are_tried_in_order_and_the_last_error_is_reported) {
  // Without fontconfig nothing stands in for them.
  EXPECT_THROW_MSG(load_ui_font(library.get(), 12), PreviewError, "找不到系统界面字体: None");

  const fs::path broken(UI_FONT_CANDIDATES[1]);
  std::ofstream(broken, std::ios::binary) << "not a font";
  const std::string broken_error =
      thrown_text<PreviewError>([&] { open_face(library.get(), broken, 0); });
  EXPECT_THROW_MSG(load_ui_font(library.get(), 12), PreviewError,
                   "找不到系统界面字体: " + broken_error);

  for (std::size_t i : {4u, 2u}) {
    fs::copy_file(DEJAVU_SANS, fs::path(UI_FONT_CANDIDATES[i]));
    EXPECT_EQ(load_ui_font(library.get(), 12).file_text(), UI_FONT_CANDIDATES[i]);
  }
}

std::wstring version_value(const std::vector<char>& info, const wchar_t* key) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + key;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return L"";
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(windows_resources, the_exe_carries_the_version_file_the_icon_and_a_long_path_manifest) {
  const std::string text =
      test_support::read_bytes(fs::path(VELMORA_SOURCE_DIR) / "resources/version.json");
  const std::size_t key = text.find("\"version\"");
  ASSERT_NE(key, std::string::npos);
  const std::size_t open = text.find('"', text.find(':', key)) + 1;
  const std::string version = text.substr(open, text.find('"', open) - open);

  const DWORD size = GetFileVersionInfoSizeW(TOOL.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(TOOL.c_str(), 0, size, info.data()));
  // "1.0.1" in the file is 1.0.1.0 in the resource.
  EXPECT_EQ(utf8_from_wide(version_value(info, L"FileVersion")), version + ".0");
  EXPECT_EQ(utf8_from_wide(version_value(info, L"ProductVersion")), version + ".0");
  EXPECT_EQ(utf8_from_wide(version_value(info, L"OriginalFilename")), "generate_font_previews.exe");

  HMODULE exe = LoadLibraryExW(TOOL.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  // Resource types by number: 14 is a group icon, 24 a manifest.
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr);
  HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
  const std::string manifest_text(bytes, SizeofResource(exe, manifest));
  EXPECT_THAT(manifest_text, HasSubstr(">true</longPathAware>"));
  FreeLibrary(exe);
}

}  // namespace
}  // namespace generate_font_previews
