/*
 * Builds the drones of a side weapon from a fixed table of paths and keeps them moving around the
 * player's chopper. A raw config is completed first, its key picks the row of paths, and each path
 * in a swarm becomes a drone with its own sprite and weapon. On start a drone takes the chopper
 * from its first argument, jumps to its place and then steps after it on a timer, asking its path
 * for the offset of that moment. On stop it lets the chopper go, after which a step has no target
 * and does nothing.
 */
#include "game/run/SideVehicle.h"

#include "game/app/Constants.h"
#include "game/data/ConfigConstants.h"
#include "game/run/RunShared.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "game/run/Weapon.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Sprite.h"

#include <cmath>
#include <numbers>

namespace game::run {
namespace {

// One side weapon key with its paths; the number of paths is the number of drones in its swarm.
struct Row {
    std::string_view key;
    std::vector<DronePath> paths;
};

// The rows are static because swarmRow hands out spans into them, so they must stay unchanged for
// the life of the program. A key added to the valid assets needs a row here too: without one,
// create stops and newSwarm returns no drones. Two orbits half a period apart (phase 0 and 0.5)
// keep their drones on opposite sides of the chopper.
const std::vector<Row>& swarmTable() {
    static const std::vector<Row> rows = {
        {"kSideWeaponOrbitoid", {DroneOrbit{40, 40, 1500, false, 0}}},
        {"kSideWeaponTwinHovers", {DroneHover{6, -30, 2, 1000}, DroneHover{6, 30, 2, 1000, true}}},
        {"kSideWeaponTwinOrbits", {DroneOrbit{40, 40, 1500, true, 0}, DroneOrbit{40, 40, 1500, true, 0.5}}},
        {"kSideWeaponPlanetary",
         {DroneOrbit{40, 40, 3000, true, 0}, DroneOrbit{55, 55, 2500, false, 0},
          DroneOrbit{70, 70, 5000, true, 0}}},
        {"kSideWeaponChargeShot", {DroneHover{50, 0, 2, 1000}}},
        {"kSideWeaponHoverArray",
         {DroneHover{6, -30, 2, 1000}, DroneHover{6, -50, 2, 1000}, DroneHover{6, 50, 2, 1000, true},
          DroneHover{6, 30, 2, 1000, true}}},
        {"kSideWeaponAlien", {DroneOrbit{10, 40, 1500, true, 0}, DroneOrbit{10, 40, 1500, true, 0.5}}},
    };
    return rows;
}

mv::TablePtr configConstants(platform::Engine& engine) {
    return mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
}

// The record's functions keep a plain pointer to the engine, so they must not be called once it is
// gone.
const platform::RegisterModule registration(kSideVehicleModule.data(), [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record(
        {{"newSwarm",
          [e](mv::Args args) {
              auto list = mv::table();
              for (const auto& d :
                   SideVehicle::newSwarm(*e, mv::arg(args, 0).as<platform::Group>(), mv::arg(args, 1)))
                  list->append(mv::Value(d));
              return mv::Value(list);
          }},
         {"new", [e](mv::Args args) { return mv::Value(SideVehicle::create(*e, mv::arg(args, 0))); }}}));
});

}  // namespace

std::span<const DronePath> swarmRow(std::string_view sideWeapon) {
    for (const Row& row : swarmTable())
        if (row.key == sideWeapon) return row.paths;
    return {};
}

// The word "default" is refused as a key because in the valid set it is the entry that holds the
// fallback key, not a model of its own.
mv::TablePtr completeSideVehicleConfig(platform::Engine& engine, const mv::Value& raw) {
    auto c = raw.isTable() ? mvlibrary::table::copy(raw.table()) : mv::table();
    const mv::TablePtr constants = configConstants(engine);
    const mv::TablePtr valid = constants->table("sideWeaponValidAssets");
    const mv::Value assets = c->get("assets");
    if (!(assets.isString() && assets.string() != "default" && valid->get(assets) == mv::Value(true)))
        c->set("assets", valid->get("default"));
    // Read only after the key is settled, since the offsets belong to the final key; offsets
    // brought by the raw record are replaced.
    c->set("weaponOffsets",
           mvlibrary::table::copy(constants->table("sideVehicleWeaponOffsets")->table(c->get("assets"))));
    return c;
}

// Shared by create and newSwarm. The config must already be completed, because its assets key
// picks the frames; a weapon is left to the caller.
std::shared_ptr<SideVehicle> SideVehicle::make(platform::Engine& engine, const mv::TablePtr& config,
                                               DronePath path) {
    auto d = std::make_shared<SideVehicle>(engine, path);
    d->config = config;
    const RunSheet& sheet = RunSheet::of(engine);
    platform::SpriteSequence loop;
    loop.name = "loop";
    const mv::TablePtr frames =
        configConstants(engine)->table("sideVehicleImages")->table(config->get("assets"));
    // A frame number of 0 means the sheet does not have that name, so it is skipped. The duration
    // below counts only the frames found: 6 of them make a loop of 600 ms.
    if (frames)
        for (const mv::Value& name : frames->items())
            if (const std::size_t n = sheet.frame(name.stringOr(""))) loop.frames.push_back(n);
    mv::check(!loop.frames.empty(), "SideVehicle: no frames for " + config->string("assets"));
    loop.time = 100.0 * static_cast<double>(loop.frames.size());
    loop.loopCount = 0;
    d->sprite = engine.display().newSprite(sheet.sheet, {loop}, d.get());
    d->sprite->xScale = d->sprite->yScale = kGlobalScaleFactor;
    d->sprite->play();

    // The callbacks hold the drone weakly, so that keeping them with the drone makes no ownership
    // cycle.
    std::weak_ptr<SideVehicle> weak = d;
    mvlibrary::MVGameObject::addFeaturesTo(engine, d,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args args) {
                                                    if (auto s = weak.lock()) s->onStart(args);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStop();
                                                }},
                                           runSignals());
    return d;
}

