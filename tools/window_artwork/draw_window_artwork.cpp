// Draws the main window's artwork into a folder: the application logo (512 x 512, also the
// launcher's icon), the background shown before the first stack (512 x 512 grey), the check
// box ticks of night mode (64 x 64, red and dark grey) and the issue warning sign (SVG).
// Run through tools/draw-window-artwork.sh, which writes into resources/icons/.

#include "../artwork/emblem.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// Returns false when the PNG cannot be written, which makes main stop there.
bool draw_logo(const QString& path) {
    QImage logo(512, 512, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and the disc leaves the corners uncovered, so they
    // must be cleared first.
    logo.fill(Qt::transparent);
    {
        // The inner block destroys the painter, ending its work on the image before save reads it.
        QPainter painter(&logo);
        nightloom_artwork::draw_app_icon(painter, 512);
    }
    return logo.save(path, "PNG");
}

bool draw_window_background(const QString& path) {
    QImage background(512, 512, QImage::Format_Grayscale8);
    background.fill(QColor(60, 60, 60));
    {
        QPainter painter(&background);
        // Centres the 320 emblem in the 512 square: (512 - 320) / 2 = 96.
        painter.translate(96, 96);
        nightloom_artwork::draw_emblem(painter, 320, QColor(78, 78, 78), QColor(70, 70, 70), QColor(92, 92, 92));
    }
    return background.save(path, "PNG");
}

bool draw_tick(const QString& path, const QColor& colour) {
    QImage tick(64, 64, QImage::Format_ARGB32);
    tick.fill(Qt::transparent);
    {
        QPainter painter(&tick);
        painter.setRenderHint(QPainter::Antialiasing);
        // Round caps and joins reach 4.5 beyond the points, so the stroke spans x 7.5 to 56.5 and
        // stays inside the 64 square.
        painter.setPen(QPen(colour, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF stroke[] = {{12, 34}, {26, 48}, {52, 16}};
        painter.drawPolyline(stroke, 3);
    }
    return tick.save(path, "PNG");
}

bool draw_warning_sign(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(64, 64));
    svg.setViewBox(QRect(0, 0, 64, 64));
    svg.setTitle(QStringLiteral("Warning"));
    QPainter painter;
    // An explicit begin gives a result to test, so an output that cannot be opened is reported as
    // failure.
    if (!painter.begin(&svg)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(32, 5);
    triangle.lineTo(60, 57);
    triangle.lineTo(4, 57);
    triangle.closeSubpath();
    // Half the width lies outside the path, so the base at y 57 reaches 59, still within the view
    // box.
    painter.setPen(QPen(QColor(120, 60, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 176, 0));
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    // A corner radius of half the width rounds the bar's ends fully; it is centred on x = 32 and
    // ends at 42, 3 above the dot.
    painter.drawRoundedRect(QRectF(28.5, 20, 7, 22), 3.5, 3.5);
    painter.drawEllipse(QPointF(32, 49), 4, 4);
    return painter.end();
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_window_artwork ICONS_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The && chain stops at the first failure, leaving files already written in place. The folder
    // must exist, since saving does not create it.
    const bool drawn = draw_logo(folder.filePath(QStringLiteral("nightloom_logo.png"))) &&
                       draw_window_background(folder.filePath(QStringLiteral("window_background.png"))) &&
                       draw_tick(folder.filePath(QStringLiteral("tick.png")), QColor(0xCC, 0x00, 0x00)) &&
                       draw_tick(folder.filePath(QStringLiteral("tick-disabled.png")), QColor(0x44, 0x44, 0x44)) &&
                       draw_warning_sign(folder.filePath(QStringLiteral("warning_sign.svg")));
    return drawn ? 0 : 1;
}
