#pragma once
// Night mode: the whole application in dark greys and one red, so that the eyes stay adapted
// to the dark at the telescope. Nothing the application draws itself may be brighter than
// NIGHT_RED while it is on.

#include <QColor>
#include <QImage>

namespace nightloom::night_mode {

// The brightest colour of the night palette; the style sheet's text colour.
inline const QColor NIGHT_RED(0xCC, 0x00, 0x00);

// Switches the application's style sheet and palette (links, selections, slider fills).
void set_active(bool active);
bool is_active();

// The picture in shades of red, from black to NIGHT_RED by its lightness.
QImage red_tinted(const QImage& picture);

}  // namespace nightloom::night_mode
