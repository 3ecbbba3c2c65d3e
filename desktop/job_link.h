// How a job's worker, and anyone else off the GUI thread, changes what the window shows.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace font_preview_gui {

namespace fs = std::filesystem;

class FontPreviewApp;

// The worker's only way back to the window. Each kind of update keeps only its latest value
// until the GUI thread takes them all in one delivery, and at most one delivery is queued, so
// however fast a job runs the GUI thread's queue cannot grow. A delivery applies the end of a
// job after everything else it carries: the summary follows the last font's status, and a
// status posted before the end (a late Stop) never replaces it.
class JobLink : public std::enable_shared_from_this<JobLink> {
 public:
  explicit JobLink(FontPreviewApp* app) : app_(app) {}

  // Each of these throws std::runtime_error once the window is gone.
  void set_progress(int value);
  void set_status(const QString& text);
  void show_preview(const fs::path& page);
  void finish(const QString& summary, const std::optional<fs::path>& last_out);
  // Called as the window goes away: every later update fails.
  void detach();

 private:
  struct JobEnd {
    QString summary;
    std::optional<fs::path> last_out;
  };
  struct Pending {
    std::optional<int> progress;
    std::optional<QString> status;
    std::optional<fs::path> preview;
    std::optional<JobEnd> end;
  };

  // Runs change on the pending updates and makes sure a delivery is queued.
  template <class Change>
  void update(Change change);
  void deliver();

  // The least time between two deliveries.
  static constexpr std::chrono::milliseconds DELIVERY_GAP{16};

  std::mutex window_mutex_;  // guards app_ against the window going away
  FontPreviewApp* app_;
  std::mutex pending_mutex_;
  Pending pending_;
  bool delivery_queued_ = false;
  std::chrono::steady_clock::time_point next_delivery_;  // GUI thread only
};

}  // namespace font_preview_gui
