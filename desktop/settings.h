// The settings file that remembers the window's form between runs.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace font_preview_gui {

namespace fs = std::filesystem;

// Members keep the order they were set in, which is the order they are written in.
using Settings = nlohmann::ordered_json;

// Full path of "settings.json": under LOCALAPPDATA when set and not empty, else the home folder.
fs::path settings_path();

// The settings object; empty when the file is missing, unreadable, not UTF-8, starts with a
// byte-order mark, is malformed or holds anything but an object.
Settings load_settings();

// The text a settings file holds for data: two-space indent, non-ASCII as itself, the
// platform's line breaks, no break after the closing brace.
std::string settings_file_text(const Settings& data);

// Replaces the settings file with data. Never fails: a file that cannot be written is dropped.
void save_settings(const Settings& data);

// Whether a JSON value counts as unset: null, false, zero, an empty text, array or object.
bool is_false_like(const nlohmann::ordered_json& value);

// A member read as text: empty when missing or false-like, a string as it is, else its JSON.
std::string settings_text(const Settings& data, std::string_view key);

// A member read as a flag: true unless missing or false-like (so the string "false" is true).
bool settings_flag(const Settings& data, std::string_view key);

}  // namespace font_preview_gui
