#pragma once
// Where the names of the objects on the picture go: beside each object's outline, on the first
// side where the name covers no other name and stays inside the picture (inside the outline of
// an object larger than the picture). Objects come largest
// first, so the big ones choose first; a name that finds no free side is left out rather than
// laid over another.

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace nightloom {

struct LabelRequest {
    QPointF centre;   // the object's, in picture pixels
    double radius;    // of its outline
    QSizeF size;      // of its name, in the same units
};

// One entry per request, in order: the name's rectangle, or nothing when it does not fit.
std::vector<std::optional<QRectF>> place_labels(const std::vector<LabelRequest>& requests, const QSizeF& picture);

}  // namespace nightloom
