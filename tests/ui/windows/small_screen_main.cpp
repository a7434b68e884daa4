// The window tests that depend on the screen run on one offscreen screen: by default a
// 1024 × 600 netbook, the smallest the main window must fit; SCREEN_WIDTH and SCREEN_HEIGHT
// give another.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
#ifndef SCREEN_WIDTH
#define SCREEN_WIDTH 1024
#define SCREEN_HEIGHT 600
#endif
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                   "logicalDpi": 96, "logicalBase": 96, "dpr": 1}]})")
                   .arg(SCREEN_WIDTH)
                   .arg(SCREEN_HEIGHT)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
