#pragma once
// What the player's chopper collects ("Screens.ScreenGame.Pickup"): the three power-ups of
// "Screens.ScreenGame.PickupConfigs" (repair, magnet, score x2), the coins of "Screens.ScreenGame.Coin"
// and the gem of "Screens.ScreenGame.Gem". A pickup is a small sensor that drifts with the world, is
// pulled towards the chopper once it enters the magnet (at most once in its life: the tracker holds
// the halo), and runs its collect action when the chopper touches it, in a 0 ms timer of its own.
//
// A power-up whose chopper is no longer alive when its collect action runs (it died in the same
// step) does nothing: it would repair a destroyed chopper or start a special on a stopped controller.

#include "game/run/RunShared.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Engine;
class SheetImage;
class Sprite;
class TouchJoint;
}  // namespace platform

namespace game::run {

class Vehicle;

class Pickup final : public platform::Group, public mvlibrary::GameObject {
public:
    // A pickup from a PickupConfig {frames, collectAction(pickup, player), onStart(pickup, scrollTime),
    // fixedScrollFactor, noIngameListener}; a record whose frames are neither a text nor a list, or
    // whose collectAction is not a function, becomes the repair power-up. Body inactive, scale 0.01,
    // alpha 0, not started.
    static std::shared_ptr<Pickup> create(platform::Engine& engine, const mv::Value& config);
    std::string_view typeName() const override { return "Pickup"; }

    mv::TablePtr config;
    mv::Value collectAction;
    std::unique_ptr<CollisionsTracker> collisionsTracker;
    std::shared_ptr<platform::TouchJoint> joint;
    mv::TablePtr ingameListener;
    bool isSprite = false;
    std::shared_ptr<platform::SheetImage> image;  // the still image or the sprite
    std::shared_ptr<platform::Sprite> sprite;
    int magnetUpdates = 0;  // joint targets set so far

    // The drift of a scroll time: fixedScrollFactor, or a new draw in [0.5, 0.75), of the world's speed.
    void setScrollTime(double scrollTime);
    // Stops the pickup and removes it from the display.
    void die();
    platform::PhysicsBody* body() const;

    // The steps the starts share: a new tracker, body active, collisions followed.
    void arm();
    void defaultStart(double scrollTime);
    void followScrollTime();

    explicit Pickup(platform::Engine& engine) : engine_(engine) {}
    platform::Engine& engine() const { return engine_; }

private:
    void onCollision(const std::shared_ptr<platform::DisplayObject>& other);
    void onStop();
    platform::Engine& engine_;
    mv::Value collisionListener_;
};

// The engine's three power-up configs, in order: repair, magnet, score x2.
mv::TablePtr pickupConfigs(platform::Engine& engine);

namespace Coin {
// A coin; with `noIngameListener` it takes no scroll speed (a thrown coin keeps its throw).
std::shared_ptr<Pickup> create(platform::Engine& engine, bool noIngameListener = false);
// Rows of coins, placed but neither started nor inserted: row i, column j at
// (x + j × coinDist, y + (i − (amountVert − 1) / 2) × coinDist).
std::vector<std::vector<std::shared_ptr<Pickup>>> newSwarm(platform::Engine& engine, double x, double y,
                                                           int amountHorz, int amountVert, double coinDist);
}  // namespace Coin

namespace Gem {
std::shared_ptr<Pickup> create(platform::Engine& engine, bool noIngameListener = false);
}  // namespace Gem

}  // namespace game::run
