// How the window reads the folders typed into its form.
#pragma once

#include <filesystem>
#include <string>

namespace font_preview_gui {

namespace fs = std::filesystem;

// A folder text as the window uses it: "~" or "~user" at its start expanded to that home
// folder, separators unified, no "." components or trailing separator; not made absolute.
fs::path expand_folder_text(const std::string& text);

// The path with the platform's separators, without empty or "." components and without a
// trailing separator; "." when nothing is left.
fs::path normal_form(fs::path path);

}  // namespace font_preview_gui
