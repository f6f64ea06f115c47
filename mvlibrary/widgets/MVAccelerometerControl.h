#pragma once
// The accelerometer control: turns the tilt of the device into a position inside a rectangle (by
// default the screen) and re-sends every accelerometer reading as the runtime event
// "accelerometerControl" carrying that position, with the same shape as the touch control (x, y,
// initialize, calibrate, activate, deactivate), so a game can steer with either.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class AccelerometerControl final : public mv::Object {
public:
    static constexpr std::string_view kEvent = "accelerometerControl";

    // `params` is completed in place from the defaults (null: all defaults).
    AccelerometerControl(platform::Engine& engine, mv::TablePtr params);
    ~AccelerometerControl() override;
    std::string_view typeName() const override { return "MVAccelerometerControl"; }

    void initialize();
    // The device's present tilt reads as level from now on (offsets 0 before any reading).
    void calibrate();
    void activate();
    void deactivate();
    void setOrientation(const std::string& orientation);
    struct Values {
        double xGravity, yGravity, xInstant, yInstant;
    };
    // The reading's values after the axes, offsets and gains, before clamping.
    Values getGravityForEvent(const mv::TablePtr& event);
    void onAccelerate(const mv::TablePtr& event);
    void onChangeOrientation(const mv::TablePtr& event);

    // Options.
    double xMin, xMax, yMin, yMax, xAcceleration, yAcceleration;
    double xGravityMin, xGravityMax, yGravityMin, yGravityMax, xGravityScale, yGravityScale;
    mv::TablePtr suportedOrientations;
    // Calibration, axes and the last raw reading.
    double xGravityOffset = 0, yGravityOffset = 0, xInstantOffset = 0, yInstantOffset = 0;
    std::string horizontalAxis = "x", verticalAxis = "y";
    double xOrientation = 1, yOrientation = 1;
    double accelerometerXGravity = 0, accelerometerYGravity = 0, accelerometerXInstant = 0,
           accelerometerYInstant = 0;
    // Outputs of the last reading.
    double x = 0, y = 0, xGravity = 0, yGravity = 0, xInstant = 0, yInstant = 0;
    double xGravityTotal = 0, yGravityTotal = 0;

private:
    platform::Engine& engine_;
    mv::Value listenerClosure_, orientationListenerClosure_;
    bool active_ = false;
};

using AccelerometerControlPtr = std::shared_ptr<AccelerometerControl>;

// The module value of "mvlibrary.MVAccelerometerControl": its defaults hold the screen edges of the
// moment it loaded.
class MVAccelerometerControl final : public mv::Object {
public:
    MVAccelerometerControl(platform::Engine& engine, mv::TablePtr defaults)
        : engine_(engine), defaults_(std::move(defaults)) {}
    std::string_view typeName() const override { return "MVAccelerometerControl"; }
    static std::shared_ptr<MVAccelerometerControl> of(platform::Engine& engine);
    AccelerometerControlPtr make(mv::TablePtr params = nullptr);
    const mv::TablePtr& defaults() const { return defaults_; }

private:
    platform::Engine& engine_;
    mv::TablePtr defaults_;
};

}  // namespace mvlibrary
