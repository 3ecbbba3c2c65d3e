#include "font_preview_gui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "generate_font_previews.h"
#include "resources.h"
#include "settings.h"

namespace font_preview_gui {

namespace {

constexpr const char* SUBTITLE = "选择字体文件夹，批量生成接近 Windows 字体查看器的 JPG 预览图";
constexpr const char* PREVIEW_PLACEHOLDER = "提取成功后在此显示 JPG";
constexpr const char* DISABLED_FG = "#A0A0A0";

// The colours of one button variant, kept on the button for the enter and leave handling.
constexpr const char* BG_PROPERTY = "velmora_bg";
constexpr const char* HOVER_PROPERTY = "velmora_hover";
constexpr const char* FG_PROPERTY = "velmora_fg";

QFont ui_font(double points, bool bold = false) {
  QFont font(QString::fromUtf8(UI_FONT_FAMILY));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

std::string trimmed(const QString& text) {
  return generate_font_previews::trim(text.toUtf8().toStdString());
}

// A transparent cell that gives child the margins around it, as the layout's padding.
QWidget* padded(QWidget* parent, QWidget* child, QMargins margins, int stretch = 0,
                Qt::Alignment align = {}) {
  auto* cell = new QWidget(parent);
  auto* box = new QHBoxLayout(cell);
  box->setContentsMargins(margins);
  box->setSpacing(0);
  box->addWidget(child, stretch, align);
  return cell;
}

QLabel* make_label(QWidget* parent, const char* text, const char* colour, const QFont& font) {
  auto* label = new QLabel(qs(text), parent);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(qs(colour)));
  return label;
}

// A white card with a 1-pixel border; the object name keeps the style off its children.
QFrame* make_card(QWidget* parent, const char* name) {
  auto* card = new QFrame(parent);
  card->setObjectName(QString::fromLatin1(name));
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; }")
                          .arg(QString::fromLatin1(name), qs(CARD_BG), qs(BORDER)));
  return card;
}

// Paints a button in the given background, keeping its variant's text and pressed colours.
void paint_button(QPushButton* button, const QString& background) {
  const QString fg = button->property(FG_PROPERTY).toString();
  const QString hover = button->property(HOVER_PROPERTY).toString();
  button->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                     " padding: 6px 14px; }"
                     "QPushButton:pressed { background-color: %3; color: %2; }"
                     "QPushButton:disabled { color: %4; }")
          .arg(background, fg, hover, qs(DISABLED_FG)));
}

// Maps the window's font family onto a font installed here when the family itself is missing,
// so Chinese labels still get a font that has their glyphs.
void substitute_ui_font(const char* family) {
  if (QFontDatabase::hasFamily(QString::fromUtf8(family))) return;
  if (const auto fallback = generate_font_previews::fallback_ui_family()) {
    QFont::insertSubstitution(QString::fromUtf8(family), QString::fromStdString(*fallback));
  }
}

QString folder_or_home(const std::string& first, const std::string& second = {}) {
  if (!first.empty()) return QString::fromStdString(first);
  if (!second.empty()) return QString::fromStdString(second);
  return QDir::homePath();
}

}  // namespace

QString TextVar::get() const { return field->text(); }
void TextVar::set(const QString& text) const { field->setText(text); }
bool FlagVar::get() const { return box->isChecked(); }
void FlagVar::set(bool on) const { box->setChecked(on); }

QPoint window_position(QSize screen) {
  // Integer division of a non-negative numerator rounds down, as wanted.
  return {std::max(0, screen.width() - WINDOW_W) / 2, std::max(0, screen.height() - WINDOW_H) / 2};
}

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

FontPreviewApp::FontPreviewApp(QWidget* root_window, std::optional<QSize> screen)
    : root(root_window) {
  choose_folder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(root, title, start);
  };
  show_message = [this](QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, qs(APP_NAME), text, QMessageBox::Ok, root);
    box.setTextFormat(Qt::PlainText);  // a path or file name is never markup
    box.exec();
  };
  open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  render = [](const fs::path& font, const fs::path& out, const fs::path& input_root) {
    generate_font_previews::render_preview(font, out, 0, 0, input_root);
  };
  thumbnail = preview_thumbnail;

  root->hide();
  root->setWindowTitle(qs(APP_NAME));
  apply_window_icon(root);
  version = read_app_version();

  _stop_event = std::make_shared<std::atomic_bool>(false);
  _link = std::make_shared<JobLink>(this);
  _previews = std::make_unique<PreviewMaker>(
      this,
      [this](const fs::path& page, const QImage& picture) { _show_thumbnail(page, picture); });

  const Settings settings = load_settings();
  input_var.field =
      new QLineEdit(QString::fromStdString(settings_text(settings, "input_dir")), root);
  output_var.field =
      new QLineEdit(QString::fromStdString(settings_text(settings, "output_dir")), root);
  filter_var = QString::fromStdString(settings_text(settings, "name_filter"));
  inplace_var.box = new QCheckBox(qs("保存到字体同一目录"), root);
  inplace_var.set(settings_flag(settings, "inplace"));
  force_var.box = new QCheckBox(qs("覆盖已有 JPG"), root);
  force_var.set(settings_flag(settings, "force"));

  _build_ui();
  _bind_traces();
  _center_and_show(screen);
}

