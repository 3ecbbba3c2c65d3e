// The font walk as Windows lists folders: at any depth, with folders known by volume and file
// index. Wine cannot make junctions or folder links, so what they do to the walk is shown
// through its seam (tests/generator/fonts/font_walk_test.cpp); here the identity itself.
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "platform/folder_listing.h"
#include "platform/windows_path.h"
#include "test_platform_win.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_support::TempFolder;

// The test's own files past 260 characters, made and removed through the long form: the C++
// library's calls stop at that length.
bool make_folder(const fs::path& p) {
  return CreateDirectoryW(long_path(p).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool make_file(const fs::path& p) {
  const HANDLE h = CreateFileW(long_path(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, "x", 1, &written, nullptr);
  CloseHandle(h);
  return ok;
}

TEST(windows_folders, fonts_are_found_in_folders_past_260_and_1000_characters) {
  TempFolder t("deep");
  // Nested folders with long names, the way Chinese collections nest them, and a font at every
  // level; each font sorts before the folder beside it ("f" before "字").
  std::vector<fs::path> want;
  fs::path dir = t.path();
  for (wchar_t level = L'a'; dir.native().size() < 1100; ++level) {
    dir /= L"字体分类 " + std::wstring(40, level);
    ASSERT_TRUE(make_folder(dir)) << dir.native().size();
    want.push_back(dir / L"f.ttf");
    ASSERT_TRUE(make_file(want.back()));
  }
  ASSERT_TRUE(make_file(dir / L"not a font.txt"));
  const auto longer_than = [&](std::size_t n) {
    return std::count_if(want.begin(), want.end(),
                         [&](const fs::path& p) { return p.native().size() > n; });
  };
  ASSERT_GT(longer_than(260), longer_than(1000));
  ASSERT_GT(longer_than(1000), 0);

  EXPECT_EQ(iter_font_files(t.path()), want);
  // A folder past 260 characters as the root: what lies under it.
  const fs::path deep_root = want[6].parent_path();
  ASSERT_GT(deep_root.native().size(), 260u);
  EXPECT_EQ(iter_font_files(deep_root), std::vector<fs::path>(want.begin() + 6, want.end()));
  // The same, named with forward slashes and a relative part.
  fs::path spelled =
      deep_root.parent_path() / L".." / deep_root.parent_path().filename() / deep_root.filename();
  EXPECT_EQ(iter_font_files(fs::path(spelled.generic_wstring())).size(), want.size() - 6);
  test_tool::remove_long_tree(t.path());
}

TEST(windows_folders, a_folder_is_known_by_its_volume_and_file_index_however_it_is_named) {
  TempFolder t("identity");
  ASSERT_TRUE(make_folder(t / L"One"));
  ASSERT_TRUE(make_folder(t / L"two"));
  const auto one = folder_id(t / L"One");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(folder_id(fs::path(t.path().generic_wstring() + L"/ONE/")), one);
  EXPECT_EQ(folder_id(t / L"two" / L".." / L"one"), one);
  EXPECT_NE(folder_id(t / L"two"), one);
  EXPECT_EQ(folder_id(t / L"missing"), std::nullopt);
  ASSERT_TRUE(make_file(t / L"file.ttf"));
  EXPECT_EQ(folder_id(t / L"file.ttf"), std::nullopt);

  // The listing gives each folder the same identity, so a junction to it would be recognised.
  const std::vector<FolderEntry> entries = list_folder(t.path());
  ASSERT_EQ(entries.size(), 3u);
  for (const FolderEntry& entry : entries) {
    SCOPED_TRACE(entry.path.string());
    if (entry.kind == EntryKind::folder) {
      EXPECT_EQ(entry.id, folder_id(entry.path));
    } else {
      EXPECT_EQ(entry.path, t / L"file.ttf");
    }
  }
}

TEST(windows_folders, long_paths_take_names_as_written) {
  struct Case {
    const wchar_t* path;
    const wchar_t* want;
  };
  const Case cases[] = {
      {L"C:\\fonts\\a.ttf", L"\\\\?\\C:\\fonts\\a.ttf"},
      {L"C:/fonts/a.ttf", L"\\\\?\\C:\\fonts\\a.ttf"},
      // A name that ends in a dot or a space stays as it is.
      {L"C:\\fonts\\dot.\\space ", L"\\\\?\\C:\\fonts\\dot.\\space "},
      {L"C:\\fonts\\x\\..\\.\\a.ttf", L"\\\\?\\C:\\fonts\\a.ttf"},
      {L"\\\\server\\share\\a.ttf", L"\\\\?\\UNC\\server\\share\\a.ttf"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.path).string());
    EXPECT_EQ(long_path(c.path), c.want);
  }
  // A relative path is made absolute against the current folder.
  EXPECT_EQ(long_path(L"a.ttf"), long_path(fs::current_path() / L"a.ttf"));
}

TEST(windows_folders, names_with_lone_surrogates_survive_the_trip_through_utf8) {
  // Wine refuses such names on disk, so their way to the file system is tested as text.
  const std::wstring names[] = {
      std::wstring(1, wchar_t(0xD800)), std::wstring(L"a") + wchar_t(0xDFFF) + L"b",
      std::wstring(L"x") + wchar_t(0xDBFF) + wchar_t(0xD800), L"\u5b57 \U00020000 ok"};
  for (const std::wstring& name : names) {
    const fs::path path = fs::path(L"C:\\fonts") / name;
    SCOPED_TRACE(path_text(path));
    EXPECT_EQ(path_from_utf8(path_to_utf8(path)).native(), path.native());
    // Printed, each lone surrogate is one "?".
    EXPECT_EQ(printable_text(path_to_utf8(path)), path_text(path));
  }
  EXPECT_EQ(path_text(fs::path(names[1])), "a?b");
}

}  // namespace
}  // namespace generate_font_previews
