/*
 * Checks when a parameter counts as being at its default, and that init() brings the default back
 * after a change.
 */
#include "model/params.h"

#include <gtest/gtest.h>

using namespace nightloom;

TEST(ProcessingParameter, IsDefaultTable) {
    // Numbers compare across integer and floating types with a small tolerance: 127/255*2 is about
    // 0.996, only 0.004 from 1, and still counts as default, while 1.011 does not.
    const struct {
        ParameterValue default_value;
        ParameterValue value;
        bool expected;
    } cases[] = {
        {1LL, 1.005, true},           {1LL, 1.011, false},  {65535LL, 65534.995, true}, {65535LL, 65534LL, false},
        {1LL, 127.0 / 255 * 2, true},  // a slider of 255 steps left at 1
        {0.18, 45.0 / 255, true},     {true, false, false}, {true, true, true},         {0LL, 0LL, true},
    };
    for (const auto& c : cases) {
        RangeParameter parameter(QStringLiteral("p"), QStringLiteral("d"), c.default_value, 0, 65535);
        parameter.set_value(c.value);
        EXPECT_EQ(parameter.is_default(), c.expected) << to_trace_text(c.value).toStdString();
    }
}

TEST(ProcessingParameter, InitRestoresTheDefault) {
    SwitchParameter active(QStringLiteral("active"), QStringLiteral("Levels active"), true);
    active.set_value(false);
    EXPECT_FALSE(active.is_default());
    active.init();
    EXPECT_TRUE(active.is_default());
    EXPECT_TRUE(active.flag());
}
