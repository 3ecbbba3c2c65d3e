// One whole job from the window, as a user starts it: the form filled in, overwriting on,
// "开始生成" clicked, and the program ends when the window is idle again. Timed as a whole command
// beside the batch tool over the same fonts (bench/window_vs_batch).
//
// Usage: window_job [--jobs N] FONT_FOLDER OUTPUT_FOLDER
// --jobs N draws N pages at once (default: one per processor, as the window does). Runs on the
// headless platform unless QT_QPA_PLATFORM names another. Prints the job's summary and its
// pages per second, counted from the click to the summary.
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "font_preview_app_probe.h"
#include "font_preview_gui.h"

namespace {

template <class W>
W* widget(const QWidget& root, const char* name) {
  W* found = root.findChild<W*>(QString::fromLatin1(name));
  if (found == nullptr) {
    std::fprintf(stderr, "window_job: no widget named %s\n", name);
    std::exit(1);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt_app(argc, argv);
  font_preview_gui::AppSeams seams;
  QString folders[2];
  int given = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--jobs" && i + 1 < argc) {
      seams.jobs = std::atoi(argv[++i]);
    } else if (given < 2) {
      folders[given++] = QString::fromLocal8Bit(argv[i]);
    } else {
      given = 3;
    }
  }
  if (given != 2) {
    std::fprintf(stderr, "usage: window_job [--jobs N] FONT_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  // Messages would wait for a click nobody gives.
  seams.show_message = [](QMessageBox::Icon, const QString& text) {
    std::fprintf(stderr, "window_job: %s\n", qPrintable(text));
    std::exit(1);
  };

  QWidget root;
  font_preview_gui::FontPreviewApp window(&root, seams);
  widget<QCheckBox>(root, "inplace_var")->setChecked(false);
  widget<QCheckBox>(root, "force_var")->setChecked(true);
  widget<QLineEdit>(root, "input_entry")->setText(folders[0]);
  widget<QLineEdit>(root, "output_entry")->setText(folders[1]);

  const auto start = std::chrono::steady_clock::now();
  widget<QPushButton>(root, "start_btn")->click();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!font_preview_gui::AppProbe::running(window)) loop.quit();
  });
  poll.start(5);
  loop.exec();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const QString summary = widget<QLabel>(root, "status_label")->text();
  const int pages = widget<QProgressBar>(root, "progress")->value();
  std::printf("%s\n%d fonts in %.2f s: %.1f pages/s\n", summary.toUtf8().constData(), pages,
              seconds, pages / seconds);
  return 0;
}
