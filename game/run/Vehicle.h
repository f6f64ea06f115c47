#pragma once
// The chopper body of the run ("Screens.ScreenGame.Vehicle"): the player's chopper, every enemy and
// the home screen's title choppers. A vehicle is an animated chopper with a dynamic body made from
// the model's collision shapes (normalised to 1 kg), two pools of hit points, the damage rules of its
// contacts, a tint on damage, a death, and for the player the magnet halo that pulls pickups in.
//
// It has no per-frame code. Contacts are taken at phase "began" only, once per other body since the
// last start (a contact made while invulnerable is used up), and every effect on hit points waits
// for a 0 ms timer of the vehicle, so it pauses with the run and dies with the vehicle.

#include "game/run/RunShared.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Engine;
class Sprite;
class SheetImage;
class PivotJoint;
}  // namespace platform

namespace game::run {

class Weapon;

// What steers a vehicle (the player's controls, an enemy's behaviour). The vehicle stops it when
// it stops, and calls onDeath while it dies; pickups reach the specials through it.
class VehicleController {
public:
    virtual ~VehicleController() = default;
    virtual void stopController() = 0;
    virtual void onDeath() {}
    virtual void startMagnetSpecial(double radius) { (void)radius; }
    virtual void startScoreMultiplierSpecial(double factor) { (void)factor; }
};

// Which set a model key falls back to when it is in neither: a player's chopper must never take an
// enemy's collision category (its own bullets would hit it).
enum class VehicleSide { Player, Enemy };

class Vehicle;

// The magnet halo: an additive glow with a sensor circle pinned to its chopper.
class MagnetHalo final : public platform::Group,
                         public RunBody,
                         public mvlibrary::TimerControls,
                         public mvlibrary::TransitionControls {
public:
    std::string_view bodyId() const override { return kBodyMagnet; }
    std::weak_ptr<Vehicle> vehicle;
    std::shared_ptr<platform::SheetImage> image;
    std::shared_ptr<platform::PivotJoint> joint;
};

class Vehicle final : public platform::Group, public mvlibrary::GameObject, public RunBody {
public:
    // Builds a vehicle from a config record (anything else counts as empty), not started, its body
    // inactive.
    static std::shared_ptr<Vehicle> create(platform::Engine& engine, const mv::Value& config,
                                           VehicleSide side);
    std::string_view typeName() const override { return "Vehicle"; }
    std::string_view bodyId() const override { return kBodyVehicle; }

    // The completed config: assets, normalHp, obstacleHp, weaponOffsets, centerOffsets, and what the
    // record brought (magnetRadius, coinsOnDeath, score, bulletDamage).
    mv::TablePtr config;
    double normalHp = 0, obstacleHp = 0;
    std::shared_ptr<MagnetHalo> magnet;
    std::optional<double> activeMagnet;
    std::shared_ptr<Weapon> weapon;  // only the player's chopper has one
    std::vector<std::shared_ptr<mv::Object>> sideVehicles;
    std::shared_ptr<VehicleController> controller;
    bool invulnerable = false;
    std::unique_ptr<CollisionsTracker> collisionsTracker;
    std::shared_ptr<platform::Sprite> sprite;

    double maxNormalHp() const;
    double maxObstacleHp() const;
    platform::Point weaponOffsets() const;
    platform::PhysicsBody* body() const;

    void setInitialHp();
    void modifyNormalHp(double diff);
    void modifyObstacleHp(double diff);
    void updateMagnet(double radius);
    void deactivateMagnet();
    void die();
    void tint(const std::vector<double>& fromColor);

    explicit Vehicle(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart();
    void onStop();
    void onCollision(const std::shared_ptr<platform::DisplayObject>& other);

    platform::Engine& engine_;
    mv::Value collisionListener_;
};

// The completed config of a raw record (deep-copied, never written).
mv::TablePtr completeVehicleConfig(platform::Engine& engine, const mv::Value& raw, VehicleSide side);

// The model's fixtures as the body takes them, with densities scaled to a total of 900 (1 kg at 30
// units per metre); empty for a model without shapes.
std::vector<platform::FixtureDef> vehicleFixtures(platform::Engine& engine, const std::string& model);

}  // namespace game::run
