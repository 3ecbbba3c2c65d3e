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
  std::lock_guard lock(mutex_);
  if (app_ == nullptr) throw std::runtime_error("the window is gone");
  change(pending_);
  if (delivery_queued_) return;
  delivery_queued_ = true;
  // Queued calls die with the window, so a delivery never reaches a destroyed one.
  QMetaObject::invokeMethod(
      app_, [link = shared_from_this()] { link->deliver(); }, Qt::QueuedConnection);
}

void JobLink::set_progress(int value) {
  update([value](Pending& p) { p.progress = value; });
}

void JobLink::set_status(const QString& text) {
  update([&text](Pending& p) { p.status = text; });
}

void JobLink::show_preview(const fs::path& page) {
  update([&page](Pending& p) { p.preview = page; });
}

void JobLink::finish(const QString& summary, const std::optional<fs::path>& last_out) {
  update([&](Pending& p) { p.end = JobEnd{summary, last_out}; });
}

void JobLink::detach() {
  std::lock_guard lock(mutex_);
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
  FontPreviewApp* app = nullptr;
  {
    std::lock_guard lock(mutex_);
    taken = std::exchange(pending_, Pending{});
    delivery_queued_ = false;
    app = app_;
  }
  if (app == nullptr) return;
  if (taken.progress) app->progress->setValue(*taken.progress);
  if (taken.status) app->status_label->setText(*taken.status);
  if (taken.preview) app->_show_preview(*taken.preview);
  if (taken.end) app->_extract_done(taken.end->summary, taken.end->last_out);
}

}  // namespace font_preview_gui