std::shared_ptr<SideVehicle> SideVehicle::create(platform::Engine& engine, const mv::Value& raw) {
    const mv::TablePtr config = completeSideVehicleConfig(engine, raw);
    const auto row = swarmRow(config->string("assets"));
    mv::check(!row.empty(), "SideVehicle: no paths for " + config->string("assets"));
    // front() relies on the check above, as an empty span has no first element.
    return make(engine, config, row.front());
}

std::vector<std::shared_ptr<SideVehicle>>
SideVehicle::newSwarm(platform::Engine& engine, const std::shared_ptr<platform::Group>& bulletLayer,
                      const mv::Value& raw) {
    std::vector<std::shared_ptr<SideVehicle>> swarm;
    // This first completion only finds the row. Each drone then gets a completed copy of its own,
    // so a change to one drone's config leaves the others alone.
    for (const DronePath& path : swarmRow(completeSideVehicleConfig(engine, raw)->string("assets"))) {
        auto drone = make(engine, completeSideVehicleConfig(engine, raw), path);
        const mv::TablePtr offsets = drone->config->table("weaponOffsets");
        const platform::Point at{offsets ? offsets->number("x") : 0, offsets ? offsets->number("y") : 0};
        drone->weapon = Weapon::create(engine, bulletLayer, drone, at, mv::Value(drone->config));
        swarm.push_back(drone);
    }
    return swarm;
}

// More than a getter: it also moves the drone in the drawing order. Without a chopper the centre
// offset counts as 0, 0.
platform::Point SideVehicle::getOffset() {
    double cx = 0, cy = 0;
    if (auto v = vehicle.lock()) {
        if (const mv::TablePtr centre = v->config->table("centerOffsets")) {
            cx = centre->number("x");
            cy = centre->number("y");
        }
    }
    const double now = engine_.wallClock().now() * 1000;
    constexpr double kTau = 2 * std::numbers::pi;
    if (const auto* orbit = std::get_if<DroneOrbit>(&path)) {
        const double t = std::fmod(now, orbit->period);
        // The angle is the elapsed share of the period plus the phase. With period 1500, phase 0.5
        // and t = 300 it is 0.7 of a turn, whose sine is about -0.95, so with rx = 40 the drone is
        // about 38 left of the centre.
        const double theta = kTau * (t / orbit->period + orbit->phase);
        // On the left half of its ellipse in front of the chopper, on the right half behind it.
        if (parent()) {
            // The same case gives 300 + 750 = 1050, past the half at 750, so the drone goes to the
            // front. The modulo is needed for later times: t = 900 gives 1650, which wraps to 150
            // and sends it to the back.
            if (std::fmod(t + orbit->period * orbit->phase, orbit->period) > orbit->period / 2)
                toFront();
            else
                toBack();
        }
        const double dy = orbit->ry * std::cos(theta);
        // The sign of dy sets the direction. At angle 0 a clockwise drone is at cy - ry and the
        // other kind at cy + ry, and both move towards positive x from there.
        return {cx + orbit->rx * std::sin(theta), orbit->clockwise ? cy - dy : cy + dy};
    }
    const auto& hover = std::get<DroneHover>(path);
    // The flag is set only once there is a parent, so the single move to the back is not spent
    // before the drone is inserted.
    if (!sentBack_ && parent()) {
        sentBack_ = true;
        toBack();
    }
    const double t = std::fmod(now, hover.period);
    // The amplitude is the full travel: 2 moves the drone 1 unit either way.
    const double bob = hover.amplitude / 2 * std::sin(kTau * t / hover.period);
    return {cx + hover.ox, cy + hover.oy + (hover.opposite ? -bob : bob)};
}

std::optional<platform::Point> SideVehicle::getTargetPosition() {
    auto v = vehicle.lock();
    if (!v || v->removed()) return std::nullopt;
    const platform::Point offset = getOffset();
    return platform::Point{v->x + offset.x, v->y + offset.y};
}

void SideVehicle::gotoVehicle() {
    auto v = vehicle.lock();
    const auto target = getTargetPosition();
    if (!v || !target) return;
    // The distance is taken to the chopper's own y, not to the target's. At 400 units the tween
    // lasts 6 * 20 = 120 ms; below about 69 units the floor of 50 ms applies, which equals the
    // timer's interval.
    const double time = std::max(50.0, 6 * std::sqrt(std::abs(y - v->y)));
    transitionTo(self(), platform::TweenParams{.time = time}.set("x", target->x).set("y", target->y),
                 mv::Value("gotoVehicle"));
}

// The position is set at once, so the drone does not glide in from wherever it was; the tween and
// timer only have to keep up from there.
void SideVehicle::onStart(mv::Args args) {
    vehicle = mv::arg(args, 0).as<Vehicle>();
    if (const auto target = getTargetPosition()) {
        x = target->x;
        y = target->y;
    }
    gotoVehicle();
    std::weak_ptr<SideVehicle> weak = std::static_pointer_cast<SideVehicle>(self());
    startTimer(
        mv::Value("gotoVehicle"), 50,
        [weak](mv::Args) {
            if (auto s = weak.lock()) s->gotoVehicle();
        },
        0);
}

void SideVehicle::onStop() {
    if (weapon) weapon->gameObject_stop();
    // This ends the following: without a chopper getTargetPosition returns nothing, and
    // gotoVehicle leaves before it starts a tween.
    vehicle.reset();
}

}  // namespace game::run
