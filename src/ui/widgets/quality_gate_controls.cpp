/*
 * A checkable group box and two spin boxes edit three settings held by config, with no copy of
 * their own beyond what the widgets show. Data flows two ways: reload() copies the settings into
 * the widgets with their signals blocked, and a user's change runs _store(), which writes all
 * three back and then emits settings_changed().
 */
#include "quality_gate_controls.h"

#include "core/config.h"
#include "core/setting_table.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace nightloom {

namespace {
// Unless the settings file says otherwise, both profiles keep bad frames out.
constexpr bool GATE_BY_DEFAULT = true;
}  // namespace

// Order matters here: ranges are set before reload(), because a spin box clamps a value to the
// range it has at that moment, and the labels exist before _retranslate() writes to them. The
// signals are connected last, so filling in the widgets stores nothing.
QualityGateControls::QualityGateControls(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("grp_quality_gate"));
    setCheckable(true);
    auto* form = new QFormLayout(this);
    // The panel is a low dock under the picture: every row counts.
    form->setContentsMargins(4, 2, 4, 2);
    form->setVerticalSpacing(2);
    _fwhm_factor = new QDoubleSpinBox(this);
    _fwhm_factor->setObjectName(QStringLiteral("spn_gate_fwhm_factor"));
    _fwhm_factor->setDecimals(1);
    _fwhm_factor->setSingleStep(0.1);
    // The same ranges as the settings file accepts.
    if (const auto range = config::find_setting(QStringLiteral("quality_fwhm_factor"))->range)
        _fwhm_factor->setRange(range->first, range->second);
    _transparency_percent = new QSpinBox(this);
    _transparency_percent->setObjectName(QStringLiteral("spn_gate_transparency"));
    _transparency_percent->setRange(0, 100);
    _transparency_percent->setSingleStep(5);
    _fwhm_label = new QLabel(this);
    _transparency_label = new QLabel(this);
    _fwhm_label->setBuddy(_fwhm_factor);
    _transparency_label->setBuddy(_transparency_percent);
    form->addRow(_fwhm_label, _fwhm_factor);
    form->addRow(_transparency_label, _transparency_percent);
    _retranslate();
    reload();
    // The three signals carry a bool, a double and an int; _store() ignores the argument and reads
    // the widgets instead.
    connect(this, &QGroupBox::toggled, this, &QualityGateControls::_store);
    connect(_fwhm_factor, &QDoubleSpinBox::valueChanged, this, &QualityGateControls::_store);
    connect(_transparency_percent, &QSpinBox::valueChanged, this, &QualityGateControls::_store);
}

// Without the blockers the first changed widget would run _store() while the others still show old
// values, and those would overwrite the settings about to be read here. Blocking this object also
// means that a reload emits no settings_changed().
void QualityGateControls::reload() {
    const QSignalBlocker gate(this);
    const QSignalBlocker fwhm(_fwhm_factor);
    const QSignalBlocker transparency(_transparency_percent);
    setChecked(config::get_quality_gate().value_or(GATE_BY_DEFAULT));
    _fwhm_factor->setValue(config::get_quality_fwhm_factor());
    // Rounded, not cut off: 0.29 * 100 is slightly below 29 in floating point, and a plain cast
    // would show 28, which the next _store() would write back as 0.28.
    _transparency_percent->setValue(static_cast<int>(std::lround(config::get_quality_transparency() * 100)));
}

void QualityGateControls::_store() {
    config::set_quality_gate(isChecked());
    config::set_quality_fwhm_factor(_fwhm_factor->value());
    config::set_quality_transparency(_transparency_percent->value() / 100.0);
    // Emitted after all three are written, so a receiver that reads the settings finds the
    // complete new set.
    emit settings_changed();
}

void QualityGateControls::_retranslate() {
    setTitle(QCoreApplication::translate("FramesPanel", "Quality gate"));
    setToolTip(QCoreApplication::translate("FramesPanel", "Keep blurred and clouded frames out of the stack"));
    _fwhm_label->setText(QCoreApplication::translate("FramesPanel", "FWHM ≤"));
    _transparency_label->setText(QCoreApplication::translate("FramesPanel", "Transparency ≥"));
    _fwhm_factor->setSuffix(QStringLiteral(" ×"));
    _fwhm_factor->setToolTip(QCoreApplication::translate(
        "FramesPanel", "A frame is kept out when its stars are this many times wider than the night's median"));
    _transparency_percent->setSuffix(QStringLiteral(" %"));
    _transparency_percent->setToolTip(QCoreApplication::translate(
        "FramesPanel", "A frame is kept out when its stars give less of their light than in the first frame"));
}

// Texts set in code do not follow a language change by themselves, so they are set again here.
void QualityGateControls::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) _retranslate();
    QGroupBox::changeEvent(event);
}

}  // namespace nightloom
