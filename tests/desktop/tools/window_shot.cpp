// Runs one real job from the window and saves a picture of the window when it has ended.
// Usage: window_shot FONT_FOLDER OUTPUT_FOLDER PICTURE.png   (needs a display, e.g. Xvfb)
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "font_preview_gui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: window_shot FONT_FOLDER OUTPUT_FOLDER PICTURE.png\n");
    return 2;
  }
  QWidget root;
  font_preview_gui::FontPreviewApp window(&root);
  window.inplace_var.set(false);
  window.input_var.set(QString::fromLocal8Bit(argv[1]));
  window.output_var.set(QString::fromLocal8Bit(argv[2]));
  QTest::qWait(300);
  QTest::mouseClick(window.start_btn, Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return !window._running; }, 600000)) return 1;
  QTest::qWait(300);
  return root.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
