// The window's construction, its form and settings, the folder pickers and its place on the
// screen.
#include "font_preview_app.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "font_preview_gui.h"
#include "qt_text.h"
#include "resources.h"
#include "settings.h"

namespace font_preview_gui {

namespace {

QString folder_or_home(const std::string& first, const std::string& second = {}) {
  if (!first.empty()) return QString::fromStdString(first);
  if (!second.empty()) return QString::fromStdString(second);
  return QDir::homePath();
}

// The seams left empty filled with the program's own, the dialogs parented to root.
AppSeams with_defaults(AppSeams seams, QWidget* root) {
  if (!seams.choose_folder) {
    seams.choose_folder = [root](const QString& title, const QString& start) {
      return QFileDialog::getExistingDirectory(root, title, start);
    };
  }
  if (!seams.show_message) {
    seams.show_message = [root](QMessageBox::Icon icon, const QString& text) {
      QMessageBox box(icon, qs(APP_NAME), text, QMessageBox::Ok, root);
      box.setTextFormat(Qt::PlainText);  // a path or file name is never markup
      box.exec();
    };
  }
  if (!seams.open_url) seams.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (!seams.render) {
    // The window draws each font's own picture: face 0 at its default.
    seams.render = [](const fs::path& font, const fs::path& out, const fs::path& input_root) {
      generate_font_previews::render_preview(font, out, 0, 0, input_root);
    };
  }
  if (!seams.thumbnail) seams.thumbnail = preview_thumbnail;
  return seams;
}

}  // namespace

QString TextVar::get() const { return field->text(); }
void TextVar::set(const QString& text) const { field->setText(text); }
bool FlagVar::get() const { return box->isChecked(); }
void FlagVar::set(bool on) const { box->setChecked(on); }

FontPreviewApp::FontPreviewApp(QWidget* root_window, AppSeams app_seams)
    : seams(with_defaults(std::move(app_seams), root_window)), root(root_window) {
  root->hide();
  root->setWindowTitle(qs(APP_NAME));
  apply_window_icon(root);
  version = read_app_version();

  _stop_event = std::make_shared<std::atomic_bool>(false);
  _link = std::make_shared<JobLink>(this, [this](const JobUpdate& u) { _apply_job_update(u); });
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
  _center_and_show();
}

FontPreviewApp::~FontPreviewApp() {
  _link->detach();
  // The thumbnail thread ends while everything it may reach still exists.
  _previews.reset();
}

void FontPreviewApp::_center_and_show() {
  // The frame's thickness is known once the system's window exists; where the system tells it
  // only after the window is shown, it counts as none here.
  root->winId();
  const QMargins frame = root->windowHandle() ? root->windowHandle()->frameMargins() : QMargins();
  ScreenArea screen{QRect(0, 0, WINDOW_W, WINDOW_H), QRect(0, 0, WINDOW_W, WINDOW_H)};
  if (seams.screen) {
    screen = *seams.screen;
  } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = {primary->geometry(), primary->availableGeometry()};
  }
  const WindowPlacement place = place_window(screen, frame);
  // Set first, so that neither the layout's own minimum nor the resize can make the window
  // larger than the screen holds.
  root->setMinimumSize(place.minimum);
  root->resize(place.size);
  if (QLayout* layout = root->layout()) layout->activate();
  root->move(place.position);
  root->show();
  root->raise();
  root->activateWindow();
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
      seams.choose_folder(qs("选择字体文件夹"), folder_or_home(trimmed(input_var.get())));
  if (!chosen.isEmpty()) input_var.set(chosen);
}

void FontPreviewApp::browse_output() {
  const QString chosen =
      seams.choose_folder(qs("选择预览图输出目录"),
                          folder_or_home(trimmed(output_var.get()), trimmed(input_var.get())));
  if (!chosen.isEmpty()) output_var.set(chosen);
}

}  // namespace font_preview_gui
