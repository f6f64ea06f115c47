// The escort drones: the swarm table, orbits and hovers on the wall clock, depth, following.

#include "game/run/SideVehicle.h"

#include "RunRig.h"
#include "game/app/Constants.h"
#include "game/run/Weapon.h"
#include "platform/display/Sprite.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace game::run;

// Pins the wall clock to chosen moments and checks where the escort drones are, how they are
// layered and when they stop. DroneRig places a chopper, and its swarm() adds drones that follow
// it. Tests then either move the clock with at() and ask getOffset() for the place at once, or run
// frames and let the drones travel there. The pinned clock is shared by all drones of a rig and
// does not advance with the frames, so positions are exact.
constexpr double kEpoch = 1'800'000'000;  // a whole number of every period, in seconds

// The clock is pinned before the chopper is built, so a test that sets no time of its own sees
// phase zero. The chopper is placed but not started; the one test that needs it alive starts it
// itself.
struct DroneRig : run_rig::RunRig {
    std::shared_ptr<platform::Group> bullets = engine.display().newGroup(layer.get());
    std::shared_ptr<platform::Group> players = engine.display().newGroup(layer.get());
    std::shared_ptr<Vehicle> chopper;

    DroneRig() {
        engine.wallClock().pin(kEpoch);
        chopper =
            Vehicle::create(engine, mv::Value(mv::record({{"assets", "kPlayerA1"}})), VehicleSide::Player);
        chopper->x = 120;
        chopper->y = 160;
        players->insert(chopper);
    }
    std::vector<std::shared_ptr<SideVehicle>> swarm(const char* key) {
        auto drones = SideVehicle::newSwarm(engine, bullets, mv::Value(mv::record({{"assets", key}})));
        for (auto& d : drones) {
            // Puts the drone just below the chopper, which stays last in the group: the index is 0
            // for the first drone and 1 for the second. The hover test relies on this starting
            // depth.
            players->insert(players->numChildren() - 1, d);
            d->gameObject_start(mv::Value(chopper));
        }
        return drones;
    }
    // getOffset() measures from the chopper's origin, while drones circle its visual centre. Tests
    // subtract this point to get plain radii such as 40.
    platform::Point centre() const {
        const mv::TablePtr c = chopper->config->table("centerOffsets");
        return {c->number("x"), c->number("y")};
    }
    void at(double ms) { engine.wallClock().pin(kEpoch + ms / 1000); }
};

TEST(SideVehicle, EverySideWeaponHasItsRowOfDronesEachWithAWeaponOfItsKey) {
    const struct {
        const char* key;
        std::size_t drones;
    } rows[] = {{"kSideWeaponOrbitoid", 1},  {"kSideWeaponTwinHovers", 2}, {"kSideWeaponTwinOrbits", 2},
                {"kSideWeaponPlanetary", 3}, {"kSideWeaponChargeShot", 1}, {"kSideWeaponHoverArray", 4},
                {"kSideWeaponAlien", 2},     {"kNoSuchWeapon", 1}};
    DroneRig rig;
    for (const auto& row : rows) {
        // Calls newSwarm directly, so these drones are neither placed nor started; their weapon,
        // animation and scale must come from creation alone.
        auto drones =
            SideVehicle::newSwarm(rig.engine, rig.bullets, mv::Value(mv::record({{"assets", row.key}})));
        ASSERT_EQ(drones.size(), row.drones) << row.key;
        // A key without a row falls back to the single orbiting drone, and both drone and weapon
        // then carry the fallback key instead of the requested one.
        const std::string key = swarmRow(row.key).empty() ? "kSideWeaponOrbitoid" : row.key;
        for (const auto& d : drones) {
            EXPECT_EQ(d->config->string("assets"), key);
            ASSERT_TRUE(d->weapon);
            EXPECT_EQ(d->weapon->config->string("assets"), key);
            EXPECT_TRUE(d->sprite->isPlaying()) << "animated from the start";
            EXPECT_DOUBLE_EQ(d->sprite->xScale, game::kGlobalScaleFactor);
        }
    }
    EXPECT_EQ(SideVehicle::newSwarm(rig.engine, rig.bullets, mv::Value(7)).size(), 1u) << "not a record";
    EXPECT_FALSE(
        SideVehicle::create(rig.engine, mv::Value(mv::record({{"assets", "kSideWeaponAlien"}})))->weapon);
}

TEST(SideVehicle, TheTwinOrbitsAreAlwaysOnOppositeSidesOfTheChopper) {
    DroneRig rig;
    auto drones = rig.swarm("kSideWeaponTwinOrbits");
    const auto c = rig.centre();
    // A full turn takes 1500 ms, so this covers two turns. 137 does not divide 1500, so the second
    // turn is sampled at other angles than the first.
    for (double t = 0; t < 3000; t += 137) {
        rig.at(t);
        const auto a = drones[0]->getOffset(), b = drones[1]->getOffset();
        EXPECT_NEAR(a.x - c.x, -(b.x - c.x), 1e-6) << t;
        EXPECT_NEAR(a.y - c.y, -(b.y - c.y), 1e-6) << t;
        EXPECT_NEAR(std::hypot(a.x - c.x, a.y - c.y), 40, 1e-6);
    }
    // Clockwise from the top: a quarter turn later it is on the right.
    rig.at(0);
    // y grows downward, so -40 is the top of the circle. 375 ms is a quarter of the 1500 ms turn.
    EXPECT_NEAR(drones[0]->getOffset().y - c.y, -40, 1e-6);
    rig.at(375);
    EXPECT_NEAR(drones[0]->getOffset().x - c.x, 40, 1e-6);
}

