#pragma once
// The escort drones of a side weapon ("Screens.ScreenGame.SideVehicle"): animated sprites without a
// body that keep to a moving offset around the player's chopper and carry a weapon of their own
// whose firing pattern is the side weapon's key.
//
// Each side weapon has a row of paths, one per drone: an orbit (an ellipse around the chopper's
// centre with a period, a direction and a phase) or a hover (a fixed offset with a small vertical
// bob). The path runs on the wall clock (ms modulo the period), not the run's chronometer, so a
// drone's phase goes on through a pause and it comes back where the clock says. An orbiting drone
// passes in front of the chopper on the left half of its path and behind it on the right half; a
// hovering one is sent behind the chopper once. A drone follows its target with a 50 ms timer and a
// tween of max(50, 6 * sqrt(|dy|)) ms, so it trails a little behind fast climbs and falls.

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Geometry.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {
class Engine;
class Sprite;
}  // namespace platform

namespace game::run {

class Vehicle;
class Weapon;

inline constexpr std::string_view kSideVehicleModule = "Screens.ScreenGame.SideVehicle";

// orbit(radius x, radius y, period ms, direction, phase as a share of the period)
struct DroneOrbit {
    double rx, ry, period;
    bool clockwise;
    double phase;
};
// hover(offset x, offset y, amplitude, period ms[, opposite])
struct DroneHover {
    double ox, oy, amplitude, period;
    bool opposite = false;
};
using DronePath = std::variant<DroneOrbit, DroneHover>;

// The paths of a side weapon's drones, in order; empty for an unknown key.
std::span<const DronePath> swarmRow(std::string_view sideWeapon);

class SideVehicle final : public platform::Group, public mvlibrary::GameObject {
public:
    // The drones of the side weapon of a level info record (anything else counts as empty; a key
    // outside the set becomes the set's default), each with its own weapon on `bulletLayer`;
    // neither inserted nor started.
    static std::vector<std::shared_ptr<SideVehicle>>
    newSwarm(platform::Engine& engine, const std::shared_ptr<platform::Group>& bulletLayer,
             const mv::Value& config);
    // One drone on the first path of its key's row, without a weapon.
    static std::shared_ptr<SideVehicle> create(platform::Engine& engine, const mv::Value& config);
    std::string_view typeName() const override { return "SideVehicle"; }

    mv::TablePtr config;             // completed: assets, weaponOffsets
    std::weak_ptr<Vehicle> vehicle;  // the chopper it escorts, while started
    std::shared_ptr<Weapon> weapon;
    DronePath path;
    std::shared_ptr<platform::Sprite> sprite;

    // The offset from the chopper's position now, by the wall clock.
    platform::Point getOffset();
    // The chopper's position plus the offset; nothing while the chopper has no position.
    std::optional<platform::Point> getTargetPosition();
    // One following step.
    void gotoVehicle();

    SideVehicle(platform::Engine& engine, DronePath p) : path(p), engine_(engine) {}

private:
    static std::shared_ptr<SideVehicle> make(platform::Engine& engine, const mv::TablePtr& config,
                                             DronePath path);
    void onStart(mv::Args args);
    void onStop();
    platform::Engine& engine_;
    bool sentBack_ = false;
};

// The completed drone record of a raw one (deep-copied, never written).
mv::TablePtr completeSideVehicleConfig(platform::Engine& engine, const mv::Value& raw);

}  // namespace game::run
