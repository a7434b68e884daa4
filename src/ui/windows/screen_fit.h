#pragma once
// Keeping the main window within small screens (laptops, 1024 × 600 netbooks): saved
// geometries that no longer fit, and dock panels that must be allowed to be smaller than
// their contents.

#include <QRect>

class QDockWidget;
class QWidget;

namespace nightloom {

// wanted, shrunk to the size of available where it is larger, then moved inside it.
QRect fitted_into(const QRect& wanted, const QRect& available);

// A saved window geometry fitted within the available area (without panels and task bars)
// of the screen that holds its centre, or of the primary screen when none does.
QRect restorable_geometry(const QRect& saved);

// Once the window is shown and its frame (title bar, borders) is known: moves and shrinks it
// where the frame would reach beyond the available area of its screen.
void keep_frame_within_screen(QWidget& window);

// Puts the dock's contents in a frameless scroll area that scrolls up and down: the dock can
// then be lower than its contents, and everything in it stays reachable by scrolling.
void make_scrollable(QDockWidget* dock);

}  // namespace nightloom
