// The preview pane's thumbnails, made on a thread of their own so the window never waits for one.
#pragma once

#include <QImage>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace font_preview_gui {

namespace fs = std::filesystem;

// Makes the thumbnail of a written page; throws when the page cannot be read or decoded.
using ThumbnailFn = std::function<QImage(const fs::path& page)>;

// The page decoded and scaled down with its proportions kept to fit the preview pane.
QImage preview_thumbnail(const fs::path& page);

// Makes thumbnails one at a time, newest request first, at most one every MIN_GAP and on a fifth
// of one processor at most. Pages arrive faster than they can be decoded, so only the latest
// request waits: one overtaken before its turn is dropped unread. Finished thumbnails reach the
// GUI thread through at most one queued delivery, which hands over the latest.
class PreviewMaker {
 public:
  // Called on the GUI thread with each finished thumbnail, or a null image when none could be
  // made of the page.
  using ShowFn = std::function<void(const fs::path& page, const QImage& thumbnail)>;

  // Deliveries are queued to receiver, whose thread runs show.
  PreviewMaker(QObject* receiver, ShowFn show);
  // Waits for the thumbnail in hand, if any; nothing is delivered afterwards.
  ~PreviewMaker();
  PreviewMaker(const PreviewMaker&) = delete;
  PreviewMaker& operator=(const PreviewMaker&) = delete;

  // Asks for the thumbnail of page, made by make; replaces any request still waiting.
  void request(const fs::path& page, ThumbnailFn make);
  // No request waiting, none being made and none finished but not yet shown.
  bool idle();

 private:
  struct Request {
    fs::path page;
    ThumbnailFn make;
  };
  struct Finished {
    fs::path page;
    QImage thumbnail;
  };

  void run();
  void deliver();

  // The time from the start of one thumbnail to the start of the next: ten a second follow a
  // job closely enough to watch. Where a thumbnail takes longer than a fifth of that, the gap
  // grows so that the thread makes thumbnails a fifth of its time at most, up to a second, so
  // that a job's last page still shows soon after its end.
  static constexpr std::chrono::milliseconds MIN_GAP{100};
  static constexpr std::chrono::milliseconds MAX_GAP{1000};
  static constexpr int BUSY_SHARE_INVERSE = 5;

  QObject* receiver_;
  ShowFn show_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> waiting_;
  bool making_ = false;
  std::optional<Finished> finished_;
  bool delivery_queued_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace font_preview_gui
