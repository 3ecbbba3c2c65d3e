// FontPreviewApp, the controller of the program's one window: it builds the window on the root
// it is given, keeps the form saved, and runs the batch jobs.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extraction_job.h"
#include "generate_font_previews.h"
#include "job_catalog.h"
#include "job_link.h"
#include "preview_maker.h"
#include "window_placement.h"

class QCheckBox;
class QEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace font_preview_gui {

namespace fs = std::filesystem;

// An observable text of the form: the field that shows it holds the value, and the field's
// textChanged signal is the change notification.
struct TextVar {
  QLineEdit* field = nullptr;
  QString get() const;
  void set(const QString& text) const;
};

// An observable flag of the form, held by its check box; toggled is the notification.
struct FlagVar {
  QCheckBox* box = nullptr;
  bool get() const;
  void set(bool on) const;
};

// What the form names for a job: the input folder, its fonts, or the message that stops it.
struct CollectedFonts {
  std::optional<fs::path> input_root;
  std::vector<fs::path> fonts;
  QString error;
};

// What the window reaches beyond itself. A member left empty is the program's own: the system's
// folder picker, message boxes and opener, render_preview, preview_thumbnail, a page thread per
// processor and the primary screen. Tests replace members to answer dialogs, watch the opener, draw
// pages of their own or stand in a screen of a given size.
struct AppSeams {
  std::function<QString(const QString& title, const QString& start)> choose_folder;
  std::function<void(QMessageBox::Icon icon, const QString& text)> show_message;
  std::function<void(const QUrl& url)> open_url;
  RenderFn render;
  ThumbnailFn thumbnail;
  int jobs = 0;  // pages a job draws at once; 0 for one per processor
  std::optional<ScreenArea> screen;
};

class FontPreviewApp : public QObject {
  Q_OBJECT

 public:
  // Builds the window on root and shows it.
  explicit FontPreviewApp(QWidget* root, AppSeams seams = {});
  ~FontPreviewApp() override;

  // What the window's buttons do, on the GUI thread.
  void browse_input();
  void browse_output();
  void start_extract();
  void stop_extract();
  void open_output();
  void open_catalog();

  // Shows text in the status line; callable from any thread.
  void set_status(const QString& text);

 protected:
  // Paints buttons in their hover colours as the pointer comes and goes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tests and benchmarks look at the private state through this (font_preview_app_probe.h).
  friend struct AppProbe;

  void _center_and_show();
  void _build_ui();
  QWidget* _build_header();
  QWidget* _build_form();
  void _add_folder_row(QGridLayout* grid, int row, const char* label, QLineEdit* entry,
                       QPushButton* button);
  QWidget* _build_options(QWidget* card);
  QWidget* _build_actions(QWidget* card);
  QWidget* _build_progress();
  QWidget* _build_preview();
  // Makes one of the window's push buttons; primary wins over danger.
  QPushButton* _btn(QWidget* parent, const QString& text, std::function<void()> command,
                    bool primary = false, bool danger = false);
  void _bind_traces();
  void _persist();
  void _on_output_mode();

  CollectedFonts _collect_fonts();
  // Where a job of the form writes, input_root being the form's; nothing, after a warning, when
  // the form names no output folder.
  std::optional<fs::path> _output_root(const fs::path& input_root);
  // The job's worker thread: runs the job and tells the window through link.
  static void _extract_worker(std::shared_ptr<JobLink> link,
                              std::shared_ptr<std::atomic_bool> stop_event, ExtractionJob job);
  // Applies what a job's worker emitted, in the order progress, status, preview, end.
  void _apply_job_update(const JobUpdate& update);
  void _extract_done(const QString& summary, const std::optional<fs::path>& last_out);
  // Hands path to the preview pane; its thumbnail is made off the GUI thread.
  void _show_preview(const fs::path& path);
  // Shows a finished thumbnail of page, or the page's path when picture is null.
  void _show_thumbnail(const fs::path& page, const QImage& picture);
  // Finds the catalogue of the form's fonts, writing it from their pictures when missing, on a
  // thread of its own, and hands what it found to _catalog_done on the GUI thread.
  static void _catalog_worker(std::shared_ptr<JobLink> link, FontPreviewApp* app, fs::path input,
                              std::string filter_key, fs::path output_root, int jobs);
  // Opens the catalogue's page, or says why there is none to open.
  void _catalog_done(const CatalogFound& found);

  AppSeams seams;
  QWidget* root;
  std::string version;

  bool _running = false;
  std::shared_ptr<std::atomic_bool> _stop_event;
  QPixmap _preview_photo;
  std::optional<fs::path> _last_preview;
  bool _catalog_busy = false;  // a catalogue is being looked for or written for the button
  QString _status_before_catalog;
  std::shared_ptr<JobLink> _link;
  std::unique_ptr<PreviewMaker> _previews;

  TextVar input_var;
  TextVar output_var;
  QString filter_var;  // from the settings file only; no control shows it
  FlagVar inplace_var;
  FlagVar force_var;

  QLineEdit* input_entry = nullptr;
  QLineEdit* output_entry = nullptr;
  QPushButton* input_browse_btn = nullptr;
  QPushButton* output_browse_btn = nullptr;
  QPushButton* start_btn = nullptr;
  QPushButton* stop_btn = nullptr;
  QPushButton* open_btn = nullptr;
  QPushButton* catalog_btn = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* status_label = nullptr;
  QLabel* preview_label = nullptr;
};

}  // namespace font_preview_gui
