// The built Velmora.exe as Windows sees it: a window program with its version and icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop_fixture.h"
#include "resources.h"

namespace {

// Built program under test; VELMORA_BIN_DIR comes from the build, so the program must already be
// built for any test here to open it.
const fs::path PROGRAM = fs::path(VELMORA_BIN_DIR) / "Velmora.exe";

// Returns the whole version resource, or an empty vector when the program has none (size 0) or it
// cannot be read.
std::vector<char> version_block(const fs::path& exe) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  std::vector<char> block(size);
  // Clearing on a failed read lets the caller's single empty() check cover both failures.
  if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) block.clear();
  return block;
}

// Image widths listed in an icon directory: ICONDIR in a .ico file (16-byte entries), GRPICONDIR
// in a program (14-byte entries); each entry starts with the width, 0 meaning 256.
std::vector<int> icon_widths(const std::uint8_t* dir, int entry_size) {
  std::vector<int> widths;
  // The image count is the little-endian 16-bit word at bytes 4 and 5, after the reserved and type
  // words; entries begin at byte 6, so with 14-byte entries the third width sits at 6 + 14 * 2 =
  // 34.
  const int count = dir[4] | (dir[5] << 8);
  for (int i = 0; i < count; ++i) {
    const int width = dir[6 + entry_size * i];
    widths.push_back(width == 0 ? 256 : width);
  }
  return widths;
}

TEST(windows_program, is_a_window_program_without_a_console) {
  std::ifstream in(PROGRAM, std::ios::binary);
  ASSERT_TRUE(in) << PROGRAM;
  IMAGE_DOS_HEADER dos{};
  in.read(reinterpret_cast<char*>(&dos), sizeof dos);
  // e_lfanew is the file offset of the PE header; the header is read in its 64-bit layout, and the
  // Signature check confirms the offset led to a PE header before Subsystem is trusted.
  in.seekg(dos.e_lfanew);
  IMAGE_NT_HEADERS64 nt{};
  in.read(reinterpret_cast<char*>(&nt), sizeof nt);
  ASSERT_TRUE(in);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  // The GUI subsystem means Windows opens no console window when the program starts.
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(windows_program, version_resource_matches_the_version_file) {
  const std::vector<char> block = version_block(PROGRAM);
  ASSERT_FALSE(block.empty()) << "no version resource";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Only the first three of the four fixed version parts are joined, e.g. 0x00010002 and
  // 0x00030004 give "1.2.3", to match the version file.
  const std::string file_version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                   std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                   std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(file_version,
            font_preview_gui::read_app_version(fs::path(VELMORA_SOURCE_DIR) / "resources"));
  // Product version must equal file version in all four parts, not just the three compared above.
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);

  const std::string version_text =
      file_version + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
  const std::pair<const wchar_t*, std::string> strings[] = {
      {L"FileDescription", "Velmora"},      {L"InternalName", "Velmora"},
      {L"OriginalFilename", "Velmora.exe"}, {L"ProductName", "Velmora"},
      {L"FileVersion", version_text},       {L"ProductVersion", version_text}};
  for (const auto& [key, want] : strings) {
    wchar_t* value = nullptr;
    // The lookup needs this exact language and code page block; a program with strings under
    // another block fails the ASSERT here.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + key;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        << fs::path(key).string();
    // fs::path turns the wide value into std::string for the comparison and the failure message.
    EXPECT_EQ(fs::path(value).string(), want) << fs::path(key).string();
  }
}

TEST(windows_program, declares_long_paths_and_windows_10_in_its_manifest) {
  // Loaded as a data file, so resources can be read without running any of the program's code.
  HMODULE exe = LoadLibraryExW(PROGRAM.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
  // The manifest bytes are not terminated, so SizeofResource bounds the copy; the copy is taken
  // before FreeLibrary because bytes points into the loaded module.
  const std::string text(bytes, SizeofResource(exe, manifest));
  FreeLibrary(exe);
  EXPECT_NE(text.find(">true</longPathAware>"), std::string::npos);
  EXPECT_NE(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

TEST(windows_program, carries_the_images_of_the_icon_file) {
  HMODULE exe = LoadLibraryExW(PROGRAM.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  // The program's first icon group is what Explorer and the Start menu show.
  HRSRC group = nullptr;
  // The callback stores the first group it sees and returns FALSE to stop the enumeration; if
  // there is no group, group stays null and the ASSERT below fails.
  EnumResourceNamesW(
      exe, RT_GROUP_ICON,
      [](HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR found) -> BOOL {
        *reinterpret_cast<HRSRC*>(found) = FindResourceW(module, name, type);
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&group));
  ASSERT_NE(group, nullptr);
  // dir points into the loaded module, so the widths are read before FreeLibrary.
  const auto* dir = static_cast<const std::uint8_t*>(LockResource(LoadResource(exe, group)));
  ASSERT_NE(dir, nullptr);
  const std::vector<int> in_program = icon_widths(dir, 14);
  FreeLibrary(exe);

  const std::string file = read_bytes(fs::path(VELMORA_SOURCE_DIR) / "resources" / "Velmora.ico");
  // At least the 6-byte header must be present before icon_widths reads the count.
  ASSERT_GE(file.size(), 6u);
  // Same widths in the same order: the program carries exactly the icon file's images.
  EXPECT_EQ(in_program, icon_widths(reinterpret_cast<const std::uint8_t*>(file.data()), 16));
  EXPECT_GE(in_program.size(), 5u);
}

}  // namespace
