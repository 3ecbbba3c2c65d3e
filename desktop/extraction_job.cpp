// The window's batch job: the form checks, the worker thread, and what the window shows of it.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <system_error>

#include "font_preview_gui.h"
#include "generate_font_previews.h"

namespace font_preview_gui {

namespace {

namespace gen = generate_font_previews;

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

std::string trimmed(const QString& text) { return gen::trim(text.toUtf8().toStdString()); }

QString path_qtext(const fs::path& path) { return QString::fromStdString(gen::path_text(path)); }

fs::path from_utf8(const std::string& text) { return gen::path_from_utf8(text); }

// The path without empty or "." components and without a trailing separator.
fs::path normal_form(fs::path path) {
  path.make_preferred();
  // The root as written, not root_path(): on Windows that keeps a "/" that make_preferred has
  // replaced, and drops one of the two backslashes that open a network share.
  const fs::path::string_type& text = path.native();
  fs::path out = text.substr(0, text.size() - path.relative_path().native().size());
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") out /= part;
  }
  return out.empty() ? fs::path(".") : out;
}

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

fs::path expand_folder_text(const std::string& text) {
  // "~" always has a home here (the root at worst); an unknown user leaves the text as typed.
  const std::optional<std::string> expanded =
      gen::expand_home(text, [](const std::string& user) -> std::optional<fs::path> {
        return user.empty() ? gen::home_folder_or_root() : gen::user_home_folder(user);
      });
  return normal_form(from_utf8(expanded.value_or(text)));
}

CollectedFonts FontPreviewApp::_collect_fonts() {
  const std::string raw = trimmed(input_var.get());
  if (raw.empty()) return {std::nullopt, {}, qs("请先选择字体文件夹")};
  fs::path input_root = expand_folder_text(raw);
  if (!entry_exists(input_root)) {
    return {std::nullopt, {}, qs("找不到输入目录：") + path_qtext(input_root)};
  }
  std::vector<fs::path> fonts;
  std::error_code ec;
  if (fs::is_regular_file(input_root, ec)) {
    fonts.push_back(input_root);
    input_root = input_root.has_parent_path() ? input_root.parent_path() : fs::path(".");
  } else {
    fonts = gen::iter_font_files(input_root);
  }
  const std::string key = gen::to_lower(trimmed(filter_var));
  if (!key.empty()) {
    std::erase_if(fonts,
                  [&key](const fs::path& font) { return !gen::name_filter_keeps(font, key); });
  }
  return {input_root, std::move(fonts), QString()};
}

void FontPreviewApp::start_extract() {
  if (_running) return;
  CollectedFonts collected;
  try {
    collected = _collect_fonts();
  } catch (const std::exception& e) {
    show_message(QMessageBox::Warning, QString::fromStdString(gen::sanitize_utf8(e.what())));
    return;
  }
  if (!collected.error.isEmpty()) {
    show_message(QMessageBox::Warning, collected.error);
    return;
  }
  if (collected.fonts.empty()) {
    show_message(QMessageBox::Information, qs("没有找到可处理的字体文件。"));
    return;
  }
  fs::path output_root;
  if (inplace_var.get()) {
    output_root = *collected.input_root;
  } else {
    const std::string out = trimmed(output_var.get());
    if (out.empty()) {
      show_message(QMessageBox::Warning, qs("请选择输出目录，或勾选「保存到字体同一目录」。"));
      return;
    }
    output_root = expand_folder_text(out);
  }

  _running = true;
  _stop_event = std::make_shared<std::atomic_bool>(false);
  start_btn->setEnabled(false);
  stop_btn->setEnabled(true);
  progress->setMaximum(std::max<int>(1, static_cast<int>(collected.fonts.size())));
  progress->setValue(0);
  try {
    // Detached: neither the window nor the process ever waits for a job.
    gen::start_detached_page_thread([link = _link, stop_event = _stop_event, render = render,
                                     input_root = *collected.input_root, output_root,
                                     fonts = std::move(collected.fonts),
                                     force = force_var.get()]() mutable {
      _extract_worker(std::move(link), std::move(stop_event), std::move(render),
                      std::move(input_root), std::move(output_root), std::move(fonts), force);
    });
  } catch (const std::system_error&) {
    _extract_done(qs("成功 0，跳过 0，失败 0"), std::nullopt);
  }
}

void FontPreviewApp::stop_extract() {
  if (!_running) return;
  _stop_event->store(true);
  set_status(qs("正在停止…"));
}

void FontPreviewApp::_extract_worker(std::shared_ptr<JobLink> link,
                                     std::shared_ptr<std::atomic_bool> stop_event, RenderFn render,
                                     fs::path input_root, fs::path output_root,
                                     std::vector<fs::path> fonts, bool force) {
  int ok = 0;
  int skipped = 0;
  int failed = 0;
  const int total = static_cast<int>(fonts.size());
  std::optional<fs::path> last_out;
  try {
    for (int i = 1; i <= total; ++i) {
      if (stop_event->load()) break;
      const fs::path& font = fonts[static_cast<std::size_t>(i - 1)];
      const fs::path out = gen::relative_output(font, input_root, output_root);
      link->set_progress(i);
      link->set_status(
          QStringLiteral("[%1/%2] %3").arg(i).arg(total).arg(path_qtext(font.filename())));
      if (!force && entry_exists(out)) {
        ++skipped;
        continue;
      }
      try {
        render(font, out, input_root);
      } catch (...) {
        // The window shows only the count of failures, not which font failed or why.
        ++failed;
        continue;
      }
      ++ok;
      last_out = out;
      link->show_preview(out);
    }
  } catch (...) {
    // Left the loop early, most likely because the window is gone; the job ends here.
  }
  try {
    QString summary =
        QString::fromUtf8("成功 %1，跳过 %2，失败 %3").arg(ok).arg(skipped).arg(failed);
    if (stop_event->load()) summary.prepend(qs("已停止。 "));
    link->finish(summary, last_out);
  } catch (...) {
    // No window left to tell.
  }
}

void FontPreviewApp::set_status(const QString& text) { _link->set_status(text); }

void FontPreviewApp::_extract_done(const QString& summary,
                                   const std::optional<fs::path>& last_out) {
  _running = false;
  start_btn->setEnabled(true);
  stop_btn->setEnabled(false);
  status_label->setText(summary);
  if (last_out) _show_preview(*last_out);
}

void FontPreviewApp::_show_preview(const fs::path& path) {
  _last_preview = path;
  // Decoding and scaling a page takes longer than the worker takes to write the next one.
  _previews->request(path, thumbnail);
}

void FontPreviewApp::_show_thumbnail(const fs::path& page, const QImage& picture) {
  _preview_photo = QPixmap::fromImage(picture);
  // Either one replaces whatever the label showed before.
  if (_preview_photo.isNull()) {
    preview_label->setText(path_qtext(page));
  } else {
    preview_label->setPixmap(_preview_photo);
  }
}

void FontPreviewApp::open_output() {
  const std::string input = trimmed(input_var.get());
  const std::string output = trimmed(output_var.get());
  std::string target = inplace_var.get() ? input : output.empty() ? input : output;
  fs::path path;
  if (_last_preview) {
    // The folder of the latest picture: for a font tree, its mirrored sub-folder.
    path = _last_preview->has_parent_path() ? _last_preview->parent_path() : fs::path(".");
  } else if (target.empty()) {
    show_message(QMessageBox::Information, qs("还没有可打开的输出目录。"));
    return;
  } else {
    path = from_utf8(target);
  }
  path = normal_form(path);
  if (!entry_exists(path)) {
    show_message(QMessageBox::Warning, qs("目录不存在：") + path_qtext(path));
    return;
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return;
  open_url(QUrl::fromLocalFile(QString::fromStdU16String(absolute.u16string())));
}

}  // namespace font_preview_gui
