// The window tests need one QApplication for the whole run, made before any test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QtGlobal>

int main(int argc, char** argv) {
  // Headless, unless a run asks for the headless platform with settings of its own (a screen's
  // size and scale).
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen"))) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
