// What the window's job buttons do: the form checks, starting and stopping the job, what the
// window shows of it, and opening the output folder.
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "folder_text.h"
#include "font_preview_app.h"
#include "generate_font_previews.h"
#include "qt_text.h"

namespace font_preview_gui {

namespace gen = generate_font_previews;

namespace {

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The input folder of a job whose font folder field names input: its folder when it is a file.
fs::path input_folder(const fs::path& input) {
  std::error_code ec;
  if (!fs::is_regular_file(input, ec)) return input;
  return input.has_parent_path() ? input.parent_path() : fs::path(".");
}

// The fonts a job of the form runs: input alone when it is a file, whatever its extension, with
// its folder as the input folder; else every font under input. A non-empty lower-cased filter
// key keeps only the fonts whose path holds it.
std::pair<fs::path, std::vector<fs::path>> list_fonts(const fs::path& input,
                                                      const std::string& filter_key) {
  fs::path input_root = input_folder(input);
  std::vector<fs::path> fonts;
  if (input_root != input) {
    fonts.push_back(input);
  } else {
    fonts = gen::iter_font_files(input);
  }
  if (!filter_key.empty()) {
    std::erase_if(fonts, [&filter_key](const fs::path& font) {
      return !gen::name_filter_keeps(font, filter_key);
    });
  }
  return {std::move(input_root), std::move(fonts)};
}

}  // namespace

CollectedFonts FontPreviewApp::_collect_fonts() {
  const std::string raw = trimmed(input_var.get());
  if (raw.empty()) return {std::nullopt, {}, qs("请先选择字体文件夹")};
  const fs::path input = expand_folder_text(raw);
  if (!entry_exists(input)) {
    return {std::nullopt, {}, qs("找不到输入目录：") + path_qtext(input)};
  }
  auto [input_root, fonts] = list_fonts(input, gen::to_lower(trimmed(filter_var)));
  return {std::move(input_root), std::move(fonts), QString()};
}

std::optional<fs::path> FontPreviewApp::_output_root(const fs::path& input_root) {
  if (inplace_var.get()) return input_root;
  const std::string out = trimmed(output_var.get());
  if (out.empty()) {
    seams.show_message(QMessageBox::Warning, qs("请选择输出目录，或勾选「保存到字体同一目录」。"));
    return std::nullopt;
  }
  return expand_folder_text(out);
}

void FontPreviewApp::start_extract() {
  if (_running) return;
  CollectedFonts collected;
  try {
    collected = _collect_fonts();
  } catch (const std::exception& e) {
    seams.show_message(QMessageBox::Warning, QString::fromStdString(gen::sanitize_utf8(e.what())));
    return;
  }
  if (!collected.error.isEmpty()) {
    seams.show_message(QMessageBox::Warning, collected.error);
    return;
  }
  if (collected.fonts.empty()) {
    seams.show_message(QMessageBox::Information, qs("没有找到可处理的字体文件。"));
    return;
  }
  std::optional<fs::path> output_root = _output_root(*collected.input_root);
  if (!output_root) return;

  _running = true;
  _stop_event = std::make_shared<std::atomic_bool>(false);
  start_btn->setEnabled(false);
  stop_btn->setEnabled(true);
  progress->setMaximum(std::max<int>(1, static_cast<int>(collected.fonts.size())));
  progress->setValue(0);
  ExtractionJob job{*collected.input_root,
                    std::move(*output_root),
                    std::move(collected.fonts),
                    force_var.get(),
                    seams.render,
                    seams.jobs > 0 ? seams.jobs : gen::hardware_threads()};
  try {
    // Detached: neither the window nor the process ever waits for a job. A page thread's stack,
    // since a job of one font, or on one core, draws on this thread.
    gen::start_detached_page_thread(
        [link = _link, stop_event = _stop_event, job = std::move(job)]() mutable {
          _extract_worker(std::move(link), std::move(stop_event), std::move(job));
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
                                     std::shared_ptr<std::atomic_bool> stop_event,
                                     ExtractionJob job) {
  // The worker draws pages itself when a job has one page thread; it stays out of the window's
  // way as the page threads do.
  gen::lower_thread_priority();
  run_extraction_job(job, *stop_event, *link);
}

void FontPreviewApp::set_status(const QString& text) { _link->set_status(text); }

void FontPreviewApp::_apply_job_update(const JobUpdate& update) {
  if (update.progress) progress->setValue(*update.progress);
  if (update.status) status_label->setText(*update.status);
  if (update.preview) _show_preview(*update.preview);
  if (update.end) _extract_done(update.end->summary, update.end->last_out);
}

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
  _previews->request(path, seams.thumbnail);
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
    seams.show_message(QMessageBox::Information, qs("还没有可打开的输出目录。"));
    return;
  } else {
    path = gen::path_from_utf8(target);
  }
  path = normal_form(path);
  if (!entry_exists(path)) {
    seams.show_message(QMessageBox::Warning, qs("目录不存在：") + path_qtext(path));
    return;
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return;
  seams.open_url(QUrl::fromLocalFile(QString::fromStdU16String(absolute.u16string())));
}

void FontPreviewApp::open_catalog() {
  if (_catalog_busy) return;
  const std::string raw = trimmed(input_var.get());
  if (raw.empty()) {
    seams.show_message(QMessageBox::Warning, qs("请先选择字体文件夹"));
    return;
  }
  const fs::path input = expand_folder_text(raw);
  if (!entry_exists(input)) {
    seams.show_message(QMessageBox::Warning, qs("找不到输入目录：") + path_qtext(input));
    return;
  }
  const std::optional<fs::path> output_root = _output_root(input_folder(input));
  if (!output_root) return;
  if (const std::optional<CatalogFound> found = catalog_in(*output_root)) {
    _catalog_done(*found);
    return;
  }
  if (_running) {
    // The job writes the catalogue as it ends; a second writer now would only race it.
    seams.show_message(QMessageBox::Information, qs("正在生成，结束后即可查找字体。"));
    return;
  }
  _catalog_busy = true;
  catalog_btn->setEnabled(false);
  _status_before_catalog = status_label->text();
  status_label->setText(qs("正在写入字体索引…"));
  const int jobs = seams.jobs > 0 ? seams.jobs : gen::hardware_threads();
  try {
    gen::start_detached_page_thread([link = _link, this, input,
                                     key = gen::to_lower(trimmed(filter_var)), out = *output_root,
                                     jobs]() mutable {
      _catalog_worker(std::move(link), this, std::move(input), std::move(key), std::move(out),
                      jobs);
    });
  } catch (const std::system_error& e) {
    _catalog_done({CatalogFound::Kind::failed, {}, QString::fromLocal8Bit(e.what())});
  }
}

void FontPreviewApp::_catalog_worker(std::shared_ptr<JobLink> link, FontPreviewApp* app,
                                     fs::path input, std::string filter_key, fs::path output_root,
                                     int jobs) {
  gen::lower_thread_priority();
  CatalogFound found;
  try {
    const auto [input_root, fonts] = list_fonts(input, filter_key);
    found = find_catalog(fonts, input_root, output_root, jobs);
  } catch (const std::exception& e) {
    found = {CatalogFound::Kind::failed, {}, QString::fromStdString(gen::sanitize_utf8(e.what()))};
  }
  try {
    // Runs only while the window exists: the link's deliveries die with it.
    link->post([app, found = std::move(found)] { app->_catalog_done(found); });
  } catch (...) {
    // No window left to tell.
  }
}

void FontPreviewApp::_catalog_done(const CatalogFound& found) {
  if (_catalog_busy) {
    _catalog_busy = false;
    catalog_btn->setEnabled(true);
    // Unless a job has said something since.
    if (status_label->text() == qs("正在写入字体索引…")) {
      status_label->setText(_status_before_catalog);
    }
  }
  switch (found.kind) {
    case CatalogFound::Kind::page: {
      std::error_code ec;
      const fs::path absolute = fs::absolute(found.path, ec);
      if (!ec) seams.open_url(QUrl::fromLocalFile(QString::fromStdU16String(absolute.u16string())));
      break;
    }
    case CatalogFound::Kind::nothing:
      seams.show_message(QMessageBox::Information, qs("输出目录里还没有预览图，请先开始生成。"));
      break;
    case CatalogFound::Kind::foreign:
      seams.show_message(
          QMessageBox::Warning,
          qs("这个文件不是本程序写的，已保留，字体索引没有写入：") + path_qtext(found.path));
      break;
    case CatalogFound::Kind::failed:
      seams.show_message(QMessageBox::Warning, qs("字体索引写入失败：") + found.message);
      break;
  }
}

}  // namespace font_preview_gui
