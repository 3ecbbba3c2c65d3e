#include "preview_maker.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <utility>

#include "generate_font_previews.h"

namespace font_preview_gui {

namespace {

constexpr int THUMB_W = 320;
constexpr int THUMB_H = 360;

}  // namespace

QImage preview_thumbnail(const fs::path& page) {
  const generate_font_previews::RgbImage thumb =
      generate_font_previews::make_thumbnail(page, THUMB_W, THUMB_H);
  const QImage view(thumb.pixels.data(), thumb.width, thumb.height, thumb.width * 3,
                    QImage::Format_RGB888);
  // The screen's own format, so the GUI thread shows it without converting it first; the
  // conversion also copies the pixels out of thumb.
  return view.convertToFormat(QImage::Format_RGB32);
}

PreviewMaker::PreviewMaker(QObject* receiver, ShowFn show)
    : receiver_(receiver), show_(std::move(show)), thread_([this] { run(); }) {}

PreviewMaker::~PreviewMaker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PreviewMaker::request(const fs::path& page, ThumbnailFn make) {
  std::optional<Request> overtaken = Request{page, std::move(make)};
  {
    std::lock_guard lock(mutex_);
    waiting_.swap(overtaken);
  }
  wake_.notify_one();
}

bool PreviewMaker::idle() {
  std::lock_guard lock(mutex_);
  return !waiting_ && !making_ && !finished_;
}

void PreviewMaker::run() {
  std::unique_lock lock(mutex_);
  auto next_start = std::chrono::steady_clock::now();
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || waiting_; });
    // Pages come far faster than anyone can look at them; a thumbnail of each would take a
    // processor from the pages. Requests made meanwhile replace the waiting one.
    if (wake_.wait_until(lock, next_start, [this] { return stopping_; })) return;
    const auto started = std::chrono::steady_clock::now();
    Request next = std::move(*waiting_);
    waiting_.reset();
    making_ = true;
    lock.unlock();
    QImage thumbnail;
    try {
      thumbnail = next.make(next.page);
    } catch (...) {
      thumbnail = QImage();  // the pane shows the page's path instead
    }
    std::optional<Finished> done = Finished{std::move(next.page), std::move(thumbnail)};
    // Where a thumbnail takes long (several times as long under Wine, or on a busy machine),
    // fewer are made.
    const std::chrono::steady_clock::duration took = std::chrono::steady_clock::now() - started;
    next_start = started + std::clamp<std::chrono::steady_clock::duration>(
                               BUSY_SHARE_INVERSE * took, MIN_GAP, MAX_GAP);
    lock.lock();
    making_ = false;
    finished_.swap(done);
    const bool queue_delivery = !std::exchange(delivery_queued_, true);
    // The GUI thread takes this lock too, so freeing a thumbnail it never took and posting
    // happen outside it. The receiver outlives this thread, and a queued call dies with it.
    lock.unlock();
    done.reset();
    if (queue_delivery) {
      QMetaObject::invokeMethod(
          receiver_, [this] { deliver(); }, Qt::QueuedConnection);
    }
    lock.lock();
  }
}

void PreviewMaker::deliver() {
  std::optional<Finished> latest;
  {
    std::lock_guard lock(mutex_);
    latest = std::move(finished_);
    finished_.reset();
    delivery_queued_ = false;
  }
  if (latest) show_(latest->page, latest->thumbnail);
}

}  // namespace font_preview_gui
