// The program's own files: where they are looked for, the version text and the window icon.
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace font_preview_gui {

namespace fs = std::filesystem;

// The program's name: the window title, the header title and every message box's title.
inline constexpr const char* APP_NAME = "Velmora";

// The folder of the running executable, with symbolic links resolved.
fs::path executable_dir();

// Whether the program runs installed (packaged) rather than from the build tree's program
// folder, the one place where the source tree's resources are its own. An installed program has
// its resources beside itself (Windows) or in <prefix>/share/Velmora beside <prefix>/bin.
bool is_packaged(const fs::path& exe_dir = executable_dir());

// The folder holding the program's own files (APP_DIR): the installed resource folder when
// packaged, else the source tree's resources folder.
fs::path app_dir(const fs::path& exe_dir = executable_dir(), bool packaged = is_packaged());

// The folder expected to hold "version.json".
fs::path _resource_dir(const fs::path& exe_dir = executable_dir(), bool packaged = is_packaged(),
                       const fs::path& resources = app_dir());

// The version shown in the header; "1.0.0" when the version file gives none.
std::string read_app_version(const fs::path& dir = _resource_dir());

// The icon file to use, or an empty path when none is found.
fs::path find_window_icon(const fs::path& exe_dir = executable_dir(), bool packaged = is_packaged(),
                          const fs::path& resources = app_dir());

// Sets the window icon when an icon file is found; any failure keeps the default icon.
void apply_window_icon(QWidget* root);

}  // namespace font_preview_gui
