// Paths handed to the Windows API in the form that has no length limit (Windows only).
#pragma once

#include <filesystem>
#include <string>

namespace generate_font_previews {

// The path made absolute, in the "\\?\" form ("\\?\UNC\server\share\..." for a network share),
// which Windows takes as written and without MAX_PATH's limit of 260 characters. An absolute
// path without "." or ".." parts is kept name for name, so a name that ends in a dot or a space
// still names its own file; any other path is first made whole the way Windows makes it.
std::wstring long_path(const std::filesystem::path& p);

// The long path of the entry `name` in the folder whose long path is `folder`.
std::wstring long_path_child(const std::wstring& folder, const std::wstring& name);

}  // namespace generate_font_previews
