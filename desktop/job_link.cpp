#include "job_link.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <utility>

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
  std::lock_guard lock(receiver_mutex_);
  if (receiver_ == nullptr) throw std::runtime_error("the window is gone");
  // Queued calls die with the receiver, so a delivery never reaches a destroyed window.
  if (queue_delivery) {
    QMetaObject::invokeMethod(
        receiver_, [link = shared_from_this()] { link->deliver(); }, Qt::QueuedConnection);
  }
}

void JobLink::set_progress(int value) {
  update([value](JobUpdate& u) { u.progress = value; });
}

void JobLink::set_status(const QString& text) {
  update([text](JobUpdate& u) mutable { u.status = std::move(text); });
}

void JobLink::show_preview(const fs::path& page) {
  update([page](JobUpdate& u) mutable { u.preview = std::move(page); });
}

void JobLink::finish(const QString& summary, const std::optional<fs::path>& last_out) {
  update([end = JobEnd{summary, last_out}](JobUpdate& u) mutable { u.end = std::move(end); });
}

void JobLink::post(std::function<void()> task) {
  std::lock_guard lock(receiver_mutex_);
  if (receiver_ == nullptr) throw std::runtime_error("the window is gone");
  QMetaObject::invokeMethod(receiver_, std::move(task), Qt::QueuedConnection);
}

void JobLink::detach() {
  std::lock_guard lock(receiver_mutex_);
  receiver_ = nullptr;
}

void JobLink::deliver() {
  // A screen shows a few dozen changes a second at most; deliveries closer together would only
  // cost the GUI thread repaints that nobody sees, so an early one waits for its turn.
  const auto now = std::chrono::steady_clock::now();
  if (now < next_delivery_) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_delivery_ - now);
    // Deliveries run on the GUI thread while the receiver exists, and only that thread detaches.
    QTimer::singleShot(wait, receiver_, [link = shared_from_this()] { link->deliver(); });
    return;
  }
  next_delivery_ = now + DELIVERY_GAP;
  JobUpdate taken;
  {
    std::lock_guard lock(pending_mutex_);
    taken = std::exchange(pending_, JobUpdate{});
    delivery_queued_ = false;
  }
  apply_(taken);
}

}  // namespace font_preview_gui
