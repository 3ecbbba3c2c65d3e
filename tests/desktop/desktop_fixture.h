// The window as tests build it, and a fresh temporary folder per test with LOCALAPPDATA pointed
// into it.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>
#include <string_view>

#include "font_preview_gui.h"
#include "test_support.h"

namespace fs = std::filesystem;
using test_support::HOME_VARIABLE;
using test_support::read_bytes;
using test_support::ScopedEnv;
using test_support::write_bytes;

// Text written with "\n" line breaks and "/" separators, as the platform writes it.
inline std::string platform_lines(std::string_view text) {
  std::string out;
  for (char c : text) {
#ifdef _WIN32
    if (c == '\n') out += '\r';
#endif
    out += c;
  }
  return out;
}
inline QString platform_separators(QString text) {
#ifdef _WIN32
  text.replace(QLatin1Char('/'), QLatin1Char('\\'));
#endif
  return text;
}

// Failure messages show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

// The window as main builds it, on a screen of a given size.
struct Window {
  explicit Window(QSize screen = {1920, 1080}) : app(&root, screen) {}
  QWidget root;
  font_preview_gui::FontPreviewApp app;
};

class TempFolderTest : public testing::Test {
 protected:
  fs::path settings_file() const { return app_data_ / "Velmora" / "settings.json"; }

  const test_support::TempFolder folder_{"desktop"};
  const fs::path root_ = folder_.path();
  const fs::path app_data_ = root_ / "appdata";
  const ScopedEnv app_data_variable_{"LOCALAPPDATA", app_data_};
};
