// Draws the web viewer's artwork: the standby picture (web_image.jpg before the first stack
// result: the emblem in dark grey on near black, 1024 x 1038, greyscale JPEG) and the
// favicon. Run through tools/draw-web-artwork.sh, which writes into resources/web/.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

// The emblem: the round field of an eyepiece crossed by woven star trails (the "loom"), with
// one bright star where they meet, drawn into a square of the given side.
void draw_emblem(QPainter& painter, double side, const QColor& ring, const QColor& trails, const QColor& star) {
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

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_web_artwork WAITING_JPG FAVICON_ICO\n");
        return 2;
    }

    QImage waiting(1024, 1038, QImage::Format_Grayscale8);
    waiting.fill(QColor(12, 12, 12));
    {
        QPainter painter(&waiting);
        painter.translate(112, 119);
        draw_emblem(painter, 800, QColor(58, 58, 58), QColor(44, 44, 44), QColor(72, 72, 72));
    }
    if (!waiting.save(QString::fromLocal8Bit(argv[1]), "JPG", 85)) return 1;

    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(16, 22, 40));
        painter.drawEllipse(QRectF(0.5, 0.5, 31, 31));
        draw_emblem(painter, 32, QColor(150, 170, 210), QColor(90, 110, 160), QColor(255, 236, 170));
    }
    return icon.save(QString::fromLocal8Bit(argv[2]), "ICO") ? 0 : 1;
}
