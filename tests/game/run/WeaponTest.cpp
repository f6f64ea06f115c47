// Weapons and bullets: the fourteen firing patterns, the timing of shots across pauses and stops,
// and what bullets of each side hit.

#include "game/run/Weapon.h"

#include "RunRig.h"
#include "game/run/Bullet.h"
#include "game/run/PlayField.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace game::run;
using run_rig::RunRig;

// One bullet as first observed: milliseconds since the start, speed, angle in radians with 0
// pointing right, and height relative to the weapon's own offset.
struct Seen {
    double time, speed, angle, yOffset;
};

class WeaponTest : public ::testing::Test {
protected:
    RunRig rig;
    // The member order counts here: the shooter is made by the rig, and weapons later take both
    // the shooter and the bullet group.
    std::shared_ptr<Vehicle> shooter =
        rig.vehicle(mv::record({{"assets", "kPlayerA1"}, {"normalHp", 5}}), VehicleSide::Player, 100, 160);
    std::shared_ptr<platform::Group> bullets = rig.engine.display().newGroup();
    std::vector<Seen> seen;
    std::vector<std::shared_ptr<Bullet>> kept;
    double started = 0;

    std::shared_ptr<Weapon> weapon(const char* key, double delay = 1000) {
        return Weapon::create(rig.engine, bullets, shooter, shooter->weaponOffsets(),
                              mv::Value(mv::record({{"assets", key}, {"shootDelay", delay}, {"damage", 3}})));
    }
    // Records the bullets that appeared since the last look, with the time after the start.
    void look() {
        // Bullets are recognised by identity, and one that came and went between two looks would
        // be missed, which is why runFor looks after every frame.
        for (const auto& child : bullets->children()) {
            auto b = std::static_pointer_cast<Bullet>(child);
            if (std::find(kept.begin(), kept.end(), b) != kept.end()) continue;
            kept.push_back(b);  // held, so that no later bullet takes its address
            const platform::Point v = b->body()->linearVelocity();
            seen.push_back({rig.engine.clock().nowMs() - started, std::hypot(v.x, v.y), std::atan2(v.y, v.x),
                            b->y - shooter->y - shooter->weaponOffsets().y});
        }
    }
    void runFor(double ms) {
        // Runs whole frames, so the time is rounded up: 980 ms becomes 59 frames, or 983.3 ms. The
        // small tolerance below keeps rounding in the clock from adding a frame when ms is an
        // exact multiple.
        const double end = rig.engine.clock().nowMs() + ms;
        while (rig.engine.clock().nowMs() < end - 1e-6) {
            rig.frames(1);
            look();
        }
    }
    void start(const std::shared_ptr<Weapon>& w) {
        rig.engine.physics().pause();  // bullets stay where they were placed
        // Taken before the weapon starts, because the first volley is fired inside
        // gameObject_start and has to be recorded at time 0.
        started = rig.engine.clock().nowMs();
        w->gameObject_start();
        look();
    }
};

// One group of bullets fired together. A speed of 0 means that the common check is skipped, and
// each bullet needs to match just one of yOffsets, not a particular one.
struct Volley {
    double at;  // in delays
    int count;
    double speed;
    double angleFrom, angleTo;  // every bullet's angle lies in [from, to]
    std::vector<double> yOffsets;
};
struct PatternCase {
    const char* key;
    std::vector<Volley> volleys;
};

constexpr double pi = M_PI;

