/*
 * Feeds scripted accelerometer readings and orientation changes to an engine and checks the screen
 * positions and axes that the control derives from them. A Tilt owns the engine, records the
 * events sent out and hands back an activated control. Input then goes through the engine, and
 * results are read both from the control's fields and from the recorded tables.
 */
#include "mvlibrary/widgets/MVAccelerometerControl.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::AccelerometerControlPtr;
using mvlibrary::MVAccelerometerControl;

namespace {

platform::ScriptedEvent reading(double xGravity, double yGravity, double xInstant = 0, double yInstant = 0) {
    platform::ScriptedEvent e;
    e.kind = platform::ScriptedEvent::Kind::Accelerometer;
    e.xGravity = xGravity;
    e.yGravity = yGravity;
    e.xInstant = xInstant;
    e.yInstant = yInstant;
    return e;
}

// The listener captures this, so a Tilt must stay where it was built; copying or moving it would
// leave the listener writing to the old object.
struct Tilt {
    platform::Engine engine;
    std::vector<mv::TablePtr> sent;
    Tilt() {
        engine.runtime().addEventListener(std::string(mvlibrary::AccelerometerControl::kEvent),
                                          [this](mv::Args a) { sent.push_back(mv::arg(a, 0).table()); });
    }
    AccelerometerControlPtr control(mv::TablePtr params = nullptr) {
        auto c = MVAccelerometerControl::of(engine)->make(std::move(params));
        c->activate();
        return c;
    }
};

// Defaults: the 480 x 320 screen, gravity clamped to ±0.5 spanning the whole range.
TEST(AccelerometerControl, ReadingsBecomePositionsInTheRange) {
    struct Case {
        const char* what;
        const char* orientation;  // the device's, before the control is made
        mv::TablePtr options;
        double xGravity, yGravity;
        double x, y;
    };
    // With the centre at (240, 160), x is 240 + 480 * gravity, so 0.25 gives 360. When
    // landscapeLeft is supported, x comes from yGravity (240 + 0.1 * 480 = 288) and y from
    // xGravity (160 - 0.25 * 320 = 80). A gain of 2 doubles the vertical offset: 160 + 0.1 * 2 *
    // 320 = 224.
    const std::vector<Case> cases = {
        {"level", "portrait", nullptr, 0, 0, 240, 160},
        {"right half way", "portrait", nullptr, 0.25, 0, 360, 160},
        {"beyond the clamp", "portrait", nullptr, 2, -3, 480, 320},  // the vertical axis is negated
        {"upside down", "portraitUpsideDown", nullptr, 0.25, 0.25, 120, 240},
        {"landscapeLeft unsupported by default", "landscapeLeft", nullptr, 0.25, 0, 360, 160},
        {"landscapeLeft supported", "landscapeLeft",
         mv::record({{"suportedOrientations", mv::list({"landscapeLeft"})}}), 0.25, 0.1, 288,
         80},  // axes swapped
        {"vertical gain 2", "portrait", mv::record({{"yAcceleration", 2}}), 0.1, -0.1, 288, 224},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case lets the orientation be set before the control exists and
        // keeps the count of sent events at one.
        Tilt tilt;
        tilt.engine.input().orientation(c.orientation);
        auto control = tilt.control(c.options);
        tilt.engine.input().accelerometer(reading(c.xGravity, c.yGravity));
        ASSERT_EQ(tilt.sent.size(), 1u) << c.what;
        EXPECT_NEAR(control->x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(control->y, c.y, 1e-9) << c.what;
        EXPECT_EQ(tilt.sent[0]->number("x"), control->x) << c.what;
        EXPECT_EQ(tilt.sent[0]->string("name"), "accelerometerControl") << c.what;
        EXPECT_TRUE(tilt.sent[0]->has("deltaTime")) << "the platform's fields pass through";
    }
}

TEST(AccelerometerControl, TheDesktopIsLandscapeLeftUntilTheDeviceTurns) {
    Tilt tilt;
    EXPECT_EQ(tilt.engine.input().currentOrientation(), "landscapeLeft");
    auto control =
        tilt.control(mv::record({{"suportedOrientations", mv::list({"portrait", "landscapeLeft"})}}));
    EXPECT_EQ(control->horizontalAxis, "y");
    tilt.engine.input().orientation("portrait");
    EXPECT_EQ(control->horizontalAxis, "x");
    tilt.engine.input().orientation("faceUp");  // supported nowhere: nothing changes
    EXPECT_EQ(control->horizontalAxis, "x");
}

// Calibrating makes the current tilt the new level, so repeating the same reading lands on the
// centre. The totals keep what they gathered before the calibration.
TEST(AccelerometerControl, CalibrationCentresAndTotalsNeverReset) {
    Tilt tilt;
    tilt.engine.input().orientation("portrait");
    auto control = tilt.control();
    EXPECT_EQ(control->x, 240);
    tilt.engine.input().accelerometer(reading(0.3, -0.2, 0.1, 0.05));
    control->calibrate();
    tilt.engine.input().accelerometer(reading(0.3, -0.2, 0.1, 0.05));
    EXPECT_NEAR(control->x, 240, 1e-9);
    EXPECT_NEAR(control->y, 160, 1e-9);
    EXPECT_NEAR(control->xGravityTotal, 0.1, 1e-9) << "the first reading's instant, the second's is level";
    EXPECT_NEAR(control->yGravityTotal, -0.05, 1e-9);
    control->deactivate();
    // A deactivated control sends nothing for this reading, so the count stays at the two earlier
    // ones.
    tilt.engine.input().accelerometer(reading(0.5, 0.5));
    EXPECT_EQ(tilt.sent.size(), 2u);
}

TEST(AccelerometerControl, NoSupportedOrientationIsAProgrammingError) {
    Tilt tilt;
    // Calls make directly rather than through Tilt::control, so the error is shown to come from
    // making the control, before any activation.
    EXPECT_THROW(MVAccelerometerControl::of(tilt.engine)->make(mv::record({{"suportedOrientations", false}})),
                 mv::Error);
    auto control = tilt.control(mv::record({{"frequency", 30}}));
    EXPECT_EQ(tilt.engine.input().accelerometerFrequency, 30);
}

}  // namespace
