/*
 * Moves a stack of grid layers at different speeds to give an impression of depth. For each layer
 * description, create builds a group and a grid controller working on it; move, setPosition and
 * loadPosition then pass over all the layers. Between start and stop a frame listener calls move
 * with velocity times orientation. Whenever a layer's group is shifted its grid is updated
 * straight afterwards, so the grid works from the new position.
 */
#include "mvlibrary/world/MVParallax.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

#include <algorithm>

namespace mvlibrary {

namespace {

// Made for every call: a default record is put into the options by reference.
mv::TablePtr parallaxDefaults() {
    return mv::record({{"velocity", 1}, {"orientation", mv::record({{"x", -1}, {"y", 0}})}});
}

mv::TablePtr layerDefaults() {
    return mv::record({{"layerXOffset", 0}, {"layerYOffset", 0}, {"velocityFactor", 1}, {"zIndex", 1}});
}

}  // namespace

// A table gives each axis its own factor, and a missing axis counts as 0, so {x = 0.5} holds the
// layer still vertically. A number serves both axes; anything else means 1.
std::pair<double, double> MVParallax::factorsOf(const MVGridController& layer) {
    const mv::Value& f = layer.velocityFactor;
    if (f.isTable()) return {f.table()->number("x", 0), f.table()->number("y", 0)};
    return {f.numberOr(1), f.numberOr(1)};
}

std::shared_ptr<MVParallax> MVParallax::create(platform::Engine& engine, const mv::TablePtr& options) {
    mv::check(options != nullptr, "ERROR : MVParallax : new - an options table is expected");
    table::insertDefaultKeys(options, parallaxDefaults());
    const mv::TablePtr descriptions = options->table("layers");
    mv::check(descriptions != nullptr, "ERROR : MVParallax : new - a parallax needs its layers");
    auto parallax = std::make_shared<MVParallax>(engine);
    for (std::size_t i = 1; i <= descriptions->length(); ++i) {
        const mv::TablePtr description = descriptions->table(static_cast<double>(i));
        mv::check(description != nullptr,
                  "ERROR : MVParallax : new - layer " + std::to_string(i) + " is not a layer description");
        table::insertDefaultKeys(description, layerDefaults());
        auto layerGroup = std::make_shared<platform::Group>();
        const double z = description->number("zIndex", 1);
        // zIndex counts from 1 and the insert position from 0: 3 becomes 2, while 0 or a negative
        // value becomes 0. It is used once, at insertion; the layers list keeps the order of the
        // descriptions.
        parallax->insert(static_cast<std::size_t>(std::max(1.0, z)) - 1, layerGroup);
        // Must be set before the grid is made, since the grid is built from this description.
        description->set("group", mv::Value(layerGroup));
        // Made while the layer still lies at the group's origin, so its first window is that of the plane.
        auto grid = MVGridController::newGridController(engine, description);
        grid->velocityFactor = description->get("velocityFactor");
        layerGroup->x = description->number("layerXOffset", 0);
        layerGroup->y = description->number("layerYOffset", 0);
        grid->update();
        parallax->layers.push_back(grid);
    }
    parallax->velocity = options->number("velocity", 1);
    const mv::TablePtr orientation = options->table("orientation");
    parallax->orientation = {orientation ? orientation->number("x", 0) : -1,
                             orientation ? orientation->number("y", 0) : 0};
    // A group that leaves the display stops its motion.
    const std::weak_ptr<MVParallax> weak = parallax;
    parallax->addEventListener("finalize", mv::Value([weak](mv::Args) -> mv::Value {
                                   if (auto self = weak.lock()) self->stop();
                                   return {};
                               }));
    return parallax;
}

// Shifts the layers inside the parallax and leaves its own x and y alone. With dx 10, a layer of
// factor 0.5 moves by 5.
void MVParallax::move(double dx, double dy) {
    for (const auto& layer : layers) {
        const auto [fx, fy] = factorsOf(*layer);
        layer->group->x += dx * fx;
        layer->group->y += dy * fy;
        layer->update();
    }
}

// Moves the parallax itself and pulls each layer back by the share it should not follow. Going
// from x 0 to 100 with factor 0.25, the layer's local x drops by 75, a net shift of 25; factor 1
// needs no correction. The differences must be taken before x and y are overwritten.
void MVParallax::setPosition(double px, double py) {
    const double dx = px - x, dy = py - y;
    x = px;
    y = py;
    for (const auto& layer : layers) {
        const auto [fx, fy] = factorsOf(*layer);
        layer->group->x -= dx - dx * fx;
        layer->group->y -= dy - dy * fy;
        layer->update();
    }
}

// Every layer gets the same point, not scaled by its factor, and is finished before it loads.
void MVParallax::loadPosition(double px, double py) {
    for (const auto& layer : layers) {
        layer->finish();
        layer->loadCoordinate(px, py);
    }
}

void MVParallax::start() {
    if (started() || removed()) return;
    // The runtime holds the listener, so a weak pointer lets the parallax be released while it is
    // still running.
    const std::weak_ptr<MVParallax> weak = std::static_pointer_cast<MVParallax>(shared_from_this());
    frameListener_ = mv::Value([weak](mv::Args) -> mv::Value {
        const auto self = weak.lock();
        if (self && !self->removed()) self->enterFrame();
        return {};
    });
    engine_.runtime().addEventListener("enterFrame", frameListener_);
}

void MVParallax::stop() {
    if (!started()) return;
    // The removal needs the very value that was registered, so the field is cleared only
    // afterwards.
    engine_.runtime().removeEventListener("enterFrame", frameListener_);
    frameListener_ = mv::Value();
}

// The step is per frame, not per elapsed time, and orientation is not normalised: velocity 2 with
// {-1, 0.5} gives move(-2, 1).
void MVParallax::enterFrame() {
    move(velocity * orientation.x, velocity * orientation.y);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVParallax", [](platform::Engine& engine) {
    // Required first because create builds a grid controller for each layer.
    requireLibrary(engine, "MVGridController");
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        return mv::Value(MVParallax::create(*e, mv::arg(a, 0).tableOr(nullptr)));
    });
    return mv::Value(mv::record({{"new", make}}));
});
}  // namespace

}  // namespace mvlibrary