TEST_F(WeaponTest, TheFourteenPatternsFireTheirVolleysWithinOneDelay) {
    const std::vector<PatternCase> cases = {
        {"kWeaponMachineGun", {{0, 2, 800, 0, 0, {-3, 3}}}},
        {"kWeaponBeam",
         {{0, 1, 1000, 0, 0, {0}},
          {0.005, 2, 1000, -0.01 * pi, 0.01 * pi, {-3, 3}},
          {0.035, 2, 1000, -0.02 * pi, 0.02 * pi, {-6, 6}}}},
        {"kWeaponMissile", {{0, 1, 700, 0, 0, {0}}}},
        {"kWeaponLaser", {{0, 1, 900, 0, 0, {0}}}},
        {"kWeaponWave", {{0, 7, 0, -0.06 * pi, 0.06 * pi, {0}}}},
        {"kWeaponFlame",
         {{0, 3, 300, -pi / 32 - pi / 128, pi / 32 + pi / 128, {0}},
          {0.4, 2, 300, -pi / 64 - pi / 128, pi / 64 + pi / 128, {0}}}},
        {"kWeaponSuperMachineGun",
         {{0, 3, 1300, -0.05 * pi, 0.05 * pi, {0}},
          {0.25, 2, 1300, -0.05 * pi, 0.05 * pi, {0}},
          {0.75, 3, 1300, -0.05 * pi, 0.05 * pi, {0}}}},
        {"kSideWeaponOrbitoid", {{0, 1, 900, 0, 0, {0}}}},
        {"kSideWeaponTwinHovers",
         {{0, 1, 800, 0, 0, {0}},
          {0.25, 1, 800, -0.01 * pi, -0.01 * pi, {0}},
          {0.5, 1, 800, 0, 0, {0}},
          {0.75, 1, 800, 0.01 * pi, 0.01 * pi, {0}}}},
        {"kSideWeaponTwinOrbits", {{0, 1, 900, 0, 0, {0}}}},
        {"kSideWeaponPlanetary", {{0, 1, 900, 0, 0, {0}}}},
        {"kSideWeaponChargeShot", {{0, 1, 400, 0, 0, {0}}}},
        {"kSideWeaponHoverArray", {{0, 1, 900, 0, 0, {0}}}},
        {"kSideWeaponAlien", {{0, 3, 800, -pi / 32, pi / 32, {0}}}},
    };
    // Ties the table to the registered patterns, so that a pattern added there without a case here
    // fails the test.
    ASSERT_EQ(cases.size(), firingPatterns().size());
    const double frame = 1000.0 / 60;
    for (const PatternCase& c : cases) {
        // Only seen is emptied between cases; kept goes on holding the old bullets, so look never
        // takes a new one for an old one.
        seen.clear();
        while (bullets->numChildren() > 0)
            std::static_pointer_cast<Bullet>(bullets->child(0))->remove();
        auto w = weapon(c.key);
        start(w);
        // Ends at 983 ms, after the last follow-up at 0.75 of the delay but before the next shot
        // at 1000 ms.
        runFor(980);
        std::size_t next = 0;
        // The allowance grows by one frame per volley. For a third volley at 0.5 the accepted
        // times run from 500 ms to 500 + 3 * 16.7 = 550 ms.
        double lateness = frame;  // each follow-up counts from the frame its predecessor fired in
        for (const Volley& v : c.volleys) {
            // The index next runs on across volleys, so seen must list the bullets in firing
            // order, and its final value is the total expected for the pattern.
            for (int i = 0; i < v.count; ++i, ++next) {
                ASSERT_LT(next, seen.size()) << c.key << " volley at " << v.at;
                const Seen& s = seen[next];
                EXPECT_GE(s.time, v.at * 1000 - 1e-6) << c.key;
                EXPECT_LT(s.time, v.at * 1000 + lateness + 1e-6) << c.key;
                // Skipped for the wave weapon, whose bullets have two different speeds; the next
                // test checks those.
                if (v.speed > 0) {
                    EXPECT_NEAR(s.speed, v.speed, 0.5) << c.key;
                }
                EXPECT_GE(s.angle, v.angleFrom - 1e-4) << c.key;
                EXPECT_LE(s.angle, v.angleTo + 1e-4) << c.key;
                EXPECT_TRUE(std::any_of(v.yOffsets.begin(), v.yOffsets.end(),
                                        [&](double y) { return std::abs(s.yOffset - y) < 1e-6; }))
                    << c.key << " y " << s.yOffset;
            }
            lateness += frame;
        }
        EXPECT_EQ(seen.size(), next) << c.key << ": nothing more within the delay";
        // Three more frames take the clock to about 1033 ms, past the 1000 ms at which the next
        // shot is due.
        runFor(40);
        EXPECT_GT(seen.size(), next) << c.key << ": the next shot at one delay";
        // All cases share one bullet group and one record, so a weapon left running would add its
        // shots to the next case.
        w->gameObject_stop();
    }
}

TEST_F(WeaponTest, TheWaveAlternatesItsSpeedsAndASuperMachineGunShotIsEightBullets) {
    auto wave = weapon("kWeaponWave");
    start(wave);
    ASSERT_EQ(seen.size(), 7u);
    // Even positions are the slower ones: 760, 800, 760, 800, 760, 800, 760.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(seen[i].speed, i % 2 == 0 ? 760 : 800, 0.5) << i;
    wave->gameObject_stop();
    seen.clear();
    while (bullets->numChildren() > 0)
        std::static_pointer_cast<Bullet>(bullets->child(0))->remove();
    auto smg = weapon("kWeaponSuperMachineGun");
    start(smg);
    // The whole shot takes three volleys of 3, 2 and 3 bullets, the last at about 750 ms, so the
    // run must go past that.
    runFor(980);
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(WeaponTest, ShotsComeAtStartThenEveryDelayAndAPauseDelaysTheNextByItsLength) {
    auto w = weapon("kWeaponLaser");
    start(w);
    runFor(300);
    w->gameObject_pause();
    runFor(500);
    w->gameObject_resume();
    // The pause came at 300 ms, with 700 ms of the delay left, and ended at 800 ms, so the next
    // shot is due at 1500. This run stops at 1450, and the 100 ms after it crosses the due time.
    runFor(650);
    ASSERT_EQ(seen.size(), 1u) << "no shot at 1000 ms: the pause moved it";
    runFor(100);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1].time, 1500, 17);
    // The damage is an optional; value_or(0) turns a missing value into a failed comparison with
    // the 3 given in the weapon's config.
    EXPECT_DOUBLE_EQ(std::static_pointer_cast<Bullet>(bullets->child(0))->damage.value_or(0), 3);
}

