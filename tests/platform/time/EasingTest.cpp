/*
 * Pins the easing curves to known numbers. A curve takes the elapsed time, the run's length, the
 * start value and the change over the run, so the end value is start plus change. The tests reach
 * the curves by name, through the full list, and through a record that holds them as script-style
 * values.
 */
#include "platform/time/Easing.h"

#include <gtest/gtest.h>

namespace easing = platform::easing;

TEST(Easing, KnownValuesAtChosenTimes) {
    // Values of the standard curves over a run of 1 from 0 to 1: the in and out curves at half
    // time, the in-out curves at a quarter.
    struct Case {
        const char* name;
        double t, expected;
    };
    // The last three rows take the second half of in-out curves, which mirrors the first: for
    // inOutBack, 1 - (-0.0996818) = 1.0996818.
    const Case cases[] = {
        {"linear", 0.5, 0.5},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inOutCubic", 0.25, 0.0625},
        {"inQuart", 0.5, 0.0625},
        {"outQuart", 0.5, 0.9375},
        {"inOutQuart", 0.25, 0.03125},
        {"inQuint", 0.5, 0.03125},
        {"outQuint", 0.5, 0.96875},
        {"inOutQuint", 0.25, 0.015625},
        {"inSine", 0.5, 0.2928932},
        {"outSine", 0.5, 0.7071068},
        {"inOutSine", 0.25, 0.1464466},
        {"inExpo", 0.5, 0.03125},
        {"outExpo", 0.5, 0.96875},
        {"inOutExpo", 0.25, 0.015625},
        {"inCirc", 0.5, 0.1339746},
        {"outCirc", 0.5, 0.8660254},
        {"inOutCirc", 0.25, 0.0669873},
        {"inBack", 0.5, -0.0876975},
        {"outBack", 0.5, 1.0876975},
        {"inOutBack", 0.25, -0.0996818},
        {"inElastic", 0.5, -0.015625},
        {"outElastic", 0.5, 1.015625},
        {"inOutElastic", 0.25, 0.0119694},
        {"inBounce", 0.5, 0.234375},
        {"outBounce", 0.5, 0.765625},
        {"inOutBounce", 0.25, 0.1171875},
        {"inOutBack", 0.75, 1.0996818},
        {"inOutElastic", 0.75, 0.9880306},
        {"inOutBounce", 0.75, 0.8828125},
    };
    for (const auto& c : cases) {
        const auto f = easing::byName(c.name);
        // Stops the test here, since the next line would call a null function.
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_NEAR(f(c.t, 1, 0, 1), c.expected, 1e-6) << c.name << " at " << c.t;
        // The same curve over 400 ms from 10 to 30: the time and the values scale.
        EXPECT_NEAR(f(c.t * 400, 400, 10, 20), 10 + 20 * c.expected, 1e-5) << c.name;
    }
    // The table's 34 rows name 31 distinct curves, three of them twice, so a new curve needs a row
    // and a higher count here.
    EXPECT_EQ(easing::all().size(), 31u);
    EXPECT_EQ(easing::byName("outInQuad"), nullptr);
}

TEST(Easing, EveryCurveStartsAtStartAndEndsAtStartPlusDelta) {
    for (const auto& n : easing::all()) {
        // The change is negative, so the run falls from 7 to 7 - 4 = 3.
        EXPECT_DOUBLE_EQ(n.function(0, 300, 7, -4), 7) << n.name;
        EXPECT_NEAR(n.function(300, 300, 7, -4), 3, 1e-12) << n.name;
        // Dividing the time by the length would be 0/0 here, so the end value has to come without
        // that division.
        EXPECT_NEAR(n.function(0, 0, 7, -4), 3, 1e-12) << n.name << ": a run of no length is finished";
    }
}

TEST(Easing, TheRecordFormCallsTheSameFunctions) {
    const auto table = easing::makeTable();
    const auto f = table->get("outBounce");
    ASSERT_TRUE(f.isFunction());
    EXPECT_NEAR(f(0.5, 1, 0, 1).number(), 0.765625, 1e-9);
    // Converts a record entry back to a plain callable: inQuad at half time is 0.25, giving 2 + 4
    // * 0.25 = 3.
    const auto back = easing::fromValue(table->get("inQuad"));
    EXPECT_NEAR(back(0.5, 1, 2, 4), 3, 1e-9);
    // An empty value converts to a callable that tests false, so callers can check before calling.
    EXPECT_FALSE(easing::fromValue(mv::Value()));
}
