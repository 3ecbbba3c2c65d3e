// The few things the desktop program asks of the operating system. Windows gets the real calls
// (platform_win.cpp); other systems get portable equivalents (platform_posix.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace font_preview_gui::platform {

namespace fs = std::filesystem;

// Asks the system to treat the process as system-DPI-aware. Best effort: any failure is ignored.
void request_dpi_awareness() noexcept;

// The running executable's full path, with symbolic links resolved; empty when unknown.
fs::path executable_path();

// The value of an environment variable, absent when it is not set.
std::optional<fs::path> environment_path(const char* name);

// The user's home folder.
fs::path home_dir();

// The home folder of the named user, absent when there is no such user.
std::optional<fs::path> user_home_dir(const std::string& user);

// Ends the process at once with the status, after flushing standard output: no static
// destructors run, neither the program's nor those of the libraries it loaded, and no thread
// is waited for.
[[noreturn]] void end_process(int status) noexcept;

// The line break of the platform's text files.
const char* text_line_break() noexcept;

// Maps the window's font family onto a font installed here when the family itself is missing,
// so Chinese labels still get a font that has their glyphs. Needs a QGuiApplication.
void substitute_ui_font(const char* family);

}  // namespace font_preview_gui::platform
