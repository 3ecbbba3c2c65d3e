/*
 * Drives the real window through the fixture's Window helper. It checks how the window saves
 * settings, switches the output controls, sizes and places itself, colours its buttons on hover,
 * opens folder pickers and orders keyboard focus. Each fixture test starts in a temporary folder
 * where settings_file() is read when a window is built and rewritten on every change. place_window
 * is tested alone as a function of screen, available area and frame margins. expect_fits and
 * expect_whole_buttons check built windows against the same size limits on chosen and real
 * screens.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <memory>

#include "desktop_fixture.h"
#include "font_preview_gui.h"

using namespace font_preview_gui;

namespace {

// Reads the settings file as raw bytes, so tests compare the exact written layout rather than a
// parsed value.
class WindowTest : public TempFolderTest {
 protected:
  std::string settings_bytes() const { return read_bytes(settings_file()); }
};

// The exact file written when nothing usable was loaded: every known member in fixed order, empty
// strings and false.
constexpr const char* DEFAULT_FILE =
    "{\n  \"input_dir\": \"\",\n  \"output_dir\": \"\",\n  \"name_filter\": \"\",\n"
    "  \"inplace\": false,\n  \"force\": false\n}";

TEST_F(WindowTest, start_writes_the_settings_it_loaded) {
  struct Case {
    const char* label;
    const char* old_file;  // nullptr: no file yet
    const char* want;
  };
  const Case cases[] = {
      {"first start", nullptr, DEFAULT_FILE},
      {"JSON array", "[\"a\"]", DEFAULT_FILE},
      {"invalid JSON", "{\"input_dir\": ", DEFAULT_FILE},
      {"trimmed, unknown members dropped, the string false is true",
       "{\"extra\": 1, \"force\": 0, \"inplace\": \"false\", \"name_filter\": \" Kai\\u3000\","
       " \"output_dir\": \"\\tout \", \"input_dir\": \"  C:\\\\字体  \"}",
       "{\n  \"input_dir\": \"C:\\\\字体\",\n  \"output_dir\": \"out\",\n"
       "  \"name_filter\": \"Kai\",\n  \"inplace\": true,\n  \"force\": false\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing the whole folder makes each case start with no file, or with only the file the case
    // writes.
    fs::remove_all(app_data_);
    if (c.old_file != nullptr) write_bytes(settings_file(), c.old_file);
    Window w;
    // Building the window alone writes the file, so no user action is needed before comparing.
    EXPECT_EQ(settings_bytes(), platform_lines(c.want));
    EXPECT_TRUE(w.root.isVisible());
  }
  // The fields keep the loaded texts untrimmed.
  Window w;
  EXPECT_EQ(w.field("input_entry")->text(), QString::fromUtf8("C:\\字体"));
  write_bytes(settings_file(), "{\"input_dir\": \" a \", \"name_filter\": \" k \"}");
  // Trimming happens only on save: a field and the hidden filter keep the spaces they were loaded
  // with.
  Window untrimmed;
  EXPECT_EQ(untrimmed.field("input_entry")->text(), QStringLiteral(" a "));
  EXPECT_EQ(AppProbe::filter(untrimmed.app), QStringLiteral(" k "));
}

TEST_F(WindowTest, every_change_saves_at_once) {
  write_bytes(settings_file(), "{\"name_filter\": \" Kai \"}");
  Window w;
  // The field keeps the typed spaces while the file holds the trimmed text.
  QTest::keyClicks(w.field("input_entry"), QStringLiteral(" D:\\f "));
  EXPECT_EQ(w.field("input_entry")->text(), QStringLiteral(" D:\\f "));
  EXPECT_NE(settings_bytes().find("\"input_dir\": \"D:\\\\f\""), std::string::npos);
  // The filter no control shows is written back, trimmed, with every save.
  EXPECT_NE(settings_bytes().find("\"name_filter\": \"Kai\""), std::string::npos);

  w.field("output_entry")->setText(QStringLiteral("out"));
  EXPECT_NE(settings_bytes().find("\"output_dir\": \"out\""), std::string::npos);
  QTest::mouseClick(w.option("force_var"), Qt::LeftButton);
  EXPECT_NE(settings_bytes().find("\"force\": true"), std::string::npos);
  // Removing the trailing space leaves the trimmed text unchanged, so the file stays the same. The
  // next backspace removes the f, leaving D:\, which JSON writes as D:\\.
  QTest::keyClick(w.field("input_entry"), Qt::Key_Backspace);
  EXPECT_NE(settings_bytes().find("\"input_dir\": \"D:\\\\f\""), std::string::npos);
  QTest::keyClick(w.field("input_entry"), Qt::Key_Backspace);
  EXPECT_NE(settings_bytes().find("\"input_dir\": \"D:\\\\\""), std::string::npos);
}

TEST_F(WindowTest, inplace_option_switches_the_output_controls) {
  // A loaded inplace of true disables the output field and its browse button even with output_dir
  // set. Each click flips both and saves the flag at once.
  write_bytes(settings_file(), "{\"inplace\": true, \"output_dir\": \"out\"}");
  Window w;
  EXPECT_TRUE(w.option("inplace_var")->isChecked());
  EXPECT_FALSE(w.field("output_entry")->isEnabled());
  EXPECT_FALSE(w.button("output_browse_btn")->isEnabled());
  QTest::mouseClick(w.option("inplace_var"), Qt::LeftButton);
  EXPECT_TRUE(w.field("output_entry")->isEnabled());
  EXPECT_TRUE(w.button("output_browse_btn")->isEnabled());
  EXPECT_NE(settings_bytes().find("\"inplace\": false"), std::string::npos);
  QTest::mouseClick(w.option("inplace_var"), Qt::LeftButton);
  EXPECT_FALSE(w.field("output_entry")->isEnabled());
  EXPECT_NE(settings_bytes().find("\"inplace\": true"), std::string::npos);
}

TEST(place_window, fits_the_available_area_and_centres_on_the_screen) {
  struct Case {
    const char* label;
    QRect screen;
    QRect available;  // the whole screen when null
    QMargins frame;
    QSize size, minimum;
    QPoint position;
  };
  // Size is the preferred 920 x 680 capped by the available area less the frame, and the minimum
  // 820 x 600 is capped the same way. At 150 % the room is 1280 - 16 by 680 - 39, so the size is
  // 920 x 641. The window is centred on the screen by its size, with halves rounded down: (1920 -
  // 920) / 2 = 500, also at 1921 wide. It is then moved into the available area, so a task bar
  // above turns 20 into 40.
  const QRect hd(0, 0, 1920, 1080);
  const QRect laptop(0, 0, 1280, 720);  // 1920 x 1080 pixels at 150 %
  const QMargins titled(8, 31, 8, 8);
  // clang-format off
  const Case cases[] = {
      {"room to spare",               hd,                      {},                    {},     {920, 680}, {820, 600}, {500, 200}},
      {"halves round down",           {0, 0, 1921, 1081},      {},                    {},     {920, 680}, {820, 600}, {500, 200}},
      {"just the window",             {0, 0, 920, 680},        {},                    {},     {920, 680}, {820, 600}, {0, 0}},
      {"narrower than the window",    {0, 0, 800, 1000},       {},                    {},     {800, 680}, {800, 600}, {0, 160}},
      {"lower than the window",       {0, 0, 1280, 600},       {},                    {},     {920, 600}, {820, 600}, {180, 0}},
      {"smaller than the least size", {0, 0, 640, 480},        {},                    {},     {640, 480}, {640, 480}, {0, 0}},
      {"frame and task bar fit",      hd,                      {0, 0, 1920, 1040},    titled, {920, 680}, {820, 600}, {500, 200}},
      {"150 %, task bar below",       laptop,                  {0, 0, 1280, 680},     titled, {920, 641}, {820, 600}, {180, 0}},
      {"task bar above",              laptop,                  {0, 40, 1280, 680},    {},     {920, 680}, {820, 600}, {180, 40}},
      {"task bar on the left",        {0, 0, 1024, 768},       {60, 0, 964, 768},     {},     {920, 680}, {820, 600}, {60, 44}},
      {"a screen right of another",   {1920, 0, 1920, 1080},   {},                    {},     {920, 680}, {820, 600}, {2420, 200}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A null available area stands for the whole screen.
    const WindowPlacement got =
        place_window({c.screen, c.available.isNull() ? c.screen : c.available}, c.frame);
    EXPECT_EQ(got.size, c.size);
    EXPECT_EQ(got.minimum, c.minimum);
    EXPECT_EQ(got.position, c.position);
  }
}

// The whole window, frame included, lies in the screen's available area, as large as the
// window's own size where that area holds it and no larger than it holds.
void expect_fits(const Window& w, const QRect& available) {
  const QRect frame = w.root.frameGeometry();
  EXPECT_TRUE(available.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  // The frame's extra width and height taken from the available size give the largest inside size
  // that keeps the frame on screen.
  const QSize room = available.size() - (frame.size() - w.root.size());
  // Both the preferred and the least size are capped by the room, so on a small screen the minimum
  // shrinks rather than pushing the frame off the area.
  EXPECT_EQ(w.root.size(), QSize(WINDOW_W, WINDOW_H).boundedTo(room));
  EXPECT_EQ(w.root.minimumSize(), QSize(WINDOW_MIN_W, WINDOW_MIN_H).boundedTo(room));
}

// Every button of the window shows its whole label inside it, at its size and at its least size.
void expect_whole_buttons(Window& w) {
  for (const QSize size : {w.root.size(), w.root.minimumSize()}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    w.root.resize(size);
    // Lets the layout apply the resize before button geometry is read.
    QCoreApplication::processEvents();
    for (QPushButton* button : w.root.findChildren<QPushButton*>()) {
      SCOPED_TRACE(button->text().toStdString());
      // A button narrower than its size hint would cut its label. The next check keeps the whole
      // button inside the window.
      EXPECT_GE(button->width(), button->sizeHint().width());
      EXPECT_TRUE(w.root.rect().contains(QRect(button->mapTo(&w.root, QPoint()), button->size())));
    }
  }
}

TEST_F(WindowTest, window_is_placed_sized_and_titled) {
  for (QSize screen : {QSize(1280, 800), QSize(800, 600)}) {
    SCOPED_TRACE(screen.width());
    Window w(screen);
    expect_fits(w, QRect(QPoint(), screen));
    expect_whole_buttons(w);
    EXPECT_EQ(w.root.windowTitle(), QStringLiteral("Velmora"));
  }
  {
    Window w(QSize(1280, 800));
    // On the larger screen the full size fits, so the exact centred position and size are checked
    // too.
    EXPECT_EQ(w.root.pos(), QPoint(180, 60));
    EXPECT_EQ(w.root.size(), QSize(WINDOW_W, WINDOW_H));
  }
  Window w;
  auto* header = w.root.findChild<QFrame*>(QStringLiteral("header"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->geometry(), QRect(0, 0, WINDOW_W, HEADER_H));
  QStringList header_texts;
  for (QLabel* label : header->findChildren<QLabel*>()) {
    header_texts << label->text();
    // The label starting with this text must sit at (22, 46) inside the header.
    if (label->text().startsWith(QString::fromUtf8("选择字体文件夹"))) {
      EXPECT_EQ(label->pos(), QPoint(22, 46));
    }
  }
  EXPECT_TRUE(header_texts.contains(QStringLiteral("v1.0.1")))
      << header_texts.join('|').toStdString();
  EXPECT_EQ(w.label("status_label")->text(), QString::fromUtf8("就绪"));
  EXPECT_EQ(w.progress()->maximum(), 100);
  EXPECT_EQ(w.progress()->value(), 0);
  EXPECT_EQ(w.label("preview_label")->text(), QString::fromUtf8("提取成功后在此显示 JPG"));
  EXPECT_TRUE(w.button("start_btn")->isEnabled());
  EXPECT_FALSE(w.button("stop_btn")->isEnabled());
  EXPECT_TRUE(w.button("open_btn")->isEnabled());
  // Everything fits the window's inside, and a whole page's thumbnail fits the preview pane.
  EXPECT_LE(w.root.minimumSizeHint().height(), WINDOW_MIN_H);
  EXPECT_GE(w.label("preview_label")->width(), 320);
  EXPECT_GE(w.label("preview_label")->height(), 288);
  // File names and paths are shown as they are, never read as markup.
  const QString bold_name = QStringLiteral("<b>x</b>.ttf");
  for (QLabel* label : {w.label("status_label"), w.label("preview_label")}) {
    label->setText(bold_name);
    // A label that read the text as markup would size itself to the visible x.ttf alone, well
    // short of the raw string. A hint of at least the raw width, less two pixels of slack, shows
    // the tags are printed as text.
    EXPECT_GT(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(bold_name) - 2);
  }
}

TEST_F(WindowTest, window_fits_the_primary_screen_at_its_scale) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // A run on a scaled screen (the headless platform's screen settings) names its DPI, so that
  // settings the platform ignored cannot pass for a scaled screen.
  if (const QString dpi = qEnvironmentVariable("VELMORA_TEST_DPI"); !dpi.isEmpty()) {
    // The device pixel ratio must equal the named DPI over 96, so 144 must give 1.5. A platform
    // that ignored its screen settings fails here.
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), dpi.toDouble() / 96);
  }
  Window w(std::nullopt);
  // Lets pending placement and layout events run before the geometry is checked.
  QCoreApplication::processEvents();
  SCOPED_TRACE(testing::Message() << "available " << screen->availableGeometry().width() << "x"
                                  << screen->availableGeometry().height() << " at "
                                  << screen->devicePixelRatio());
  expect_fits(w, screen->availableGeometry());
  expect_whole_buttons(w);
}

// Samples a pixel just inside the corner of the rendered button, so the check sees the colour
// actually painted for the current state.
QColor background_of(QPushButton* button) { return button->grab().toImage().pixelColor(1, 1); }

void send_enter(QPushButton* button) {
  // Events go straight to the button, so hover state changes without a real pointer.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(button, &enter);
}

void send_leave(QPushButton* button) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
}

TEST_F(WindowTest, buttons_hover_only_while_enabled) {
  Window w;
  QPushButton* start = w.button("start_btn");
  EXPECT_EQ(background_of(start), QColor(ACCENT));
  send_enter(start);
  EXPECT_EQ(background_of(start), QColor(ACCENT_HOVER));
  // Disabled under the pointer: keeps the hover colour, also when the pointer leaves.
  start->setEnabled(false);
  send_leave(start);
  EXPECT_EQ(background_of(start), QColor(ACCENT_HOVER));
  start->setEnabled(true);
  // Re-enabling while still hovered keeps the hover colour; only the leave event after that
  // restores the accent.
  EXPECT_EQ(background_of(start), QColor(ACCENT_HOVER));
  send_leave(start);
  EXPECT_EQ(background_of(start), QColor(ACCENT));

  EXPECT_EQ(background_of(w.button("stop_btn")), QColor("#FFF1F0"));
  // A disabled button ignores the enter event and keeps its normal colour.
  send_enter(w.button("stop_btn"));  // disabled at start
  EXPECT_EQ(background_of(w.button("stop_btn")), QColor("#FFF1F0"));
  w.button("stop_btn")->setEnabled(true);
  send_enter(w.button("stop_btn"));
  EXPECT_EQ(background_of(w.button("stop_btn")), QColor("#FFCCC7"));

  EXPECT_EQ(background_of(w.button("open_btn")), QColor("#F5F5F5"));
  send_enter(w.button("open_btn"));
  EXPECT_EQ(background_of(w.button("open_btn")), QColor("#E6E6E6"));
  EXPECT_EQ(w.button("open_btn")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WindowTest, folder_pickers) {
  Window w;
  std::vector<std::pair<QString, QString>> asked;
  QString answer;
  // The seam records each picker's title and start folder and returns answer; an empty answer acts
  // as a cancel and leaves the field alone.
  AppProbe::seams(w.app).choose_folder = [&](const QString& title, const QString& start) {
    asked.emplace_back(title, start);
    return answer;
  };
  // With nothing in either field, both pickers start in the home folder.
  const QString home = QDir::homePath();

  w.app.browse_input();  // cancelled
  w.app.browse_output();
  EXPECT_EQ(w.field("input_entry")->text(), QString());
  answer = QStringLiteral("/fonts");
  w.app.browse_input();
  EXPECT_EQ(w.field("input_entry")->text(), QStringLiteral("/fonts"));
  EXPECT_NE(settings_bytes().find("\"input_dir\": \"/fonts\""), std::string::npos);
  // With the output field empty, the output picker starts from the input folder, here /fonts.
  answer.clear();
  w.app.browse_output();
  w.field("output_entry")->setText(QStringLiteral(" /out "));
  w.field("input_entry")->setText(QStringLiteral(" /in "));
  // Start folders come from the trimmed field texts, so " /in " opens at /in.
  w.app.browse_input();
  w.app.browse_output();

  const std::vector<std::pair<QString, QString>> want = {
      {QString::fromUtf8("选择字体文件夹"), home},
      {QString::fromUtf8("选择预览图输出目录"), home},
      {QString::fromUtf8("选择字体文件夹"), home},
      {QString::fromUtf8("选择预览图输出目录"), QStringLiteral("/fonts")},
      {QString::fromUtf8("选择字体文件夹"), QStringLiteral("/in")},
      {QString::fromUtf8("选择预览图输出目录"), QStringLiteral("/out")},
  };
  EXPECT_EQ(asked, want);
}

TEST_F(WindowTest, keyboard_order_runs_through_the_form_then_the_buttons) {
  Window w;
  // Tab moves focus only inside an active window, so the test waits for activation first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
  w.field("input_entry")->setFocus();
  QStringList order;
  // Ten presses visit the nine reachable controls and wrap back to the first, showing the cycle
  // closes.
  for (int i = 0; i < 10; ++i) {
    order << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // The stop button is skipped while it is disabled; "查找字体" follows "打开输出目录".
  EXPECT_EQ(order.join(' '), QStringLiteral("input_entry output_entry inplace_var force_var "
                                            "input_browse_btn output_browse_btn start_btn "
                                            "open_btn catalog_btn input_entry"));
}

}  // namespace
