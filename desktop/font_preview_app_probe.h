// The window's private state as tests and benchmarks look at it: what a user cannot read off the
// widgets (whether a job runs, the page last handed to the preview pane, whether its thumbnail
// is still being made), and the seams, which a test may change between jobs.
#pragma once

#include <QPixmap>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "font_preview_app.h"

namespace font_preview_gui {

struct AppProbe {
  static AppSeams& seams(FontPreviewApp& app) { return app.seams; }
  static bool running(const FontPreviewApp& app) { return app._running; }
  static const std::optional<std::filesystem::path>& last_preview(const FontPreviewApp& app) {
    return app._last_preview;
  }
  static const QPixmap& preview_photo(const FontPreviewApp& app) { return app._preview_photo; }
  // No thumbnail waiting, being made, or made but not yet shown.
  static bool previews_idle(FontPreviewApp& app) { return app._previews->idle(); }
  // The name filter read from the settings file, which no control shows.
  static const QString& filter(const FontPreviewApp& app) { return app.filter_var; }
  static void set_filter(FontPreviewApp& app, const QString& text) { app.filter_var = text; }
  static void show_preview(FontPreviewApp& app, const std::filesystem::path& page) {
    app._show_preview(page);
  }
  // Whether the latest job's worker has not returned yet: it holds the job's stop flag till then.
  static bool worker_alive(const FontPreviewApp& app) { return app._stop_event.use_count() > 1; }
  static bool stop_requested(const FontPreviewApp& app) { return app._stop_event->load(); }
  static std::weak_ptr<JobLink> link(const FontPreviewApp& app) { return app._link; }
};

}  // namespace font_preview_gui
