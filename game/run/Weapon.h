#pragma once
// Automatic fire ("Screens.ScreenGame.Weapon"): a weapon shoots once when it starts and then every
// `shootDelay` ms, each shot following the firing pattern of its key. The fourteen patterns (seven
// weapons, seven side weapons) are one table: per volley the time after the shot (in delays) and
// its bullets (speed, angle with an optional uniform jitter, y offset). Follow-up volleys run on a
// named timer of the weapon that each volley re-arms for the next, so they pause with the run and
// die when the weapon stops.

#include "game/run/Bullet.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Geometry.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace game::run {

struct PatternShot {
    double speed;  // units per second
    double angle;  // radians, 0 right, positive down the screen
    double yOffset = 0;
    double jitterFrom = 0, jitterTo = 0;  // a uniform draw in [from, to) added to the angle
};
struct PatternVolley {
    double at;  // after the shot, in shoot delays
    std::vector<PatternShot> shots;
};
struct FiringPattern {
    std::string_view key;
    std::string_view timer;  // the follow-ups' timer; empty: one volley
    std::vector<PatternVolley> volleys;
    bool flame = false;    // every bullet runs the flame tween
    bool missile = false;  // a non-piercing hit explodes
};

// The fourteen rows.
std::span<const FiringPattern> firingPatterns();
const FiringPattern* firingPattern(std::string_view key);

class Weapon final : public mv::Object, public mvlibrary::GameObject {
public:
    // A weapon of `shooter` (its position plus `weaponOffsets` places the bullets), whose bullets
    // go into `bulletLayer`; not firing.
    static std::shared_ptr<Weapon> create(platform::Engine& engine,
                                          const std::shared_ptr<platform::Group>& bulletLayer,
                                          const std::shared_ptr<platform::DisplayObject>& shooter,
                                          platform::Point weaponOffsets, const mv::Value& config);
    std::string_view typeName() const override { return "Weapon"; }

    // assets (the pattern key), damage, shootDelay, bullet, bulletConfig; completed.
    mv::TablePtr config;
    bool active = false;
    // Fires one shot of the pattern; nothing while the weapon is not started.
    void shoot();
    // One bullet of a volley: placed, inserted, started and sent on its way.
    std::shared_ptr<Bullet> placeBullet(double yOffset, double speed, double angle);

    explicit Weapon(platform::Engine& engine) : engine_(engine) {}

private:
    void fireVolley(std::size_t index);
    platform::Engine& engine_;
    const FiringPattern* pattern_ = nullptr;
    std::weak_ptr<platform::Group> bulletLayer_;
    std::weak_ptr<platform::DisplayObject> shooter_;
    platform::Point offsets_;
};

mv::TablePtr completeWeaponConfig(platform::Engine& engine, const mv::Value& raw);

}  // namespace game::run
