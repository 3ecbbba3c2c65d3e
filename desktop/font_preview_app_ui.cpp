// The window's widgets and look: header, form, progress and preview, and the push buttons.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <utility>

#include "font_preview_app.h"
#include "font_preview_gui.h"
#include "generate_font_previews.h"
#include "qt_text.h"
#include "resources.h"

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

// A vertical box without spacing, with the given margins.
QVBoxLayout* column(QWidget* owner, QMargins margins) {
  auto* box = new QVBoxLayout(owner);
  box->setContentsMargins(margins);
  box->setSpacing(0);
  return box;
}

// A horizontal box without spacing, with the given margins.
QHBoxLayout* row(QWidget* owner, QMargins margins) {
  auto* box = new QHBoxLayout(owner);
  box->setContentsMargins(margins);
  box->setSpacing(0);
  return box;
}

QLabel* make_label(QWidget* parent, const QString& text, const char* colour, const QFont& font) {
  auto* label = new QLabel(text, parent);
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

}  // namespace

void FontPreviewApp::_build_ui() {
  substitute_ui_font(UI_FONT_FAMILY);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  root->setObjectName(QStringLiteral("page"));
  root->setStyleSheet(QStringLiteral("QWidget#page { background-color: %1; }").arg(qs(PAGE_BG)));
  root->setFont(ui_font(9));

  QVBoxLayout* page = column(root, {});
  page->addWidget(_build_header());
  page->addWidget(_build_form());
  page->addWidget(_build_progress());
  page->addWidget(_build_preview(), 1);

  // The widgets answer to their field names, for anyone inspecting the window.
  const std::pair<QWidget*, const char*> named[] = {
      {input_entry, "input_entry"},
      {output_entry, "output_entry"},
      {input_browse_btn, "input_browse_btn"},
      {output_browse_btn, "output_browse_btn"},
      {start_btn, "start_btn"},
      {stop_btn, "stop_btn"},
      {open_btn, "open_btn"},
      {catalog_btn, "catalog_btn"},
      {progress, "progress"},
      {status_label, "status_label"},
      {preview_label, "preview_label"},
      {force_var.box, "force_var"},
      {inplace_var.box, "inplace_var"},
  };
  for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));

  _on_output_mode();
}

QWidget* FontPreviewApp::_build_header() {
  // A fixed 72 pixels whatever it holds, the subtitle pinned at (22, 46).
  auto* header = new QFrame(root);
  header->setObjectName(QStringLiteral("header"));
  header->setFixedHeight(HEADER_H);
  header->setStyleSheet(
      QStringLiteral("QFrame#header { background-color: %1; border: none; }").arg(qs(HEADER_BG)));
  auto* title_row = new QWidget(header);
  QHBoxLayout* title_box = row(title_row, {22, 14, 22, 14});
  title_box->addWidget(make_label(title_row, qs(APP_NAME), "#FFFFFF", ui_font(16, true)), 0,
                       Qt::AlignVCenter);
  QLabel* version_label =
      make_label(title_row, qs("v") + QString::fromStdString(version), "#D6E4FF", ui_font(10));
  version_label->setContentsMargins(0, 6, 0, 0);
  title_box->addSpacing(10);
  title_box->addWidget(version_label, 0, Qt::AlignVCenter);
  title_box->addStretch(1);
  QVBoxLayout* header_box = column(header, {});
  header_box->addWidget(title_row);
  header_box->addStretch(1);
  QLabel* subtitle = make_label(header, qs(SUBTITLE), "#E6F4FF", ui_font(9));
  subtitle->adjustSize();
  subtitle->move(22, 46);
  subtitle->raise();
  return header;
}

QWidget* FontPreviewApp::_build_form() {
  auto* area = new QWidget(root);
  QVBoxLayout* area_box = column(area, {18, 12, 18, 8});
  QFrame* card = make_card(area, "form_card");
  area_box->addWidget(card);
  auto* grid = new QGridLayout(card);
  grid->setContentsMargins(16, 14, 16, 14);
  grid->setHorizontalSpacing(0);
  grid->setVerticalSpacing(0);
  grid->setColumnStretch(1, 1);

  input_entry = input_var.field;
  output_entry = output_var.field;
  input_browse_btn = _btn(card, qs("浏览..."), [this] { browse_input(); });
  output_browse_btn = _btn(card, qs("浏览..."), [this] { browse_output(); });
  _add_folder_row(grid, 0, "字体文件夹", input_entry, input_browse_btn);
  _add_folder_row(grid, 1, "输出目录", output_entry, output_browse_btn);
  grid->addWidget(_build_options(card), 2, 0, 1, 3);
  grid->addWidget(_build_actions(card), 3, 0, 1, 3);
  return area;
}

