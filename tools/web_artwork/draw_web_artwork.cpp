// Draws the web viewer's artwork: the standby picture (web_image.jpg before the first stack
// result: the emblem in dark grey on near black, 1024 x 1038, greyscale JPEG) and the
// favicon. Run through tools/draw-web-artwork.sh, which writes into resources/web/.

#include "../artwork/emblem.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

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
        nightloom_artwork::draw_emblem(painter, 800, QColor(58, 58, 58), QColor(44, 44, 44), QColor(72, 72, 72));
    }
    if (!waiting.save(QString::fromLocal8Bit(argv[1]), "JPG", 85)) return 1;

    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        nightloom_artwork::draw_app_icon(painter, 32);
    }
    return icon.save(QString::fromLocal8Bit(argv[2]), "ICO") ? 0 : 1;
}
