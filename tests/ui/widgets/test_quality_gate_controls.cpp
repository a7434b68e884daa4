// The quality gate's controls in the Frames panel: on for a new user with the limits of the
// settings, every change written to the settings and announced for the stacker, and the
// values another window set shown again without being announced back.

#include "core/config.h"
#include "temp_home.h"
#include "ui/widgets/frames_panel.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(QualityGateControls, NewUsersGateIsOnAndEveryChangeReachesTheSettings) {
    const TempHome home;
    FramesPanel panel;
    auto* gate = panel.findChild<QGroupBox*>(QStringLiteral("grp_quality_gate"));
    auto* fwhm = panel.findChild<QDoubleSpinBox*>(QStringLiteral("spn_gate_fwhm_factor"));
    auto* transparency = panel.findChild<QSpinBox*>(QStringLiteral("spn_gate_transparency"));
    ASSERT_TRUE(gate && fwhm && transparency);
    EXPECT_TRUE(gate->isChecked());
    EXPECT_DOUBLE_EQ(fwhm->value(), config::get_quality_fwhm_factor());
    EXPECT_EQ(transparency->value(), 60);

    QSignalSpy changed(&panel, &FramesPanel::quality_gate_changed);
    gate->setChecked(false);
    EXPECT_EQ(config::get_quality_gate(), std::optional<bool>(false));
    fwhm->setValue(2.2);
    EXPECT_DOUBLE_EQ(config::get_quality_fwhm_factor(), 2.2);
    transparency->setValue(45);
    EXPECT_DOUBLE_EQ(config::get_quality_transparency(), 0.45);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(fwhm->isEnabled()) << "limits of a gate that is off cannot be edited";

    config::set_quality_gate(std::nullopt);
    config::set_quality_fwhm_factor(1.8);
    panel.reload_quality_gate();
    EXPECT_TRUE(gate->isChecked()) << "as the profile has it: on";
    EXPECT_DOUBLE_EQ(fwhm->value(), 1.8);
    EXPECT_EQ(changed.count(), 3);
}
