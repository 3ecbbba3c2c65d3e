// The desktop program: its entry point, the window's look, and FontPreviewApp, the controller of
// its one window.
#pragma once

#include "font_preview_app.h"

namespace font_preview_gui {

// The window's palette.
inline constexpr const char* PAGE_BG = "#E8E8E8";
inline constexpr const char* CARD_BG = "#FFFFFF";
inline constexpr const char* HEADER_BG = "#1677FF";
inline constexpr const char* TEXT_FG = "#1F1F1F";
inline constexpr const char* MUTED_FG = "#666666";
inline constexpr const char* ACCENT = "#1677FF";
inline constexpr const char* ACCENT_HOVER = "#0958D9";
inline constexpr const char* DANGER = "#D4380D";
inline constexpr const char* BORDER = "#D9D9D9";

// Every text of the window is set in this family; missing families fall back to the system's
// preferred Chinese UI font.
inline constexpr const char* UI_FONT_FAMILY = "Microsoft YaHei UI";

inline constexpr int WINDOW_W = 920;
inline constexpr int WINDOW_H = 680;
inline constexpr int WINDOW_MIN_W = 820;
inline constexpr int WINDOW_MIN_H = 600;
inline constexpr int HEADER_H = 72;

// The desktop program's entry: runs the window until it is closed and returns the exit
// status, always 0. The application is left standing, so the caller ends the process at once
// (app_main.cpp) rather than wait for a job's worker.
int main(int argc, char** argv);

}  // namespace font_preview_gui
