// The binding between enhancement parameters and the processing panel's controls.

#include "model/labels.h"
#include "model/live_data.h"
#include "processing/enhancement/post_process.h"
#include "ui/params_utils.h"
#include "ui/widgets/slider.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

using namespace nightloom;

namespace {

// The stages' own lists: active, then their range parameters.
struct Stages {
    Stages() { stages = make_post_process_stages(live_data); }
    ParameterList& autostretch() { return stages.processes.at(1)->get_parameters(); }
    ParameterList& levels() { return stages.processes.at(2)->get_parameters(); }
    ParameterList& rgb() { return stages.processes.at(3)->get_parameters(); }
    DynamicData live_data;
    PostProcessStages stages;
};

struct Panel {
    explicit Panel(int slider_count) {
        controls.push_back(&active);
        for (int i = 0; i < slider_count; ++i) {
            sliders.push_back(std::make_unique<Slider>());
            sliders.back()->setRange(0, Slider::MAX_VALUE);
            slider_pointers.push_back(sliders.back().get());
            controls.push_back(sliders.back().get());
        }
    }
    QCheckBox active;
    std::vector<std::unique_ptr<Slider>> sliders;
    std::vector<Slider*> slider_pointers;
    ControlList controls;
};

ParameterList ranges_of(const ParameterList& parameters) { return {parameters.begin() + 1, parameters.end()}; }

TEST(ParamsUtils, DefaultPositionsAndTheValuesTheyGiveBack) {
    Stages stages;
    const struct {
        const char* name;
        ParameterList& parameters;
        std::vector<int> positions;
        std::vector<double> values_back;
    } cases[] = {
        {"autostretch", stages.autostretch(), {45}, {45.0 / 255}},
        {"levels", stages.levels(), {0, 127, 255}, {0, 127.0 / 255 * 2, 65535}},
        {"rgb", stages.rgb(), {127, 127, 127, 127}, {254.0 / 255, 254.0 / 255, 254.0 / 255, 254.0 / 255}},
    };
    for (const auto& c : cases) {
        Panel panel(static_cast<int>(c.positions.size()));
        set_sliders_defaults(ranges_of(c.parameters), panel.slider_pointers);
        init_params(c.parameters, panel.controls);
        update_params_from_controls(c.parameters, panel.controls);
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(panel.sliders[i]->default_value(), c.positions[i]) << c.name << " " << i;
            EXPECT_EQ(panel.sliders[i]->value(), c.positions[i]) << c.name << " " << i;
            EXPECT_NEAR(c.parameters[i + 1]->number(), c.values_back[i], 1e-9) << c.name << " " << i;
            EXPECT_TRUE(c.parameters[i + 1]->is_default()) << c.name << " " << i;
        }
        EXPECT_TRUE(panel.active.isChecked()) << c.name;
    }
}

TEST(ParamsUtils, InitShowsDefaultsAndDescriptions) {
    Stages stages;
    ParameterList& rgb = stages.rgb();
    rgb[0]->set_value(false);
    rgb[1]->set_value(1.5);
    Panel panel(4);
    panel.active.setChecked(false);
    init_params(rgb, panel.controls);
    EXPECT_TRUE(panel.active.isChecked());
    EXPECT_EQ(panel.active.toolTip(), I18n::TOOLTIP_RGB_ACTIVE());
    const QString tips[] = {I18n::TOOLTIP_RED_LEVEL(), I18n::TOOLTIP_GREEN_LEVEL(), I18n::TOOLTIP_BLUE_LEVEL(),
                            I18n::TOOLTIP_SATURATION_LEVEL()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.sliders[i]->value(), 127);
        EXPECT_EQ(panel.sliders[i]->toolTip(), tips[i]);
    }
    EXPECT_EQ(rgb[1]->number(), 1.0);
}

TEST(ParamsUtils, SliderPositionsMapToValuesAndBack) {
    Stages stages;
    ParameterList& levels = stages.levels();
    Panel panel(3);
    init_params(levels, panel.controls);
    panel.sliders[2]->setValue(128);
    panel.active.setChecked(false);
    update_params_from_controls(levels, panel.controls);
    EXPECT_EQ(levels[3]->number(), 128.0 * 257) << "each white step is worth 257";
    EXPECT_FALSE(levels[0]->flag());

    // A value above the maximum maps beyond 255; the slider clamps it.
    levels[2]->set_value(2.5);
    update_controls_from_params(levels, panel.controls);
    EXPECT_EQ(panel.sliders[1]->value(), 255);
}

TEST(ParamsUtils, ComboBoxShowsAndGivesTheItemText) {
    const ParameterList list{
        std::make_shared<ListParameter>(QStringLiteral("mode"), QStringLiteral("Mode"), QStringLiteral("mean"),
                                        QStringList{QStringLiteral("sum"), QStringLiteral("mean")})};
    QComboBox combo;
    combo.addItems({QStringLiteral("sum"), QStringLiteral("mean")});
    update_controls_from_params(list, {&combo});
    EXPECT_EQ(combo.currentText(), QStringLiteral("mean"));
    combo.setCurrentIndex(0);
    update_params_from_controls(list, {&combo});
    EXPECT_EQ(std::get<QString>(list[0]->value()), QStringLiteral("sum"));
}

TEST(ParamsUtils, UnsupportedPairStopsAtThatPair) {
    const ParameterList parameters{
        std::make_shared<RangeParameter>(QStringLiteral("a"), QString(), 1.0, 0, 2),
        std::make_shared<SwitchParameter>(QStringLiteral("b"), QString(), true),
    };
    Slider first;
    first.setRange(0, 255);
    Slider second;
    second.setRange(0, 255);
    first.setValue(255);
    try {
        update_params_from_controls(parameters, {&first, &second});
        FAIL() << "a switch shown by a slider must be refused";
    } catch (const UnsupportedParamMapping& error) {
        EXPECT_EQ(error.message, QStringLiteral("Unsupported parameter / control pair"));
        EXPECT_EQ(error.details, QStringLiteral("No recipe for couple SwitchParameter/nightloom::Slider"));
    }
    EXPECT_EQ(parameters[0]->number(), 2.0) << "the pair before the bad one was copied";
}

TEST(ParamsUtils, ListsOfUnequalLengthPairUpToTheShorter) {
    Stages stages;
    ParameterList& rgb = stages.rgb();
    Panel panel(2);  // active, red, green: blue and saturation have no control
    panel.sliders[0]->setValue(0);
    panel.sliders[1]->setValue(255);
    update_params_from_controls(rgb, panel.controls);
    EXPECT_EQ(rgb[1]->number(), 0.0);
    EXPECT_EQ(rgb[2]->number(), 2.0);
    EXPECT_EQ(rgb[3]->number(), 1.0);
}

}  // namespace
