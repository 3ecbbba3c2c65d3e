#include "job_link.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "font_preview_gui.h"

namespace font_preview_gui {

template <class Change>
void JobLink::update(Change change) {
  bool queue_delivery = false;
  {
    // Held only for a few assignments: the GUI thread takes this lock for every delivery.
    std::lock_guard lock(pending_mutex_);
    change(pending_);
    queue_delivery = !std::exchange(delivery_queued_, true);
  }
  std::lock_guard lock(window_mutex_);
  if (app_ == nullptr) throw std::runtime_error("the window is gone");
  // Queued calls die with the window, so a delivery never reaches a destroyed one.
  if (queue_delivery) {
    QMetaObject::invokeMethod(
        app_, [link = shared_from_this()] { link->deliver(); }, Qt::QueuedConnection);
  }
}

void JobLink::set_progress(int value) {
  update([value](Pending& p) { p.progress = value; });
}

void JobLink::set_status(const QString& text) {
  update([text](Pending& p) mutable { p.status = std::move(text); });
}

void JobLink::show_preview(const fs::path& page) {
  update([page](Pending& p) mutable { p.preview = std::move(page); });
}

void JobLink::finish(const QString& summary, const std::optional<fs::path>& last_out) {
  update([end = JobEnd{summary, last_out}](Pending& p) mutable { p.end = std::move(end); });
}

void JobLink::detach() {
  std::lock_guard lock(window_mutex_);
  app_ = nullptr;
}

void JobLink::deliver() {
  // A screen shows a few dozen changes a second at most; deliveries closer together would only
  // cost the GUI thread repaints that nobody sees, so an early one waits for its turn.
  const auto now = std::chrono::steady_clock::now();
  if (now < next_delivery_) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_delivery_ - now);
    QTimer::singleShot(wait, app_, [link = shared_from_this()] { link->deliver(); });
    return;
  }
  next_delivery_ = now + DELIVERY_GAP;
  Pending taken;
  {
    std::lock_guard lock(pending_mutex_);
    taken = std::exchange(pending_, Pending{});
    delivery_queued_ = false;
  }
  // Deliveries run on the GUI thread while the window exists, and only that thread detaches.
  FontPreviewApp& app = *app_;
  if (taken.progress) app.progress->setValue(*taken.progress);
  if (taken.status) app.status_label->setText(*taken.status);
  if (taken.preview) app._show_preview(*taken.preview);
  if (taken.end) app._extract_done(taken.end->summary, taken.end->last_out);
}

}  // namespace font_preview_gui