FontPreviewApp::~FontPreviewApp() {
  _link->detach();
  // The thumbnail thread ends while everything it may reach still exists.
  _previews.reset();
}

void FontPreviewApp::_center_and_show(std::optional<QSize> screen) {
  root->resize(WINDOW_W, WINDOW_H);
  if (QLayout* layout = root->layout()) layout->activate();
  QSize screen_size(WINDOW_W, WINDOW_H);
  if (screen) {
    screen_size = *screen;
  } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screen_size = primary->size();
  }
  root->move(window_position(screen_size));
  root->setMinimumSize(WINDOW_MIN_W, WINDOW_MIN_H);
  root->show();
  root->raise();
  root->activateWindow();
}

void FontPreviewApp::_build_ui() {
  substitute_ui_font(UI_FONT_FAMILY);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  root->setObjectName(QStringLiteral("page"));
  root->setStyleSheet(QStringLiteral("QWidget#page { background-color: %1; }").arg(qs(PAGE_BG)));
  root->setFont(ui_font(9));

  auto* page = new QVBoxLayout(root);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  // Header band: a fixed 72 pixels whatever it holds, the subtitle pinned at (22, 46).
  auto* header = new QFrame(root);
  header->setObjectName(QStringLiteral("header"));
  header->setFixedHeight(HEADER_H);
  header->setStyleSheet(
      QStringLiteral("QFrame#header { background-color: %1; border: none; }").arg(qs(HEADER_BG)));
  auto* title_row = new QWidget(header);
  auto* title_box = new QHBoxLayout(title_row);
  title_box->setContentsMargins(22, 14, 22, 14);
  title_box->setSpacing(0);
  title_box->addWidget(make_label(title_row, APP_NAME, "#FFFFFF", ui_font(16, true)), 0,
                       Qt::AlignVCenter);
  QLabel* version_label = make_label(title_row, ("v" + version).c_str(), "#D6E4FF", ui_font(10));
  version_label->setContentsMargins(0, 6, 0, 0);
  title_box->addSpacing(10);
  title_box->addWidget(version_label, 0, Qt::AlignVCenter);
  title_box->addStretch(1);
  auto* header_box = new QVBoxLayout(header);
  header_box->setContentsMargins(0, 0, 0, 0);
  header_box->setSpacing(0);
  header_box->addWidget(title_row);
  header_box->addStretch(1);
  QLabel* subtitle = make_label(header, SUBTITLE, "#E6F4FF", ui_font(9));
  subtitle->adjustSize();
  subtitle->move(22, 46);
  subtitle->raise();
  page->addWidget(header);

  // Form card.
  auto* form_area = new QWidget(root);
  auto* form_box = new QVBoxLayout(form_area);
  form_box->setContentsMargins(18, 12, 18, 8);
  QFrame* card = make_card(form_area, "form_card");
  form_box->addWidget(card);
  auto* grid = new QGridLayout(card);
  grid->setContentsMargins(16, 14, 16, 14);
  grid->setHorizontalSpacing(0);
  grid->setVerticalSpacing(0);
  grid->setColumnStretch(1, 1);

  // The field keeps one pixel of its own around the text, so 4 pixels of padding give the text
  // 5 pixels of room above and below inside the ring.
  const QString entry_style =
      QStringLiteral(
          "QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
          " padding: 4px 4px; }"
          "QLineEdit:focus { border-color: %4; }"
          "QLineEdit:disabled { background-color: #F5F5F5; color: %5; }")
          .arg(qs(CARD_BG), qs(TEXT_FG), qs(BORDER), qs(ACCENT), qs(DISABLED_FG));
  input_entry = input_var.field;
  output_entry = output_var.field;
  auto add_row = [&](int row, const char* label_text, QLineEdit* entry, QPushButton* button) {
    QLabel* label = make_label(card, label_text, TEXT_FG, ui_font(10));
    grid->addWidget(padded(card, label, {0, 5, 10, 5}, 0, Qt::AlignLeft | Qt::AlignVCenter), row,
                    0);
    entry->setParent(card);
    entry->setFont(ui_font(10));
    entry->setStyleSheet(entry_style);
    grid->addWidget(padded(card, entry, {0, 5, 0, 5}, 1), row, 1);
    grid->addWidget(padded(card, button, {8, 5, 0, 5}, 0, Qt::AlignCenter), row, 2);
  };
  input_browse_btn = _btn(card, qs("浏览..."), [this] { browse_input(); });
  output_browse_btn = _btn(card, qs("浏览..."), [this] { browse_output(); });
  add_row(0, "字体文件夹", input_entry, input_browse_btn);
  add_row(1, "输出目录", output_entry, output_browse_btn);

  auto* options = new QWidget(card);
  auto* options_box = new QHBoxLayout(options);
  options_box->setContentsMargins(0, 8, 0, 4);
  options_box->setSpacing(0);
  for (QCheckBox* box : {force_var.box, inplace_var.box}) {
    box->setParent(options);
    box->setFont(ui_font(9));
    // No padding: the style's own focus-frame room would make the row taller than its text
    // needs, and the preview pane below gets what the rows leave.
    box->setStyleSheet(
        QStringLiteral("QCheckBox { background-color: %1; color: %2; padding: 0px; }")
            .arg(qs(CARD_BG), qs(TEXT_FG)));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(qs(CARD_BG)));
    box->setPalette(palette);
  }
  options_box->addWidget(force_var.box);
  options_box->addSpacing(24);
  options_box->addWidget(inplace_var.box);
  options_box->addStretch(1);
  connect(force_var.box, &QCheckBox::toggled, this, [this] { _persist(); });
  connect(inplace_var.box, &QCheckBox::toggled, this, [this] { _on_output_mode(); });
  grid->addWidget(options, 2, 0, 1, 3);

  auto* actions = new QWidget(card);
  auto* actions_box = new QHBoxLayout(actions);
  actions_box->setContentsMargins(0, 8, 0, 0);
  actions_box->setSpacing(0);
  start_btn = _btn(
      actions, qs("开始生成"), [this] { start_extract(); }, true);
  stop_btn = _btn(
      actions, qs("停止"), [this] { stop_extract(); }, false, true);
  stop_btn->setEnabled(false);
  open_btn = _btn(actions, qs("打开输出目录"), [this] { open_output(); });
  actions_box->addWidget(start_btn);
  actions_box->addSpacing(8);
  actions_box->addWidget(stop_btn);
  actions_box->addSpacing(8);
  actions_box->addWidget(open_btn);
  actions_box->addStretch(1);
  grid->addWidget(actions, 3, 0, 1, 3);
  page->addWidget(form_area);

  // Progress bar and status line.
  auto* progress_area = new QWidget(root);
  auto* progress_box = new QVBoxLayout(progress_area);
  progress_box->setContentsMargins(18, 0, 18, 8);
  progress_box->setSpacing(4);
  progress = new QProgressBar(progress_area);
  progress->setOrientation(Qt::Horizontal);
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->setFixedHeight(16);
  progress->setStyleSheet(
      QStringLiteral("QProgressBar { background-color: #F0F0F0; border: 1px solid %1; }"
                     "QProgressBar::chunk { background-color: %2; }")
          .arg(qs(BORDER), qs(ACCENT)));
  progress_box->addWidget(progress);
  status_label = new QLabel(qs("就绪"), progress_area);
  status_label->setFont(ui_font(9));
  status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status_label->setTextFormat(Qt::PlainText);
  status_label->setStyleSheet(
      QStringLiteral("color: %1; background-color: %2;").arg(qs(MUTED_FG), qs(PAGE_BG)));
  progress_box->addWidget(status_label);
  page->addWidget(progress_area);

  // Preview card: takes all the remaining room.
  auto* bottom_area = new QWidget(root);
  auto* bottom_box = new QVBoxLayout(bottom_area);
  bottom_box->setContentsMargins(18, 0, 18, 16);
  QFrame* preview_card = make_card(bottom_area, "preview_card");
  auto* card_box = new QVBoxLayout(preview_card);
  card_box->setContentsMargins(0, 0, 0, 0);
  card_box->setSpacing(0);
  card_box->addWidget(padded(preview_card,
                             make_label(preview_card, "最近预览", TEXT_FG, ui_font(11, true)),
                             {14, 12, 14, 6}, 0, Qt::AlignLeft));
  preview_label = new QLabel(qs(PREVIEW_PLACEHOLDER), preview_card);
  preview_label->setFont(ui_font(9));
  preview_label->setAlignment(Qt::AlignCenter);
  preview_label->setTextFormat(Qt::PlainText);
  // The thumbnail must never push the window larger.
  preview_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  preview_label->setStyleSheet(
      QStringLiteral("color: %1; background-color: #F5F5F5;").arg(qs(MUTED_FG)));
  card_box->addWidget(padded(preview_card, preview_label, {12, 0, 12, 12}, 1), 1);
  bottom_box->addWidget(preview_card, 1);
  page->addWidget(bottom_area, 1);

  // The widgets answer to their field names, for anyone inspecting the window.
  const std::pair<QWidget*, const char*> named[] = {
      {input_entry, "input_entry"},
      {output_entry, "output_entry"},
      {input_browse_btn, "input_browse_btn"},
      {output_browse_btn, "output_browse_btn"},
      {start_btn, "start_btn"},
      {stop_btn, "stop_btn"},
      {open_btn, "open_btn"},
      {progress, "progress"},
      {status_label, "status_label"},
      {preview_label, "preview_label"},
      {force_var.box, "force_var"},
      {inplace_var.box, "inplace_var"},
  };
  for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));

  _on_output_mode();
}

