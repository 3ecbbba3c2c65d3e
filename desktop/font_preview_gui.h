// The desktop program: its entry point and FontPreviewApp, the controller of its one window.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job_link.h"
#include "preview_maker.h"

class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace font_preview_gui {

namespace fs = std::filesystem;

// The window's palette.
inline constexpr const char* PAGE_BG = "#E8E8E8";
inline constexpr const char* CARD_BG = "#FFFFFF";
inline constexpr const char* HEADER_BG = "#1677FF";
inline constexpr const char* TEXT_FG = "#1F1F1F";
inline constexpr const char* MUTED_FG = "#666666";
inline constexpr const char* ACCENT = "#1677FF";
inline constexpr const char* ACCENT_HOVER = "#0958D9";
inline constexpr const char* DANGER = "#D4380D";
inline constexpr const char* BORDER = "#D9D9D9";

// Every text of the window is set in this family; missing families fall back (platform.h).
inline constexpr const char* UI_FONT_FAMILY = "Microsoft YaHei UI";

inline constexpr int WINDOW_W = 920;
inline constexpr int WINDOW_H = 680;
inline constexpr int WINDOW_MIN_W = 820;
inline constexpr int WINDOW_MIN_H = 600;
inline constexpr int HEADER_H = 72;

// The desktop program's entry: runs the window until it is closed and returns the exit
// status, always 0. The application is left standing, so the caller ends the process at once
// (app_main.cpp) rather than wait for a job's worker.
int main(int argc, char** argv);

// Where the window's top-left corner goes on a screen of the given size: centred, never negative.
QPoint window_position(QSize screen);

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

// Draws one font's page to a JPG path; render_preview in production. The input folder is the
// job's, for the font's path the picture names.
using RenderFn =
    std::function<void(const fs::path& font, const fs::path& out, const fs::path& input_root)>;

// What the form names for a job: the input folder, its fonts, or the message that stops it.
struct CollectedFonts {
  std::optional<fs::path> input_root;
  std::vector<fs::path> fonts;
  QString error;
};

// A folder text as the window uses it: "~" or "~user" at its start expanded to that home
// folder, separators unified, no "." components or trailing separator; not made absolute.
fs::path expand_folder_text(const std::string& text);

// The window's controller: builds the window on root, keeps the form saved and runs the jobs.
class FontPreviewApp : public QObject {
  Q_OBJECT

 public:
  // Builds and shows the window; screen stands in for the primary screen's size when given.
  explicit FontPreviewApp(QWidget* root, std::optional<QSize> screen = std::nullopt);
  ~FontPreviewApp() override;

  // Seams with production defaults, so tests can answer dialogs and watch the opener.
  std::function<QString(const QString& title, const QString& start)> choose_folder;
  std::function<void(QMessageBox::Icon icon, const QString& text)> show_message;
  std::function<void(const QUrl& url)> open_url;
  RenderFn render;
  ThumbnailFn thumbnail;

  QWidget* root;
  std::string version;

  bool _running = false;
  std::shared_ptr<std::atomic_bool> _stop_event;
  QPixmap _preview_photo;
  std::optional<fs::path> _last_preview;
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
  QProgressBar* progress = nullptr;
  QLabel* status_label = nullptr;
  QLabel* preview_label = nullptr;

  void _center_and_show(std::optional<QSize> screen = std::nullopt);
  void _build_ui();
  // Makes one of the window's push buttons; primary wins over danger.
  QPushButton* _btn(QWidget* parent, const QString& text, std::function<void()> command,
                    bool primary = false, bool danger = false);
  void _bind_traces();
  void _persist();
  void _on_output_mode();
  void browse_input();
  void browse_output();

  CollectedFonts _collect_fonts();
  void start_extract();
  void stop_extract();
  void open_output();
  // The job itself, on the worker thread: it sees nothing of the window but what it is given.
  static void _extract_worker(std::shared_ptr<JobLink> link,
                              std::shared_ptr<std::atomic_bool> stop_event, RenderFn render,
                              fs::path input_root, fs::path output_root,
                              std::vector<fs::path> fonts, bool force);
  // Shows text in the status line; callable from any thread.
  void set_status(const QString& text);
  void _extract_done(const QString& summary, const std::optional<fs::path>& last_out);
  // Hands path to the preview pane; its thumbnail is made off the GUI thread.
  void _show_preview(const fs::path& path);
  // Shows a finished thumbnail of page, or the page's path when picture is null.
  void _show_thumbnail(const fs::path& page, const QImage& picture);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace font_preview_gui
