/*
 * Builds the JSON text of the objects in a solved field, with a place for each name where one was
 * found. The field becomes a plate solution, its objects become label requests, and the placed
 * labels are joined with the objects again by index. The three lists must therefore keep the same
 * order and length.
 */
#include "annotations_json.h"

#include "core/json_text.h"
#include "solving/label_placement.h"
#include "solving/sky_objects.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace nightloom {

namespace {
constexpr double LABEL_HEIGHT_SHARE = 1.0 / 40;  // as the window draws them
constexpr double SMALLEST_RING_SHARE = 1.0 / 120;
}  // namespace

QString annotations_json(const std::optional<SkyWcs>& field) {
    QJsonArray listed;
    // Without a field the text holds only an empty "objects" list, with no width or height.
    if (!field) return json_object_text({{QStringLiteral("objects"), listed}});
    const solving::PlateSolution solution(*field);
    const std::vector<solving::SkyObject> objects = solving::objects_in_field(solution);
    const double height = solution.height() * LABEL_HEIGHT_SHARE;
    // On a 6000 by 4000 picture labels are 100 px tall and no ring radius is below 4000 / 120 =
    // 33.3 px.
    const double smallest = std::min(solution.width(), solution.height()) * SMALLEST_RING_SHARE;
    std::vector<solving::LabelRequest> requests;
    requests.reserve(objects.size());
    for (const solving::SkyObject& object : objects)
        requests.push_back({object.pixel.x, object.pixel.y, std::max(object.radius_px, smallest),
                            solving::estimated_label_width(static_cast<int>(object.name.size()), height), height});
    const auto labels = solving::place_labels(requests, solution.width(), solution.height());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Stays null when no place was found for the label; the object is listed all the same.
        QJsonValue label(QJsonValue::Null);
        if (labels[i])
            label = QJsonObject{{QStringLiteral("x"), labels[i]->x},
                                {QStringLiteral("y"), labels[i]->y},
                                {QStringLiteral("width"), labels[i]->width},
                                {QStringLiteral("height"), labels[i]->height}};
        // The radius is the request's, already raised to the smallest ring, not the object's own.
        listed.append(QJsonObject{{QStringLiteral("name"), QString::fromStdString(objects[i].name)},
                                  {QStringLiteral("x"), objects[i].pixel.x},
                                  {QStringLiteral("y"), objects[i].pixel.y},
                                  {QStringLiteral("radius_px"), requests[i].radius},
                                  {QStringLiteral("label"), label}});
    }
    return json_object_text({{QStringLiteral("width"), solution.width()},
                             {QStringLiteral("height"), solution.height()},
                             {QStringLiteral("objects"), listed}});
}

}  // namespace nightloom
