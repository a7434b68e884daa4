// The binding between enhancement parameters and the processing panel's controls.

#include "model/labels.h"
#include "processing/enhancement/auto_stretch.h"
#include "processing/enhancement/color_balance.h"
#include "processing/enhancement/levels.h"
#include "ui/params_utils.h"
#include "ui/widgets/slider.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

using namespace nightloom;

namespace {

// A check box for the stage's switch and a slider per range parameter, bound by name.
struct Panel {
    // Binds the switch first and then the range parameters in the order given, so sliders[i] and
    // ranges[i] belong to the same parameter. The tests rely on that when they index both lists.
    explicit Panel(std::shared_ptr<SwitchParameter> active_parameter,
                   std::vector<std::shared_ptr<RangeParameter>> range_parameters) {
        bindings.emplace_back(std::move(active_parameter), &active);
        for (std::shared_ptr<RangeParameter>& parameter : range_parameters) {
            sliders.push_back(std::make_unique<Slider>());
            sliders.back()->setRange(0, Slider::MAX_VALUE);
            // Copied before the next line moves the pointer into the binding; after the move,
            // parameter is null.
            ranges.push_back(parameter);
            // The binding gets the slider's raw address. Each slider lives on the heap behind a
            // unique_ptr, so that address stays valid when the vector grows.
            bindings.emplace_back(std::move(parameter), sliders.back().get());
        }
    }
    // The bindings hold this member's address, so a Panel has to stay where it was built.
    // QCheckBox can be neither copied nor moved, and the functions of Stages return the Panel as a
    // temporary that is built directly in its destination.
    QCheckBox active;
    std::vector<std::unique_ptr<Slider>> sliders;
    std::vector<std::shared_ptr<RangeParameter>> ranges;
    // Declared last, so it is destroyed first, while the widgets it points to still exist.
    ParameterBindings bindings;
};

// Owns the stages whose parameters the panels share through shared_ptr. A const Stages still lets
// a test set values, because only the pointers are const and not what they point to.
struct Stages {
    AutoStretch autostretch;
    Levels levels;
    ColorBalance rgb;

    Panel autostretch_panel() const {
        const AutoStretch::Parameters& p = autostretch.parameters();
        return Panel(p.active, {p.strength});
    }
    // The order fixes the indices used by the tests: 0 is black, 1 midtones, 2 white.
    Panel levels_panel() const {
        const Levels::Parameters& p = levels.parameters();
        return Panel(p.active, {p.black, p.midtones, p.white});
    }
    Panel rgb_panel() const {
        const ColorBalance::Parameters& p = rgb.parameters();
        return Panel(p.active, {p.red, p.green, p.blue, p.saturation});
    }
};

// Takes each stage from default to slider position and back to a value. A slider has 256
// positions, so the value that returns is the nearest step and not the exact default: position 127
// of a range up to 2 gives 127 / 255 * 2, about 0.996.
TEST(ParamsUtils, DefaultPositionsAndTheValuesTheyGiveBack) {
    const Stages stages;
    const struct {
        const char* name;
        Panel panel;
        std::vector<int> positions;
        std::vector<double> values_back;
    } cases[] = {
        {"autostretch", stages.autostretch_panel(), {45}, {45.0 / 255}},
        {"levels", stages.levels_panel(), {0, 127, 255}, {0, 127.0 / 255 * 2, 65535}},
        {"rgb", stages.rgb_panel(), {127, 127, 127, 127}, {254.0 / 255, 254.0 / 255, 254.0 / 255, 254.0 / 255}},
    };
    for (const auto& c : cases) {
        set_sliders_defaults(c.panel.bindings);
        init_params(c.panel.bindings);
        update_params_from_controls(c.panel.bindings);
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(c.panel.sliders[i]->default_value(), c.positions[i]) << c.name << " " << i;
            EXPECT_EQ(c.panel.sliders[i]->value(), c.positions[i]) << c.name << " " << i;
            EXPECT_NEAR(c.panel.ranges[i]->number(), c.values_back[i], 1e-9) << c.name << " " << i;
            // Holds although the round trip may have changed the number slightly: 254 / 255 for
            // red still counts as its default of 1.0.
            EXPECT_TRUE(c.panel.ranges[i]->is_default()) << c.name << " " << i;
        }
        EXPECT_TRUE(c.panel.active.isChecked()) << c.name;
    }
}

