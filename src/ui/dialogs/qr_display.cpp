/*
 * Shows the web server's address as a QR code in a window that asks not to be given the focus.
 * Showing goes through setVisible, which restores the last geometry and calls update_code before
 * the window appears. update_code builds the URL from live data and settings, adds the pairing
 * code when remote control is on, and fits the window to the picture. The geometry saved on hiding
 * is what the next showing starts from.
 */
#include "qr_display.h"

#include "dialogs_logger.h"
#include "qr_code.h"
#include "ui_qr.h"

#include "core/config.h"
#include "core/trace.h"
#include "model/live_data.h"
#include "ui/looks/night_mode.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;

// Window managers draw the title in a larger bold font beside an icon and three buttons: a
// window only as wide as the code would show its title cut.
int title_bar_width(const QWidget& window) {
    QFont title_font = window.font();
    title_font.setBold(true);
    title_font.setPointSizeF(title_font.pointSizeF() * 1.25);
    constexpr int ICON_AND_BUTTONS = 4 * 32;
    return QFontMetrics(title_font).horizontalAdvance(window.windowTitle()) + ICON_AND_BUTTONS;
}
}  // namespace

QRDisplay::QRDisplay(const DynamicData& live_data, std::function<QString()> pairing_code, QWidget* parent)
    : QDialog(parent),
      _live_data(live_data),
      _pairing_code(std::move(pairing_code)),
      _ui(std::make_unique<Ui_QrDialog>()) {
    setWindowFlags((windowFlags() | Qt::WindowDoesNotAcceptFocus | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) &
                   ~Qt::WindowContextHelpButtonHint);
    _ui->setupUi(this);
    connect(_ui->btn_new_pairing, &QPushButton::clicked, this, &QRDisplay::new_pairing_code_requested_signal);
    setMinimumWidth(title_bar_width(*this));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center());
    // Seeds the remembered geometry, which the first showing applies before a hiding has stored
    // one.
    _geometry = geometry();
}

QRDisplay::~QRDisplay() = default;

void QRDisplay::update_code() {
    NL_TRACE(this);
    // An empty std::function throws when called, so pairing needs a callback as well as the
    // setting.
    const bool pairing = config::get_remote_control() && _pairing_code;
    _ui->btn_new_pairing->setVisible(pairing);
    if (!_live_data.web_server_is_running()) return;
    QString address = web_server_url(_live_data.web_server_ip(), config::get_www_server_port_number());
    if (pairing) address += QStringLiteral("/?pair=") + _pairing_code();
    const QImage code = make_qr_code_image(address, night_mode::is_active() ? night_qr_look() : QrLook{});
    if (code.isNull()) return;
    _ui->lblQR->setPixmap(QPixmap::fromImage(code));
    _ui->lblQR->adjustSize();
    adjustSize();
}

void QRDisplay::setVisible(bool visible) {
    NL_TRACE(this, visible);
    const bool was_visible = isVisible();
    if (visible) {
        setGeometry(_geometry);
        update_code();
    } else {
        _geometry = geometry();
    }
    // Emitted only on a real change, and before the base class acts, so a directly connected slot
    // that calls isVisible() still sees the old state.
    if (visible != was_visible) emit visibility_changed_signal(visible);
    QDialog::setVisible(visible);
}

}  // namespace nightloom
