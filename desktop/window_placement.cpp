#include "window_placement.h"

#include <algorithm>

#include "font_preview_gui.h"

namespace font_preview_gui {

namespace {

// From (screen length - length) / 2, never below 0, rounded down, to the nearest place where
// [place, place + extent) lies within [low, high).
int centred(int screen_start, int screen_length, int length, int extent, int low, int high) {
  const int place = screen_start + std::max(0, screen_length - length) / 2;
  return std::max(low, std::min(place, high - extent));
}

}  // namespace

WindowPlacement place_window(const ScreenArea& screen, QMargins frame) {
  const int frame_w = frame.left() + frame.right();
  const int frame_h = frame.top() + frame.bottom();
  // At least one pixel, however little room a screen leaves.
  const QSize room(std::max(1, screen.available.width() - frame_w),
                   std::max(1, screen.available.height() - frame_h));
  WindowPlacement place;
  place.size = QSize(WINDOW_W, WINDOW_H).boundedTo(room);
  place.minimum = QSize(WINDOW_MIN_W, WINDOW_MIN_H).boundedTo(room);
  const QRect& area = screen.available;
  place.position = {centred(screen.geometry.x(), screen.geometry.width(), place.size.width(),
                            place.size.width() + frame_w, area.left(), area.left() + area.width()),
                    centred(screen.geometry.y(), screen.geometry.height(), place.size.height(),
                            place.size.height() + frame_h, area.top(), area.top() + area.height())};
  return place;
}

}  // namespace font_preview_gui
