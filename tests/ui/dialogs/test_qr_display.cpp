// The QR code window: a code that phones can read back to the server's address, its size,
// and the window's visibility signal and remembered place.

#include "qr_decoder.h"
#include "temp_home.h"

#include "core/config.h"
#include "model/live_data.h"
#include "ui/dialogs/qr_code.h"
#include "ui/dialogs/qr_display.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
// Detectors want a wider quiet zone than the one-module border the window shows.
QImage with_margin(const QImage& picture) {
    const QImage code = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage framed(code.width() + 80, code.height() + 80, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < code.height(); ++y)
        std::copy_n(code.constScanLine(y), code.width(), framed.scanLine(y + 40) + 40);
    return framed;
}

// The web server running on an address for the lifetime of the object.
struct ServerState {
    ServerState(DynamicData& live_data, const QString& ip) : live_data(live_data) {
        live_data.set_web_server_ip(ip);
        live_data.set_web_server_running(true);
    }
    ~ServerState() { live_data.set_web_server_running(false); }
    DynamicData& live_data;
};
}  // namespace

TEST(QrCode, DecodesBackToTheAddressWithSevenPixelModulesAndOneModuleBorder) {
    const QString url = web_server_url(QStringLiteral("192.168.1.23"), 8000);
    EXPECT_EQ(url.toStdString(), "http://192.168.1.23:8000");
    const QImage code = make_qr_code_image(url);
    // A 24-character URL fits version 2 at level L: 25 modules plus 2 border modules.
    EXPECT_EQ(code.width(), (25 + 2) * 7);
    EXPECT_EQ(code.height(), code.width());
    // The border is light; the finder pattern's corner module starts right after it.
    EXPECT_EQ(qGray(code.pixel(3, 3)), 255);
    EXPECT_EQ(qGray(code.pixel(7, 7)), 0);
    EXPECT_EQ(qGray(code.pixel(13, 13)), 0);
    EXPECT_EQ(decode_qr_code(with_margin(code)), url.toStdString());
}

TEST(QrCode, NightCodeIsBlackOnTheNightRedAndDecodesOnADarkWindow) {
    const QString url = web_server_url(QStringLiteral("192.168.1.23"), 8000);
    const QImage code = make_qr_code_image(url, night_qr_look());
    EXPECT_EQ(code.width(), (25 + 2 * 4) * 7) << "the quiet zone of four modules";
    QSet<QRgb> colours;
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x) colours.insert(code.pixel(x, y) & RGB_MASK);
    EXPECT_EQ(colours, (QSet<QRgb>{qRgb(0, 0, 0) & RGB_MASK, qRgb(0xCC, 0, 0) & RGB_MASK}));
    // Around the code, the night window's dark grey instead of a light margin.
    QImage window(code.width() + 80, code.height() + 80, QImage::Format_RGB32);
    window.fill(QColor(0x22, 0x22, 0x22));
    QPainter(&window).drawImage(40, 40, code);
    EXPECT_EQ(decode_qr_code(window), url.toStdString());
}

TEST(QrDisplay, ShowsTheCurrentAddressWithThePairingCodeAndKeepsTheLastCodeWhileTheServerIsStopped) {
    TempHome home;
    config::set_www_server_port_number(8123);
    DynamicData live_data;
    QString pairing = QStringLiteral("c0ffee");
    QRDisplay window(live_data, [&pairing] { return pairing; });
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblQR"))->text().toStdString(), "TextLabel");

    auto shown_code = [&window] { return window.findChild<QLabel*>(QStringLiteral("lblQR"))->pixmap().toImage(); };
    {
        ServerState server(live_data, QStringLiteral("10.0.0.5"));
        window.show();
        EXPECT_EQ(decode_qr_code(with_margin(shown_code())), "http://10.0.0.5:8123/?pair=c0ffee");
        window.hide();
    }
    window.show();  // server stopped: the previous code stays
    EXPECT_EQ(decode_qr_code(with_margin(shown_code())), "http://10.0.0.5:8123/?pair=c0ffee");
    window.hide();
    {
        ServerState server(live_data, QStringLiteral("10.0.0.9"));
        window.show();
        EXPECT_EQ(decode_qr_code(with_margin(shown_code())), "http://10.0.0.9:8123/?pair=c0ffee");

        // The button asks for a new code; the window shows the one it is then given.
        auto* renew = window.findChild<QPushButton*>(QStringLiteral("btn_new_pairing"));
        ASSERT_TRUE(renew && renew->isVisible());
        QSignalSpy asked(&window, &QRDisplay::new_pairing_code_requested_signal);
        renew->click();
        EXPECT_EQ(asked.count(), 1);
        pairing = QStringLiteral("5eed");
        window.update_code();
        EXPECT_EQ(decode_qr_code(with_margin(shown_code())), "http://10.0.0.9:8123/?pair=5eed");

        // Remote control off: the plain address, which only lets phones watch.
        config::set_remote_control(false);
        window.update_code();
        EXPECT_EQ(decode_qr_code(with_margin(shown_code())), "http://10.0.0.9:8123");
        EXPECT_FALSE(renew->isVisible());
    }
}

TEST(QrDisplay, TellsEveryVisibilityChangeAndReappearsWhereItWasLeft) {
    TempHome home;
    const DynamicData live_data;
    QRDisplay window(live_data, {});
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowContextHelpButtonHint);
    QSignalSpy spy(&window, &QRDisplay::visibility_changed_signal);

    window.show();
    window.show();  // no change, no signal
    window.move(123, 77);
    const QPoint left_at = window.pos();
    window.close();  // as with the title bar's close button
    window.setVisible(true);

    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_EQ(spy.at(2).at(0).toBool(), true);
    EXPECT_EQ(window.pos(), left_at);
}
