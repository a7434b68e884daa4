#pragma once
// Nightloom's emblem, shared by the artwork tools so that the web page, the window and the
// launcher show one picture.

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace nightloom_artwork {

// The emblem: the round field of an eyepiece crossed by woven star trails (the "loom"), with
// one bright star where they meet, drawn into a square of the given side.
inline void draw_emblem(QPainter& painter, double side, const QColor& ring, const QColor& trails, const QColor& star) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2, side / 2);
    const double radius = side * 0.42;
    painter.setPen(QPen(ring, side * 0.035));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);

    painter.save();
    painter.setClipPath([&] {
        QPainterPath field;
        field.addEllipse(centre, radius * 0.94, radius * 0.94);
        return field;
    }());
    // Two families of star trails around poles far below and far above the field, crossing
    // like threads on a loom.
    const double big = side * 1.6;
    for (int i = -3; i <= 3; ++i) {
        const double r = big + i * side * 0.075;
        painter.setPen(QPen(trails, side * (i % 2 == 0 ? 0.022 : 0.012), Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(centre.x() + side * 0.3, centre.y() + big), r, r);
        painter.drawEllipse(QPointF(centre.x() - side * 0.3, centre.y() - big), r, r);
    }
    painter.restore();

    QPainterPath sparkle;
    const double long_ray = side * 0.11;
    const double short_ray = side * 0.025;
    for (int k = 0; k < 8; ++k) {
        const double angle = k * M_PI / 4;
        const double r = k % 2 == 0 ? long_ray : short_ray;
        const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        k == 0 ? sparkle.moveTo(point) : sparkle.lineTo(point);
    }
    sparkle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(star);
    painter.drawPath(sparkle);
}

// The application icon: the emblem in pale blue on a midnight disc filling the square.
inline void draw_app_icon(QPainter& painter, double side) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(16, 22, 40));
    painter.drawEllipse(QRectF(side / 64, side / 64, side * 31 / 32, side * 31 / 32));
    draw_emblem(painter, side, QColor(150, 170, 210), QColor(90, 110, 160), QColor(255, 236, 170));
}

}  // namespace nightloom_artwork
