// How a job's worker, and anyone else off the GUI thread, tells the window what to show.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace font_preview_gui {

namespace fs = std::filesystem;

// The end of a job: its summary and the last page it wrote.
struct JobEnd {
  QString summary;
  std::optional<fs::path> last_out;
};

// What the window is to show, each kind with its latest value only.
struct JobUpdate {
  std::optional<int> progress;
  std::optional<QString> status;
  std::optional<fs::path> preview;
  std::optional<JobEnd> end;
};

// What a job's worker emits: its progress, status, written pages and end. Each call may throw,
// once there is no window left to tell.
class JobSink {
 public:
  virtual ~JobSink() = default;
  virtual void set_progress(int value) = 0;
  virtual void set_status(const QString& text) = 0;
  virtual void show_preview(const fs::path& page) = 0;
  virtual void finish(const QString& summary, const std::optional<fs::path>& last_out) = 0;
};

// The worker's only way back to the window: it collects what the worker emits and hands it to
// the window's apply function on the GUI thread; the window itself changes its widgets. Each
// kind of update keeps only its latest value until the GUI thread takes them all in one
// delivery, and at most one delivery is queued, so however fast a job runs the GUI thread's queue
// cannot grow. The window applies the end of a job after everything else a delivery carries:
// the summary follows the last font's status, and a status posted before the end (a late Stop)
// never replaces it.
class JobLink final : public JobSink, public std::enable_shared_from_this<JobLink> {
 public:
  using ApplyFn = std::function<void(const JobUpdate& update)>;

  // Deliveries are queued to receiver, whose thread runs apply; they die with the receiver.
  JobLink(QObject* receiver, ApplyFn apply) : receiver_(receiver), apply_(std::move(apply)) {}

  // Each of these throws std::runtime_error once the window is gone.
  void set_progress(int value) override;
  void set_status(const QString& text) override;
  void show_preview(const fs::path& page) override;
  void finish(const QString& summary, const std::optional<fs::path>& last_out) override;
  // Queues task to run on the GUI thread by itself, unless the window is gone by then.
  void post(std::function<void()> task);
  // Called as the window goes away: every later update fails.
  void detach();

 private:
  // Runs change on the pending update and makes sure a delivery is queued.
  template <class Change>
  void update(Change change);
  void deliver();

  // The least time between two deliveries.
  static constexpr std::chrono::milliseconds DELIVERY_GAP{16};

  std::mutex receiver_mutex_;  // guards receiver_ against the window going away
  QObject* receiver_;
  const ApplyFn apply_;
  std::mutex pending_mutex_;
  JobUpdate pending_;
  bool delivery_queued_ = false;
  std::chrono::steady_clock::time_point next_delivery_;  // GUI thread only
};

}  // namespace font_preview_gui
