#include "font_preview_gui.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "generate_font_previews.h"

namespace font_preview_gui {

int main(int argc, char** argv) {
  // Must come before any window exists, or the system fixes the process's DPI mode itself.
  generate_font_previews::request_dpi_awareness();
  // Deliberately never destroyed: the process ends as soon as the event loop returns
  // (app_main.cpp), and a job's worker may still be drawing a page with the toolkit's font
  // configuration, which tearing the application down could pull from under it.
  auto* app = new QApplication(argc, argv);
  auto* root = new QWidget;
  new FontPreviewApp(root);
  if (const QString shot = qEnvironmentVariable("VELMORA_SCREENSHOT"); !shot.isEmpty()) {
    // A picture of the window as shown, then closed as a user would close it.
    QTimer::singleShot(800, root, [root, shot] {
      root->grab().save(shot);
      root->close();
    });
  }
  app->exec();
  return 0;
}

}  // namespace font_preview_gui
