// Writes a PNG picture again at another square size, for the icon theme's fixed sizes.
//   scale_icon INPUT.png SIZE OUTPUT.png

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: scale_icon INPUT.png SIZE OUTPUT.png\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    bool size_ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&size_ok);
    if (picture.isNull() || !size_ok || size < 1) {
        std::fprintf(stderr, "scale_icon: cannot scale %s to %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    const QImage scaled = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "scale_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