QPushButton* FontPreviewApp::_btn(QWidget* parent, const QString& text,
                                  std::function<void()> command, bool primary, bool danger) {
  auto* button = new QPushButton(text, parent);
  const char* bg = primary ? ACCENT : danger ? "#FFF1F0" : "#F5F5F5";
  const char* fg = primary ? "#FFFFFF" : danger ? DANGER : TEXT_FG;
  const char* hover = primary ? ACCENT_HOVER : danger ? "#FFCCC7" : "#E6E6E6";
  button->setProperty(BG_PROPERTY, qs(bg));
  button->setProperty(HOVER_PROPERTY, qs(hover));
  button->setProperty(FG_PROPERTY, qs(fg));
  button->setFont(ui_font(9));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoDefault(false);
  paint_button(button, qs(bg));
  button->installEventFilter(this);
  if (command) connect(button, &QPushButton::clicked, this, [command] { command(); });
  return button;
}

bool FontPreviewApp::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  // A press means the pointer is on the button even when no enter event came first (a click
  // synthesised without a pointer move), so it takes the hover colour too.
  const bool entering = event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress;
  const bool leaving = event->type() == QEvent::Leave;
  // A disabled button keeps whatever colour it had, hover included, until it is enabled again.
  if (button != nullptr && (entering || leaving) && button->isEnabled() &&
      button->property(BG_PROPERTY).isValid()) {
    paint_button(button, button->property(entering ? HOVER_PROPERTY : BG_PROPERTY).toString());
  }
  return QObject::eventFilter(watched, event);
}

