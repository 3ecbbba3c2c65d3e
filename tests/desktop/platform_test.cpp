#include <gtest/gtest.h>

#include <string>

#include "desktop_fixture.h"
#include "generate_font_previews.h"
#include "settings.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace font_preview_gui;

namespace {

using PlatformTest = TempFolderTest;

TEST(platform, executable_path_names_this_test_program) {
  const fs::path exe = generate_font_previews::executable_path();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_EQ(exe.stem(), "desktop_tests");
  EXPECT_TRUE(fs::equivalent(exe.parent_path(), fs::path(VELMORA_BIN_DIR))) << exe;
}

TEST_F(PlatformTest, settings_go_to_a_local_app_data_folder_with_any_characters) {
  const fs::path app_data = root_ / u8"数据 Ωμέγα ✓";
  // Text that no single-byte code page holds.
  const ScopedEnv app_data_variable("LOCALAPPDATA", app_data);
  EXPECT_EQ(generate_font_previews::environment_path("LOCALAPPDATA"), app_data);

  Settings data = Settings::object();
  data["input_dir"] = "x";
  save_settings(data);
  const std::string text = read_bytes(app_data / "Velmora" / "settings.json");
#ifdef _WIN32
  EXPECT_EQ(text, "{\r\n  \"input_dir\": \"x\"\r\n}");
#else
  EXPECT_EQ(text, "{\n  \"input_dir\": \"x\"\n}");
#endif
}

#ifdef _WIN32
TEST(platform, dpi_awareness_is_the_system_setting) {
  using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  ASSERT_NE(shcore, nullptr);
  auto get_awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
  ASSERT_NE(get_awareness, nullptr);

  // Windows starts a process DPI-unaware (0) and takes the request: system-aware (1). Wine makes
  // every process per-monitor aware (2) from the start and refuses any change.
  int before = -1;
  ASSERT_EQ(get_awareness(nullptr, &before), S_OK);
  generate_font_previews::request_dpi_awareness();
  int awareness = -1;
  EXPECT_EQ(get_awareness(nullptr, &awareness), S_OK);
  EXPECT_EQ(awareness, before == 0 ? 1 : before);
  // The setting is made once per process; asking again changes nothing and fails silently.
  generate_font_previews::request_dpi_awareness();
  int again = -1;
  EXPECT_EQ(get_awareness(nullptr, &again), S_OK);
  EXPECT_EQ(again, awareness);
  FreeLibrary(shcore);
}
#endif

}  // namespace
