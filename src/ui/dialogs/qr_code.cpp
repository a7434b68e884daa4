/*
 * Joins the web server's address and port into a URL, and turns a text into a QR picture.
 * libqrencode works out the grid of modules, then a painter fills one square per dark module over
 * an image already in the ground colour, shifted by the quiet zone.
 */
#include "qr_code.h"

#include "ui/looks/night_mode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace nightloom {

namespace {
constexpr int MODULE_PIXELS = 7;
}  // namespace

QString web_server_url(const QString& address, int port) {
    return QStringLiteral("http://") + address + QLatin1Char(':') + QString::number(port);
}

QrLook night_qr_look() { return {night_mode::NIGHT_RED, Qt::black, 4}; }

QImage make_qr_code_image(const QString& text, const QrLook& look) {
    const QByteArray bytes = text.toUtf8();
    // libqrencode allocates the code, so its own QRcode_free releases it on either return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 1, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code) return {};
    // The border counts on both sides: a 21-module code with a quiet zone of 4 gives 29 modules,
    // 203 pixels a side.
    const int modules = code->width + 2 * look.quiet_zone_modules;
    QImage image(modules * MODULE_PIXELS, modules * MODULE_PIXELS, QImage::Format_RGB32);
    image.fill(look.ground);
    QPainter painter(&image);
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // Bit 0 of each module byte is its colour: 1 is dark.
            if (!(code->data[row * code->width + column] & 1)) continue;
            painter.fillRect((column + look.quiet_zone_modules) * MODULE_PIXELS,
                             (row + look.quiet_zone_modules) * MODULE_PIXELS, MODULE_PIXELS, MODULE_PIXELS,
                             look.modules);
        }
    }
    return image;
}

}  // namespace nightloom