TEST(ParamsUtils, InitShowsDefaultsAndDescriptions) {
    const Stages stages;
    const ColorBalance::Parameters& rgb = stages.rgb.parameters();
    // The parameters and the check box are moved off their defaults first, so the expectations
    // below can only pass if init_params resets both sides.
    rgb.active->set_value(false);
    rgb.red->set_value(1.5);
    Panel panel = stages.rgb_panel();
    panel.active.setChecked(false);
    init_params(panel.bindings);
    EXPECT_TRUE(panel.active.isChecked());
    EXPECT_EQ(panel.active.toolTip(), I18n::TOOLTIP_RGB_ACTIVE());
    const QString tips[] = {I18n::TOOLTIP_RED_LEVEL(), I18n::TOOLTIP_GREEN_LEVEL(), I18n::TOOLTIP_BLUE_LEVEL(),
                            I18n::TOOLTIP_SATURATION_LEVEL()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.sliders[i]->value(), 127);
        EXPECT_EQ(panel.sliders[i]->toolTip(), tips[i]);
    }
    // Exactly 1.0 and not 254 / 255: init_params restores the default itself and does not read it
    // back from the slider's position.
    EXPECT_EQ(rgb.red->number(), 1.0);
}

TEST(ParamsUtils, SliderPositionsMapToValuesAndBack) {
    const Stages stages;
    const Levels::Parameters& levels = stages.levels.parameters();
    Panel panel = stages.levels_panel();
    init_params(panel.bindings);
    panel.sliders[2]->setValue(128);
    panel.active.setChecked(false);
    update_params_from_controls(panel.bindings);
    // 65535 / 255 is 257, so position 128 gives 32896, a whole number that can be compared
    // exactly.
    EXPECT_EQ(levels.white->number(), 128.0 * 257) << "each white step is worth 257";
    EXPECT_FALSE(levels.active->flag());

    // A value above the maximum maps beyond 255; the slider clamps it.
    levels.midtones->set_value(2.5);
    // Midtones spread 2.0 over 255 positions, so 2.5 would land near 318.
    update_controls_from_params(panel.bindings);
    EXPECT_EQ(panel.sliders[1]->value(), 255);
}

TEST(ParamsUtils, ShowingDefaultsMovesSlidersAndListsOnly) {
    const Stages stages;
    const AutoStretch::Parameters& stretch = stages.autostretch.parameters();
    Panel panel = stages.autostretch_panel();
    init_params(panel.bindings);
    // Slider, switch and parameters are all brought to a state other than the default, so that
    // what show_default moves can be told from what it leaves alone.
    panel.sliders[0]->setValue(200);
    panel.active.setChecked(false);
    update_params_from_controls(panel.bindings);
    for (const ParameterBinding& binding : panel.bindings) binding.show_default();
    EXPECT_EQ(panel.sliders[0]->value(), 45);
    EXPECT_FALSE(panel.active.isChecked()) << "the group stays as the user switched it";
    EXPECT_NEAR(stretch.strength->number(), 200.0 / 255, 1e-9) << "nothing is applied";
}

TEST(ParamsUtils, ComboBoxShowsAndGivesTheItemText) {
    // The default is the second choice. A combo box filled from empty selects its first item, so
    // showing "mean" proves that the parameter moved it.
    const auto mode = std::make_shared<ListParameter>(QStringLiteral("mode"), QStringLiteral("Mode"),
                                                      QStringLiteral("mean"), QStringList{"sum", "mean"});
    QComboBox combo;
    combo.addItems(mode->choices);
    const ParameterBindings bindings{{mode, &combo}};
    update_controls_from_params(bindings);
    EXPECT_EQ(combo.currentText(), QStringLiteral("mean"));
    EXPECT_EQ(combo.toolTip(), QStringLiteral("Mode"));
    combo.setCurrentIndex(0);
    update_params_from_controls(bindings);
    // The value is a variant, and std::get throws if it holds something other than a QString.
    EXPECT_EQ(std::get<QString>(mode->value()), QStringLiteral("sum"));
    bindings[0].show_default();
    EXPECT_EQ(combo.currentText(), QStringLiteral("mean"));
}

}  // namespace