void FontPreviewApp::_add_folder_row(QGridLayout* grid, int row_index, const char* label_text,
                                     QLineEdit* entry, QPushButton* button) {
  QWidget* card = grid->parentWidget();
  // The field keeps one pixel of its own around the text, so 4 pixels of padding give the text
  // 5 pixels of room above and below inside the ring.
  const QString entry_style =
      QStringLiteral(
          "QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
          " padding: 4px 4px; }"
          "QLineEdit:focus { border-color: %4; }"
          "QLineEdit:disabled { background-color: #F5F5F5; color: %5; }")
          .arg(qs(CARD_BG), qs(TEXT_FG), qs(BORDER), qs(ACCENT), qs(DISABLED_FG));
  QLabel* label = make_label(card, qs(label_text), TEXT_FG, ui_font(10));
  grid->addWidget(padded(card, label, {0, 5, 10, 5}, 0, Qt::AlignLeft | Qt::AlignVCenter),
                  row_index, 0);
  entry->setParent(card);
  entry->setFont(ui_font(10));
  entry->setStyleSheet(entry_style);
  grid->addWidget(padded(card, entry, {0, 5, 0, 5}, 1), row_index, 1);
  grid->addWidget(padded(card, button, {8, 5, 0, 5}, 0, Qt::AlignCenter), row_index, 2);
}

QWidget* FontPreviewApp::_build_options(QWidget* card) {
  auto* options = new QWidget(card);
  QHBoxLayout* box = row(options, {0, 8, 0, 4});
  for (QCheckBox* check : {force_var.box, inplace_var.box}) {
    check->setParent(options);
    check->setFont(ui_font(9));
    // No padding: the style's own focus-frame room would make the row taller than its text
    // needs, and the preview pane below gets what the rows leave.
    check->setStyleSheet(
        QStringLiteral("QCheckBox { background-color: %1; color: %2; padding: 0px; }")
            .arg(qs(CARD_BG), qs(TEXT_FG)));
    QPalette palette = check->palette();
    palette.setColor(QPalette::Base, QColor(qs(CARD_BG)));
    check->setPalette(palette);
  }
  box->addWidget(force_var.box);
  box->addSpacing(24);
  box->addWidget(inplace_var.box);
  box->addStretch(1);
  connect(force_var.box, &QCheckBox::toggled, this, [this] { _persist(); });
  connect(inplace_var.box, &QCheckBox::toggled, this, [this] { _on_output_mode(); });
  return options;
}

QWidget* FontPreviewApp::_build_actions(QWidget* card) {
  auto* actions = new QWidget(card);
  QHBoxLayout* box = row(actions, {0, 8, 0, 0});
  start_btn = _btn(
      actions, qs("开始生成"), [this] { start_extract(); }, true);
  stop_btn = _btn(
      actions, qs("停止"), [this] { stop_extract(); }, false, true);
  stop_btn->setEnabled(false);
  open_btn = _btn(actions, qs("打开输出目录"), [this] { open_output(); });
  catalog_btn = _btn(actions, qs("查找字体"), [this] { open_catalog(); });
  box->addWidget(start_btn);
  box->addSpacing(8);
  box->addWidget(stop_btn);
  box->addSpacing(8);
  box->addWidget(open_btn);
  box->addSpacing(8);
  box->addWidget(catalog_btn);
  box->addStretch(1);
  return actions;
}

QWidget* FontPreviewApp::_build_progress() {
  auto* area = new QWidget(root);
  QVBoxLayout* box = column(area, {18, 0, 18, 8});
  box->setSpacing(4);
  progress = new QProgressBar(area);
  progress->setOrientation(Qt::Horizontal);
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->setFixedHeight(16);
  progress->setStyleSheet(
      QStringLiteral("QProgressBar { background-color: #F0F0F0; border: 1px solid %1; }"
                     "QProgressBar::chunk { background-color: %2; }")
          .arg(qs(BORDER), qs(ACCENT)));
  box->addWidget(progress);
  status_label = new QLabel(qs("就绪"), area);
  status_label->setFont(ui_font(9));
  status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status_label->setTextFormat(Qt::PlainText);
  status_label->setStyleSheet(
      QStringLiteral("color: %1; background-color: %2;").arg(qs(MUTED_FG), qs(PAGE_BG)));
  box->addWidget(status_label);
  return area;
}

QWidget* FontPreviewApp::_build_preview() {
  // Takes all the room the other parts leave.
  auto* area = new QWidget(root);
  QVBoxLayout* area_box = column(area, {18, 0, 18, 16});
  QFrame* card = make_card(area, "preview_card");
  QVBoxLayout* card_box = column(card, {});
  card_box->addWidget(padded(card, make_label(card, qs("最近预览"), TEXT_FG, ui_font(11, true)),
                             {14, 12, 14, 6}, 0, Qt::AlignLeft));
  preview_label = new QLabel(qs(PREVIEW_PLACEHOLDER), card);
  preview_label->setFont(ui_font(9));
  preview_label->setAlignment(Qt::AlignCenter);
  preview_label->setTextFormat(Qt::PlainText);
  // The thumbnail must never push the window larger.
  preview_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  preview_label->setStyleSheet(
      QStringLiteral("color: %1; background-color: #F5F5F5;").arg(qs(MUTED_FG)));
  card_box->addWidget(padded(card, preview_label, {12, 0, 12, 12}, 1), 1);
  area_box->addWidget(card, 1);
  return area;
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

}  // namespace font_preview_gui
