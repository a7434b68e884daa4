#pragma once
// A small always-on-top window with a QR code of the web server's address, for phones and
// tablets. It reappears where the user last left it.

#include <QDialog>
#include <QRect>

#include <functional>
#include <memory>

class Ui_QrDialog;

namespace nightloom {

class DynamicData;

class QRDisplay : public QDialog {
    Q_OBJECT
public:
    // The web server's state and address come from the live data, which outlives the window;
    // pairing_code gives the secret the code's address carries while remote control is on.
    QRDisplay(const DynamicData& live_data, std::function<QString()> pairing_code, QWidget* parent = nullptr);
    ~QRDisplay() override;

    // Renews the code for the current address (in night colours in night mode) while the web
    // server runs; otherwise the previous code (or the form's text) stays.
    void update_code();

    // Showing restores the remembered geometry and renews the code; hiding remembers the
    // geometry. Every change, a close by the user included, is told by visibility_changed_signal.
    void setVisible(bool visible) override;

signals:
    void visibility_changed_signal(bool visible);
    // The user asks for a new pairing code (a phone paired by mistake, a code seen by others).
    void new_pairing_code_requested_signal();

private:
    const DynamicData& _live_data;
    const std::function<QString()> _pairing_code;
    std::unique_ptr<Ui_QrDialog> _ui;
    QRect _geometry;
};

}  // namespace nightloom
