#pragma once
// The parallax group: a display group of layers, each a tiled grid of images (a grid controller),
// that follow different shares of one movement, so that far layers seem to move slower than near
// ones. The owner moves it by hand (`move`, `setPosition`) or starts it, and it then moves itself on
// every frame by `velocity` × `orientation` (counted in frames, not in time).
//
// Options (a parallax style record, completed in place): `layers` (required: grid controller options
// plus `layerXOffset`, `layerYOffset`, `velocityFactor` (a number or {x, y}) and `zIndex`, 1 the
// back-most), `velocity` (1), `orientation` ({x = −1, y = 0}). Each description receives its layer
// group under `group`. The module value ("mvlibrary.MVParallax") is a record whose `new` makes one:
// the style factory, on a floor below, reaches it that way by name.

#include "mvlibrary/world/MVGridController.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVParallax final : public platform::Group {
public:
    static std::shared_ptr<MVParallax> create(platform::Engine& engine, const mv::TablePtr& options);
    explicit MVParallax(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVParallax"; }

    double velocity = 1;
    platform::Point orientation{-1, 0};
    std::vector<std::shared_ptr<MVGridController>> layers;  // in the order of the descriptions

    // The layer's shares (fx, fy) of a movement.
    static std::pair<double, double> factorsOf(const MVGridController& layer);

    // Each layer group moves by its share of (dx, dy), then its controller updates.
    void move(double dx, double dy);
    // The group goes to (x, y); each layer moves inside it so that on screen it has moved by its share.
    void setPosition(double x, double y);
    // Every layer's cells leave and the window at (x, y) of its plane is loaded; nothing comes in
    // before the next movement.
    void loadPosition(double x, double y);
    // The frame motion; neither outlives the group: removing it stops the motion.
    void start();
    void stop();
    bool started() const { return !frameListener_.isNil(); }
    // One frame of the motion.
    void enterFrame();

private:
    platform::Engine& engine_;
    mv::Value frameListener_;
};

}  // namespace mvlibrary
