/*
 * Checks where settings are kept, the exact bytes a save writes, how a load treats damaged files,
 * and that a failing save neither throws nor touches what is in its way. It also checks how single
 * members are read as text or flag. settings_path() resolves under the fixture's app_data_ unless
 * a test overrides the variables.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"

using namespace font_preview_gui;

namespace {

using SettingsTest = TempFolderTest;

TEST_F(SettingsTest, path_uses_local_app_data_else_home) {
  EXPECT_EQ(settings_path(), app_data_ / "Velmora" / "settings.json");
  const ScopedEnv home(HOME_VARIABLE, root_ / "home");
  // An empty LOCALAPPDATA counts as unset: both fall back to the home variable's folder.
  for (bool set_empty : {true, false}) {
    SCOPED_TRACE(set_empty ? "empty" : "unset");
    const ScopedEnv app_data("LOCALAPPDATA",
                             set_empty ? std::optional<fs::path>(fs::path()) : std::nullopt);
    EXPECT_EQ(settings_path(), root_ / "home" / "Velmora" / "settings.json");
  }
}

TEST_F(SettingsTest, written_file_has_the_exact_layout) {
  Settings data = Settings::object();
  data["input_dir"] = "C:\\字体\\楷体";
  data["output_dir"] = "";
  data["name_filter"] = "Kai \"x\"";
  data["inplace"] = true;
  data["force"] = false;
  save_settings(data);
  // Members keep the order they were set in, with two-space indents and escaped quotes and
  // backslashes. Non-ASCII text is left as raw UTF-8.
  EXPECT_EQ(read_bytes(settings_file()), platform_lines("{\n"
                                                        "  \"input_dir\": \"C:\\\\字体\\\\楷体\",\n"
                                                        "  \"output_dir\": \"\",\n"
                                                        "  \"name_filter\": \"Kai \\\"x\\\"\",\n"
                                                        "  \"inplace\": true,\n"
                                                        "  \"force\": false\n"
                                                        "}"));
  // No .tmp file may remain beside the settings file after a save.
  EXPECT_FALSE(fs::exists(settings_file().string() + ".tmp"));
  EXPECT_EQ(load_settings(), data);
}

TEST_F(SettingsTest, unreadable_files_load_as_empty_settings) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  // Anything but a UTF-8 JSON object without a byte-order mark loads as an empty object, an empty
  // file included.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\"input_dir\": \"a\"}"},
      {"invalid UTF-8", "{\"input_dir\": \"\xC3\x28\"}"},
      {"malformed", "{\"input_dir\": "},
      {"array", "[1, 2]"},
      {"string", "\"text\""},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_bytes(settings_file(), c.bytes);
    EXPECT_EQ(load_settings(), Settings::object());
  }
  fs::remove(settings_file());
  EXPECT_EQ(load_settings(), Settings::object());
}

TEST_F(SettingsTest, save_failures_are_swallowed) {
  // A file where the settings folder should be.
  write_bytes(app_data_ / "Velmora", "not a folder");
  Settings data = Settings::object();
  data["force"] = true;
  EXPECT_NO_THROW(save_settings(data));
  EXPECT_EQ(read_bytes(app_data_ / "Velmora"), "not a folder");
}

TEST(settings_members, read_by_false_likeness) {
  struct Case {
    const char* json;
    std::string text;
    bool flag;
  };
  // null, false, zeros including -0.0, the empty string, [] and {} read as empty text and false.
  // Anything else is true, and its text is the string unquoted and untrimmed, or the compact JSON;
  // so the string "false" is true.
  const Case cases[] = {
      {"null", "", false},
      {"false", "", false},
      {"0", "", false},
      {"0.0", "", false},
      {"-0.0", "", false},
      {"\"\"", "", false},
      {"[]", "", false},
      {"{}", "", false},
      {"true", "true", true},
      {"2", "2", true},
      {"[1]", "[1]", true},
      {"{\"a\":1}", "{\"a\":1}", true},
      {"\"false\"", "false", true},
      {"\" a \"", " a ", true},
      {"\"0\"", "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Settings data = Settings::parse(std::string("{\"m\": ") + c.json + "}");
    EXPECT_EQ(settings_text(data, "m"), c.text);
    EXPECT_EQ(settings_flag(data, "m"), c.flag);
  }
  EXPECT_EQ(settings_text(Settings::object(), "m"), "");
  EXPECT_FALSE(settings_flag(Settings::object(), "m"));
}

}  // namespace
