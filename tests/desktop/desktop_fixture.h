// A fresh temporary folder per test, with LOCALAPPDATA pointed into it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "font_preview_app_probe.h"
#include "font_preview_gui.h"

namespace fs = std::filesystem;

// The variable the user's home folder is read from.
#ifdef _WIN32
inline constexpr const char* HOME_VARIABLE = "USERPROFILE";
#else
inline constexpr const char* HOME_VARIABLE = "HOME";
#endif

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
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test from other build trees apart.
    root_ = fs::temp_directory_path() /
            (std::string("velmora_desktop_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    app_data_ = root_ / "appdata";
    qputenv("LOCALAPPDATA", QByteArray(app_data_.string().c_str()));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path settings_file() const { return app_data_ / "Velmora" / "settings.json"; }

  static std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }

  fs::path root_;
  fs::path app_data_;
};
