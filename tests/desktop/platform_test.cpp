/*
 * Checks two platform services against the real process. The executable path must be absolute and
 * name this test program in the build's program folder. Settings must land under the local app
 * data folder even when its path holds text no single-byte code page holds, with the file's bytes
 * matching exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop_fixture.h"
#include "generate_font_previews.h"
#include "settings.h"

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
  EXPECT_EQ(text, platform_lines("{\n  \"input_dir\": \"x\"\n}"));
}

}  // namespace