void FontPreviewApp::_bind_traces() {
  for (QLineEdit* entry : {input_entry, output_entry}) {
    connect(entry, &QLineEdit::textChanged, this, [this] { _persist(); });
  }
}

void FontPreviewApp::_persist() {
  Settings data = Settings::object();
  data["input_dir"] = trimmed(input_var.get());
  data["output_dir"] = trimmed(output_var.get());
  data["name_filter"] = trimmed(filter_var);
  data["inplace"] = inplace_var.get();
  data["force"] = force_var.get();
  save_settings(data);
}

void FontPreviewApp::_on_output_mode() {
  const bool enabled = !inplace_var.get();
  output_entry->setEnabled(enabled);
  output_browse_btn->setEnabled(enabled);
  _persist();
}

void FontPreviewApp::browse_input() {
  const QString chosen =
      choose_folder(qs("选择字体文件夹"), folder_or_home(trimmed(input_var.get())));
  if (!chosen.isEmpty()) input_var.set(chosen);
}

void FontPreviewApp::browse_output() {
  const QString chosen =
      choose_folder(qs("选择预览图输出目录"),
                    folder_or_home(trimmed(output_var.get()), trimmed(input_var.get())));
  if (!chosen.isEmpty()) output_var.set(chosen);
}

}  // namespace font_preview_gui
