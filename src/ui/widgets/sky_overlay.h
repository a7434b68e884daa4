#pragma once
// The catalogued objects drawn over the stack: each as an outline of its catalogue size (a
// small ring for the small ones) with its name beside it, names never over one another. Day
// colours by day, the night red at night.

#include "model/sky_wcs.h"

#include <QGraphicsItemGroup>
#include <QSize>

namespace nightloom {

// The overlay for a picture of picture_size showing the solved field (whose pixels it may
// show scaled); the caller adds it to the scene over the picture. Null when no object falls in it.
QGraphicsItemGroup* make_sky_overlay(const SkyWcs& field, const QSize& picture_size, bool night);

}  // namespace nightloom
