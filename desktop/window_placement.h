// Where the window goes on a screen, and how large and how small it may be there.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace font_preview_gui {

// A screen in the toolkit's device-independent pixels: all of it, and the part windows may
// cover (without the task bar).
struct ScreenArea {
  QRect geometry;
  QRect available;
};

// The window's inside size and the least inside size the user may shrink it to, and where the
// top-left corner of its frame goes.
struct WindowPlacement {
  QSize size;
  QSize minimum;
  QPoint position;
};

// The window's size and minimum size, shrunk where the screen's available area cannot hold them
// with the frame around them; the window centred on the screen, never at a negative position,
// then moved as little as needed for its frame to lie within the available area.
WindowPlacement place_window(const ScreenArea& screen, QMargins frame);

}  // namespace font_preview_gui
