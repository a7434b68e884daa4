#pragma once
// The quality gate's switch and the two limits a user reaches for during a night (star size
// and transparency), beside the figures they act on. They edit the same settings as the
// preferences window, and the stacker takes them for the next frame.

#include <QGroupBox>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace nightloom {

class QualityGateControls : public QGroupBox {
    Q_OBJECT
public:
    explicit QualityGateControls(QWidget* parent = nullptr);

    // Shows the settings again, after the preferences window changed them.
    void reload();

signals:
    // A setting changed: the stacker should be given the new ones.
    void settings_changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _retranslate();
    void _store();

    QLabel* _fwhm_label = nullptr;
    QLabel* _transparency_label = nullptr;
    QDoubleSpinBox* _fwhm_factor = nullptr;
    QSpinBox* _transparency_percent = nullptr;
};

}  // namespace nightloom
