// Runs one real job from the window and saves a picture of the window when it has ended.
// Usage: window_shot FONT_FOLDER OUTPUT_FOLDER PICTURE.png   (needs a display, e.g. Xvfb)
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "font_preview_app_probe.h"
#include "font_preview_gui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: window_shot FONT_FOLDER OUTPUT_FOLDER PICTURE.png\n");
    return 2;
  }
  QWidget root;
  font_preview_gui::FontPreviewApp window(&root);
  root.findChild<QCheckBox*>(QStringLiteral("inplace_var"))->setChecked(false);
  root.findChild<QLineEdit*>(QStringLiteral("input_entry"))
      ->setText(QString::fromLocal8Bit(argv[1]));
  root.findChild<QLineEdit*>(QStringLiteral("output_entry"))
      ->setText(QString::fromLocal8Bit(argv[2]));
  QTest::qWait(300);
  QTest::mouseClick(root.findChild<QPushButton*>(QStringLiteral("start_btn")), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return !font_preview_gui::AppProbe::running(window); }, 600000)) {
    return 1;
  }
  QTest::qWait(300);
  return root.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
