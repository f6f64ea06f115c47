#pragma once
// The power bar: a marker image that sweeps back and forth along a bar image a number of times, its
// place read as a value from 0 (the track's start) to 100 (its end), each phase announced as the
// runtime event "powerBar"; a run may come to rest on a chosen value after some sweeps.
//
// The marker moves on the library's own tweens at `speed` units per millisecond; a speed that is not
// positive moves it at once, so a run still ends with its "stop". A track whose ends coincide reads 0.

#include "mvlibrary/objects/MVTransitionImproved.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PowerBar final : public platform::Group, public ImprovedTransitionControls {
public:
    static constexpr std::string_view kEvent = "powerBar";

    explicit PowerBar(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVPowerBar"; }

    std::pair<double, double> getMarkerPositionForValue(double value) const;
    void setValue(double value);
    double getValue() const;
    void animateMarker(double x, double y, std::function<void()> onComplete);
    void start(std::optional<int> finalCount = std::nullopt, std::optional<double> finalValue = std::nullopt);
    void startWithValue(double value, std::optional<int> animationCount = std::nullopt);
    void pause();
    void resume();
    void stop();
    void reset();

    std::shared_ptr<platform::DisplayObject> marker;
    double initialX = 0, initialY = 0, finalX = 0, finalY = 0;
    double speed = 0.25;
    int animationTimes = 10;

private:
    void send(std::string_view phase);
    void forth(std::optional<int> finalCount, std::optional<double> finalValue);
    void back(std::optional<int> finalCount, std::optional<double> finalValue);
    void sweep(bool toEnd, std::optional<int> finalCount, std::optional<double> finalValue);

    platform::Engine& engine_;
    int counter_ = 0;
};

// The module object ("mvlibrary.MVPowerBar").
class MVPowerBar final : public mv::Object {
public:
    explicit MVPowerBar(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVPowerBar"; }
    static std::shared_ptr<MVPowerBar> of(platform::Engine& engine);
    // The bar from its options (completed in place from the defaults), the marker on the track's start.
    std::shared_ptr<PowerBar> newBar(mv::TablePtr params);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