TEST_F(WeaponTest, AWeaponStoppedInTheMiddleOfAShotFiresNoneOfItsFollowUps) {
    auto w = weapon("kWeaponSuperMachineGun");
    start(w);
    // Stops between the first volley at 0 and the first follow-up at 250 ms, so only the three
    // bullets of the first volley exist.
    runFor(100);
    w->gameObject_stop();
    runFor(2000);
    EXPECT_EQ(seen.size(), 3u);
    w->shoot();
    // Counts the group and not seen, since shoot is called directly here without a look after it.
    EXPECT_EQ(bullets->numChildren(), 3u) << "a stopped weapon does not shoot";
}

TEST_F(WeaponTest, EnemyBulletsCrossColumnsAndPlayerBulletsStopAtThemWithAMirroredHit) {
    auto column = Obstacle::create(rig.engine, true);
    column->x = 240;
    column->y = 100;
    rig.layer->insert(column);
    column->gameObject_start();
    auto fire = [&](const char* type, double vx) {
        auto config = type == std::string("enemy")
                          ? mv::record({{"bulletType", "enemy"}, {"assets", "kBulletSmallRoundRed"}})
                          : completeWeaponConfig(rig.engine, mv::Value())->table("bulletConfig");
        auto b = Bullet::create(rig.engine, mv::Value(config));
        // Each bullet starts 40 units from the column's x of 240, on the side from which its
        // velocity carries it across.
        b->x = vx > 0 ? 200 : 280;
        b->y = 200;
        rig.layer->insert(b);
        b->gameObject_start(1);
        b->body()->setLinearVelocity(vx, 0);
        return b;
    };
    auto enemyShot = fire("enemy", -600);
    auto playerShot = fire("player", 600);
    rig.sounds();
    // Twenty frames are a third of a second, or 200 units at speed 600, enough to take the enemy
    // bullet from 280 to about 80.
    rig.frames(20);
    EXPECT_FALSE(enemyShot->removed());
    EXPECT_LT(enemyShot->x, 200) << "it flew through the column";
    EXPECT_TRUE(playerShot->removed());
    EXPECT_TRUE(rig.played("snd_ingame_shoot_hit_obstacle"));
    ASSERT_EQ(rig.hudArgs.size(), 1u);
    EXPECT_EQ(rig.hudArgs[0][0], mv::Value("kBulletHit"));
    // The fourth argument of the hit signal is the horizontal direction of the effect: 1 for a
    // bullet flying right, -1 for one flying left.
    EXPECT_EQ(rig.hudArgs[0][3], mv::Value(1));

    // a leftward player bullet's hit effect is mirrored and 2 units to the left
    rig.hudArgs.clear();
    auto back = fire("player", -600);
    // Moves the start from the 280 set by fire to 300, still right of the column, so the bullet
    // meets it from the other side.
    back->x = 300;
    rig.frames(20);
    ASSERT_EQ(rig.hudArgs.size(), 1u);
    EXPECT_EQ(rig.hudArgs[0][3], mv::Value(-1));
    EXPECT_TRUE(back->removed());
}

TEST_F(WeaponTest, AMissileExplodesOnlyWhenItDoesNotPierceAndAPiercingBulletCrossesEveryEnemy) {
    auto enemy =
        rig.vehicle(mv::record({{"assets", "kEnemyA1"}, {"normalHp", 10}}), VehicleSide::Enemy, 200, 160);
    auto second =
        rig.vehicle(mv::record({{"assets", "kEnemyB1"}, {"normalHp", 10}}), VehicleSide::Enemy, 260, 160);
    enemy->gameObject_start();
    second->gameObject_start();
    auto laser = weapon("kWeaponLaser");
    // Guards the premise of the first half: if the laser's bullets did not pierce, the checks
    // below would be about something else.
    ASSERT_TRUE(laser->config->table("bulletConfig")->boolean("penetrates"));
    auto pierce = Bullet::create(rig.engine, laser->config->get("bulletConfig"));
    pierce->x = 150;
    pierce->y = 160;
    rig.layer->insert(pierce);
    // The argument is the damage, so each enemy goes from 10 to 8. At speed 600 the bullet covers
    // 200 units in 20 frames, from 150 past both enemies at 200 and 260.
    pierce->gameObject_start(2);
    pierce->body()->setLinearVelocity(600, 0);
    rig.frames(20);
    EXPECT_EQ(enemy->normalHp, 8);
    EXPECT_EQ(second->normalHp, 8);
    EXPECT_FALSE(pierce->removed());
    EXPECT_EQ(rig.count("hud kBulletHit"), 0);

    auto missiles = weapon("kWeaponMissile");
    // Drops what the piercing bullet caused, so that the counts below belong to the missile alone.
    rig.signals.clear();
    shooter->x = 150;
    start(missiles);
    // The helper start paused the physics, so it has to run again for the missile to fly and hit.
    rig.engine.physics().start();
    rig.frames(20);
    EXPECT_EQ(rig.count("hud kExplosion"), 1);
    EXPECT_EQ(rig.count("hud kBulletHit"), 1);
    // The piercing bullet left 8, and the missile takes the 3 set by the weapon helper. The 333 ms
    // run is shorter than the 1000 ms delay, so there is no second missile.
    EXPECT_EQ(enemy->normalHp, 5);
}

}  // namespace
