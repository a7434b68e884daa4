/*
 * Joins an address and a port into a URL, and turns text into a greyscale picture by painting the
 * encoder's dark modules over a white image.
 */
#include "qr_code.h"

#include <qrencode.h>

#include <memory>

namespace nightloom {

namespace {
constexpr int MODULE_PIXELS = 7;
constexpr int BORDER_MODULES = 1;
}  // namespace

QString web_server_url(const QString& address, int port) {
    return QStringLiteral("http://") + address + QLatin1Char(':') + QString::number(port);
}

QImage make_qr_code_image(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The encoder's C structure is owned here, so QRcode_free runs on every return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 1, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code) return {};
    // The border counts on both sides: a 25-module code gives 27 modules, so 189 pixels a side.
    const int modules = code->width + 2 * BORDER_MODULES;
    QImage image(modules * MODULE_PIXELS, modules * MODULE_PIXELS, QImage::Format_Grayscale8);
    image.fill(255);
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // Bit 0 of each module byte is its colour: 1 is dark.
            if (!(code->data[row * code->width + column] & 1)) continue;
            const int top = (row + BORDER_MODULES) * MODULE_PIXELS;
            const int left = (column + BORDER_MODULES) * MODULE_PIXELS;
            // QImage pads rows to a multiple of four bytes (189 pixels take 192), so each row is
            // found through scanLine.
            for (int y = top; y < top + MODULE_PIXELS; ++y)
                std::fill_n(image.scanLine(y) + left, MODULE_PIXELS, uchar(0));
        }
    }
    return image;
}

}  // namespace nightloom
