#pragma once
// Keeping the main window within small screens (laptops, 1024 × 600 netbooks): saved
// geometries that no longer fit, and dock panels that must be allowed to be smaller than
// their contents.

#include <QRect>

class QDockWidget;

namespace nightloom {

// wanted, shrunk to the size of available where it is larger, then moved inside it.
QRect fitted_into(const QRect& wanted, const QRect& available);

// A saved window geometry fitted within the available area (without panels and task bars)
// of the screen that holds its centre, or of the primary screen when none does.
QRect restorable_geometry(const QRect& saved);

// Puts the dock's contents in a frameless scroll area that scrolls up and down: the dock can
// then be lower than its contents, and everything in it stays reachable by scrolling.
void make_scrollable(QDockWidget* dock);

}  // namespace nightloom
