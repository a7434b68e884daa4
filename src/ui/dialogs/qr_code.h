#pragma once
// QR code pictures for the web server's address.

#include <QImage>
#include <QString>

namespace nightloom {

// "http://<address>:<port>".
QString web_server_url(const QString& address, int port);

// The text as a QR code: smallest version that holds it, error correction level L,
// 7 × 7 pixels per module, a quiet zone of one module, dark modules on white.
// A null image when the text cannot be encoded (too long, out of memory).
QImage make_qr_code_image(const QString& text);

}  // namespace nightloom