TEST(SideVehicle, AnAlienDroneMovesOnANarrowUprightEllipse) {
    DroneRig rig;
    auto drones = rig.swarm("kSideWeaponAlien");
    const auto c = rig.centre();
    double widest = 0, tallest = 0;
    for (double t = 0; t < 1500; t += 25) {
        rig.at(t);
        const auto o = drones[0]->getOffset();
        const double dx = o.x - c.x, dy = o.y - c.y;
        EXPECT_NEAR((dx / 10) * (dx / 10) + (dy / 40) * (dy / 40), 1, 1e-9) << t;
        // A drone standing still on the ellipse would pass the equation above, so the extremes are
        // collected to show that it really reaches 10 sideways and 40 up or down.
        widest = std::max(widest, std::abs(dx));
        tallest = std::max(tallest, std::abs(dy));
    }
    EXPECT_NEAR(widest, 10, 0.1);
    EXPECT_NEAR(tallest, 40, 0.1);
}

TEST(SideVehicle, AnOrbitingDronePassesInFrontOnTheLeftHalfAndBehindOnTheRight) {
    DroneRig rig;
    auto drones = rig.swarm("kSideWeaponOrbitoid");
    const auto& drone = drones[0];
    const auto c = rig.centre();
    for (double t = 10; t < 1500; t += 90) {
        rig.at(t);
        // No frame runs in this loop, so the change of depth happens within getOffset(). The child
        // indices must be read after it, or they would still show the previous sample.
        const double dx = drone->getOffset().x - c.x;
        const bool front = rig.players->indexOf(drone.get()) > rig.players->indexOf(rig.chopper.get());
        if (std::abs(dx) > 1e-6) {
            EXPECT_EQ(front, dx < 0) << t;
        }
    }
}

TEST(SideVehicle, HoveringDronesBobAroundTheirPointsTheOppositeOneAgainstTheOtherAndStayBehind) {
    DroneRig rig;
    auto drones = rig.swarm("kSideWeaponTwinHovers");
    const auto c = rig.centre();
    const struct {
        double ms, upper, lower;
    } cases[] = {{0, -30, 30}, {250, -29, 29}, {500, -30, 30}, {750, -31, 31}};
    // The bob is one unit over a 1000 ms period, mirrored between the two: at 250 ms the upper
    // drone is at -30 + 1 = -29 and the lower at 30 - 1 = 29.
    for (const auto& k : cases) {
        rig.at(k.ms);
        EXPECT_NEAR(drones[0]->getOffset().x - c.x, 6, 1e-9);
        EXPECT_NEAR(drones[0]->getOffset().y - c.y, k.upper, 1e-6) << k.ms;
        EXPECT_NEAR(drones[1]->getOffset().y - c.y, k.lower, 1e-6) << k.ms;
    }
    EXPECT_LT(rig.players->indexOf(drones[0].get()), rig.players->indexOf(rig.chopper.get()));
    EXPECT_LT(rig.players->indexOf(drones[1].get()), rig.players->indexOf(rig.chopper.get()));
}

TEST(SideVehicle, AfterAPauseTheDronesComeBackWhereTheWallClockSaysNotWhereTheyStopped) {
    DroneRig rig;
    auto drones = rig.swarm("kSideWeaponOrbitoid");
    const auto& drone = drones[0];
    rig.frames(10);
    const auto target = drone->getTargetPosition();
    ASSERT_TRUE(target);
    EXPECT_NEAR(drone->x, target->x, 1e-6) << "the clock stands still, so it has arrived";
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(kPauseGameObjects);
    // The clock moves on while the drones are paused. The position must hold through these frames,
    // and the new time must count only after the resume.
    rig.at(600);
    rig.frames(30);
    EXPECT_DOUBLE_EQ(drone->x, target->x) << "frozen while paused";
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(kResumeGameObjects);
    rig.frames(10);
    const auto now = drone->getTargetPosition();
    EXPECT_GT(std::hypot(now->x - target->x, now->y - target->y), 20);
    EXPECT_NEAR(drone->x, now->x, 1e-6);
    EXPECT_NEAR(drone->y, now->y, 1e-6);
}

TEST(SideVehicle, ADroneFollowsTheChopperAndStopsWithIt) {
    DroneRig rig;
    auto drones = rig.swarm("kSideWeaponChargeShot");
    const auto& drone = drones[0];
    const auto c = rig.centre();
    rig.chopper->y = 60;
    rig.frames(12);
    EXPECT_NEAR(drone->x, rig.chopper->x + c.x + 50, 1e-6);
    EXPECT_NEAR(drone->y, 60 + c.y, 1.01);
    // The chopper's destruction stops and hides its drones and their weapons.
    rig.chopper->sideVehicles = {drone};
    // swarm() does not enter drones in the chopper's sideVehicles, so the test links this one by
    // hand; die() reaches it through that list. Chopper and weapon are started first so that being
    // dead afterwards is a real change.
    rig.chopper->gameObject_start();
    drone->weapon->gameObject_start();
    rig.chopper->die();
    EXPECT_FALSE(drone->gameObject_isAlive());
    EXPECT_FALSE(drone->isVisible);
    EXPECT_FALSE(drone->weapon->gameObject_isAlive());
    // The rig still owns the chopper, so an expired pointer here means the drone let go of it, not
    // that the chopper was freed.
    EXPECT_TRUE(drone->vehicle.expired());
    const double y = drone->y;
    rig.chopper->y = 200;
    rig.frames(10);
    EXPECT_DOUBLE_EQ(drone->y, y);
}

}  // namespace
