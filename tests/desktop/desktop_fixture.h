// The window as tests build it, and a fresh temporary folder per test with LOCALAPPDATA pointed
// into it.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "font_preview_app_probe.h"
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
    if (c == '\n') {
      out += test_support::LINE_BREAK;
    } else {
      out += c;
    }
  }
  return out;
}
inline QString platform_separators(QString text) {
  text.replace(QLatin1Char('/'), QChar(fs::path::preferred_separator));
  return text;
}

// Failure messages show texts and sizes, not their bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
inline void PrintTo(const QSize& size, std::ostream* os) {
  *os << size.width() << "x" << size.height();
}
inline void PrintTo(const QPoint& point, std::ostream* os) {
  *os << "(" << point.x() << ", " << point.y() << ")";
}

// The window as main builds it, on a screen of a given size (the primary screen when none is
// given), with its widgets found by name.
struct Window {
  explicit Window(std::optional<QSize> screen = QSize(1920, 1080),
                  font_preview_gui::AppSeams seams = {})
      : app(&root, on_screen(std::move(seams), screen)) {}
  QWidget root;
  font_preview_gui::FontPreviewApp app;

  template <class W>
  W* find(const char* name) const {
    W* widget = root.findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::logic_error(std::string("no widget named ") + name);
    return widget;
  }
  QPushButton* button(const char* name) const { return find<QPushButton>(name); }
  QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
  QCheckBox* option(const char* name) const { return find<QCheckBox>(name); }
  QLabel* label(const char* name) const { return find<QLabel>(name); }
  QProgressBar* progress() const { return find<QProgressBar>("progress"); }

 private:
  static font_preview_gui::AppSeams on_screen(font_preview_gui::AppSeams seams,
                                              std::optional<QSize> screen) {
    if (screen) seams.screen = {QRect(QPoint(), *screen), QRect(QPoint(), *screen)};
    return seams;
  }
};

class TempFolderTest : public testing::Test {
 protected:
  fs::path settings_file() const { return app_data_ / "Velmora" / "settings.json"; }

  const test_support::TempFolder folder_{"desktop"};
  const fs::path root_ = folder_.path();
  const fs::path app_data_ = root_ / "appdata";
  const ScopedEnv app_data_variable_{"LOCALAPPDATA", app_data_};
};
