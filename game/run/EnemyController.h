#pragma once
// An enemy chopper's behaviour ("Screens.ScreenGame.EnemyController"): flies the enemy in from
// beyond the right edge at a random height to a station near the right side (a touch joint), keeps
// it invulnerable for a moment, fires at most one aimed bullet, releases it after its time on screen
// and pushes it out to the left; when the enemy is destroyed, drops its loot: the power-up of an
// item-carrying enemy, and one gem or a handful of coins thrown up towards the player's column.
//
// Every timer ("enemyShoot", "enemyOut", "enemyInvulnerability") is the controller's, so it pauses
// with the run and ends when the enemy stops. An enemy taken by the despawner drops nothing. The
// drops are made from the vehicle's death, which runs in a timer of the vehicle, never inside a
// collision callback.

#include "game/run/Vehicle.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
class TouchJoint;
}  // namespace platform

namespace game::run {

class Bullet;
class WavesManager;

inline constexpr std::string_view kEnemyControllerModule = "Screens.ScreenGame.EnemyController";

class EnemyController final : public mv::Object, public mvlibrary::GameObject, public VehicleController {
public:
    // The controller of `enemy`, not started. The waves manager sets it as the enemy's controller,
    // starts the enemy and then the controller.
    static std::shared_ptr<EnemyController>
    create(platform::Engine& engine, const std::shared_ptr<Vehicle>& enemy,
           const std::shared_ptr<platform::Group>& bulletLayer,
           const std::shared_ptr<platform::Group>& itemLayer, bool willShoot, bool willDropItem,
           const std::shared_ptr<Vehicle>& player, const std::shared_ptr<WavesManager>& wavesManager);
    std::string_view typeName() const override { return "EnemyController"; }

    std::weak_ptr<Vehicle> enemy;
    std::weak_ptr<platform::Group> bulletLayer, itemLayer;
    bool willShoot = false, willDropItem = false;
    std::weak_ptr<Vehicle> player;
    std::weak_ptr<WavesManager> wavesManager;
    std::shared_ptr<platform::TouchJoint> joint;  // the pull to the station, while it exists

    // The enemy's one shot, aimed at where the player is now (straight left without one).
    std::shared_ptr<Bullet> shoot();
    // The loot of a destroyed enemy.
    void onDeath() override;
    void stopController() override { gameObject_stop(); }
    void removeJoint();

    explicit EnemyController(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart();
    void onStop();
    void throwValuable(bool gem, double cx, double cy, bool& thrown);
    platform::Engine& engine_;
};

}  // namespace game::run
