/*
 * Builds one graphics group in picture pixels from a solved field: the objects in it are looked
 * up, their positions and radii scaled to the picture, all names placed in one pass, and then a
 * ring and, where there was room, a name added for each object. The objects, requests and places
 * run in parallel, so index i means the same object in all three.
 */
#include "sky_overlay.h"

#include "ui/looks/night_mode.h"

#include "solving/label_placement.h"
#include "solving/sky_objects.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>

#include <algorithm>

namespace nightloom {

namespace {
const QColor DAY_OUTLINE(0x7f, 0xd4, 0xff);
const QColor DAY_LABEL(0xe8, 0xf6, 0xff);
// Names a fortieth of the picture's height tall, outlines as thick as a star, and none smaller
// than a ring the eye finds: the overlay reads the same at every picture size.
constexpr double LABEL_HEIGHT_SHARE = 1.0 / 40;
constexpr double LINE_WIDTH_SHARE = 1.0 / 600;
constexpr double SMALLEST_RING_SHARE = 1.0 / 120;
}  // namespace

QGraphicsItemGroup* make_sky_overlay(const SkyWcs& field, const QSize& picture_size, bool night) {
    // The width check also guards the division that gives the scale. Callers must expect null here
    // as well as for a field without objects.
    if (field.image_width <= 0 || picture_size.isEmpty()) return nullptr;
    const std::vector<solving::SkyObject> objects = solving::objects_in_field(solving::PlateSolution(field));
    if (objects.empty()) return nullptr;
    // One factor from the widths serves both axes: a field 6000 wide shown 3000 wide gives 0.5.
    const double scale = static_cast<double>(picture_size.width()) / field.image_width;
    const double side = std::min(picture_size.width(), picture_size.height());
    QFont font;
    // A picture 2000 high gets 50 pixel letters; the floor of 8 takes over below a height of 320.
    font.setPixelSize(std::max(8, static_cast<int>(picture_size.height() * LABEL_HEIGHT_SHARE)));
    const QFontMetricsF metrics(font);
    const QColor outline = night ? night_mode::NIGHT_RED : DAY_OUTLINE;
    const QColor text = night ? night_mode::NIGHT_RED : DAY_LABEL;
    QPen pen(outline, std::max(1.0, side * LINE_WIDTH_SHARE));
    // A pen that is not cosmetic scales with the view, so outlines thicken with the picture when
    // zoomed.
    pen.setCosmetic(false);

    std::vector<solving::LabelRequest> requests;
    requests.reserve(objects.size());
    for (const solving::SkyObject& object : objects) {
        // The enlarged radius goes into the request too, so names are placed against the ring as
        // drawn. With a shorter side of 1200 the smallest radius is 10.
        const double radius = std::max(object.radius_px * scale, side * SMALLEST_RING_SHARE);
        const QString name = QString::fromStdString(object.name);
        requests.push_back({object.pixel.x * scale, object.pixel.y * scale, radius, metrics.horizontalAdvance(name),
                            metrics.height()});
    }
    const std::vector<std::optional<solving::Box>> places =
        solving::place_labels(requests, picture_size.width(), picture_size.height());

    // The group takes ownership of the items added to it, so deleting the group deletes them too.
    auto* group = new QGraphicsItemGroup;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const solving::LabelRequest& request = requests[i];
        auto* ring = new QGraphicsEllipseItem(request.x - request.radius, request.y - request.radius, 2 * request.radius,
                                              2 * request.radius);
        ring->setPen(pen);
        ring->setBrush(Qt::NoBrush);
        group->addToGroup(ring);
        // An object whose name found no place keeps its ring.
        if (!places[i]) continue;
        auto* label = new QGraphicsSimpleTextItem(QString::fromStdString(objects[i].name));
        label->setFont(font);
        label->setBrush(text);
        label->setPos(places[i]->x, places[i]->y);
        group->addToGroup(label);
    }
    return group;
}

}  // namespace nightloom
