#pragma once
// QR code pictures for the web server's address.

#include <QColor>
#include <QImage>
#include <QString>

namespace nightloom {

// "http://<address>:<port>".
QString web_server_url(const QString& address, int port);

// How a code is drawn. Decoders want the dark modules darker than the ground around them;
// the quiet zone is the light border around the code.
struct QrLook {
    QColor ground = Qt::white;
    QColor modules = Qt::black;
    int quiet_zone_modules = 1;
};

// Black modules on the night palette's red. The window around the code is then dark too,
// so the code brings the quiet zone of four modules that decoders expect.
QrLook night_qr_look();

// The text as a QR code: smallest version that holds it, error correction level L,
// 7 × 7 pixels per module. A null image when the text cannot be encoded (too long, out of memory).
QImage make_qr_code_image(const QString& text, const QrLook& look = {});

}  // namespace nightloom
