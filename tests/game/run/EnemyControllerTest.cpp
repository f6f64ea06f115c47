// An enemy's behaviour: entry to its station, the one shot, the way out, the drops.

#include "game/run/EnemyController.h"

#include "RunRig.h"
#include "game/run/Bullet.h"
#include "game/run/Pickup.h"
#include "game/run/PlayField.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace game::run;

struct EnemyRig : run_rig::RunRig {
    // Bullets and drops go into separate groups, so a test can count one without the other.
    std::shared_ptr<platform::Group> bullets = engine.display().newGroup(layer.get());
    std::shared_ptr<platform::Group> items = engine.display().newGroup(layer.get());
    // Empty unless a test fills it. enemy() hands it to the controller on creation, so a test that
    // needs a target must set it before that call.
    std::shared_ptr<Vehicle> player;

    // Builds a vehicle and its controller, links them and starts both, vehicle first. The place of
    // (-100, -100) is only provisional: once the controller is made and started, the enemy stands
    // beyond the right edge.
    std::pair<std::shared_ptr<Vehicle>, std::shared_ptr<EnemyController>> enemy(bool shoots, bool carries,
                                                                                double coins = 2) {
        auto e = vehicle(mv::record({{"assets", "kEnemyB1"},
                                     {"normalHp", 3},
                                     {"coinsOnDeath", coins},
                                     {"score", 20},
                                     {"bulletDamage", 2}}),
                         VehicleSide::Enemy, -100, -100);
        auto c = EnemyController::create(engine, e, bullets, items, shoots, carries, player, nullptr);
        e->controller = c;
        e->gameObject_start();
        c->gameObject_start();
        return {e, c};
    }
    // Returns a number of frames, not milliseconds: the time in 60 Hz frames, rounded up, plus
    // one. For 40 ms that is 2.4, so 3 + 1 = 4 frames. A wait thus never ends early and overshoots
    // by at most two frames, about 33 ms.
    double ms(double t) { return std::ceil(t / (1000.0 / 60)) + 1; }
    void wait(double t) { frames(static_cast<int>(ms(t))); }
    // Counts by type name, so other kinds of children in the group are ignored.
    std::size_t countOf(platform::Group& g, const char* type) {
        std::size_t n = 0;
        for (const auto& c : g.children())
            n += c->typeName() == type;
        return n;
    }
};

TEST(EnemyController, TheEnemyEntersFromBeyondTheRightEdgeToItsStationInvulnerableForAMoment) {
    EnemyRig rig;
    auto [enemy, controller] = rig.enemy(false, false);
    const auto s = rig.screen();
    EXPECT_DOUBLE_EQ(enemy->x, s.screenRight + enemy->width());
    // The entry height is checked as a range, one whole vehicle height clear of the top and bottom
    // edges.
    EXPECT_GE(enemy->y, s.screenTop + enemy->height());
    EXPECT_LE(enemy->y, s.screenBottom - enemy->height());
    EXPECT_TRUE(enemy->body()->isSensor());
    EXPECT_DOUBLE_EQ(enemy->body()->linearDamping(), runConstant(rig.engine, "kEnemyDamping"));
    ASSERT_TRUE(controller->joint);
    // The joint pulls the body towards its target, so the target is the station. It may lie up to
    // kEnemyDistanceExtra further left than the nearest place: with a right edge at 480, a
    // distance of 100 and an extra of 50, x would be between 330 and 380.
    const double stationX = controller->joint->target().x;
    const double near = s.screenRight - runConstant(rig.engine, "kEnemyDistanceFromLeft");
    EXPECT_LE(stationX, near);
    EXPECT_GE(stationX, near - runConstant(rig.engine, "kEnemyDistanceExtra"));
    EXPECT_NEAR(controller->joint->target().y, enemy->y, 1e-3);
    EXPECT_TRUE(enemy->invulnerable);
    rig.wait(runConstant(rig.engine, "kEnemyInvulnerabilityTime"));
    EXPECT_FALSE(enemy->invulnerable);
    // The joint draws the enemy in gradually, so it gets time to arrive and the check below allows
    // 15 units either way.
    rig.wait(2500);
    EXPECT_NEAR(enemy->x, stationX, 15) << "held on its station";
}

TEST(EnemyController, AShooterFiresExactlyOnceAndAnyOtherNever) {
    for (const bool shoots : {true, false}) {
        EnemyRig rig;
        auto [enemy, controller] = rig.enemy(shoots, false);
        // Stops at least 66 ms short of the shot even with the overshoot of wait(). The next 200
        // ms carry the time safely past it.
        rig.wait(runConstant(rig.engine, "kEnemyTimeToShoot") - 100);
        EXPECT_EQ(rig.bullets->numChildren(), 0u);
        rig.wait(200);
        EXPECT_EQ(rig.bullets->numChildren(), shoots ? 1u : 0u);
        rig.wait(3000);
        EXPECT_LE(rig.bullets->numChildren(), shoots ? 1u : 0u) << "never a second";
        if (shoots) {
            // The shot is read by index, so it must still be in the group after the long wait.
            auto bullet = std::dynamic_pointer_cast<Bullet>(rig.bullets->child(0));
            ASSERT_TRUE(bullet);
            EXPECT_EQ(bullet->config->string("bulletType"), "enemy");
            // The damage is the bulletDamage of 2 from the vehicle's config in the rig.
            EXPECT_EQ(*bullet->damage, 2);
        }
    }
}

TEST(EnemyController, AnEnemyDestroyedBeforeItsShotNeverFires) {
    EnemyRig rig;
    auto [enemy, controller] = rig.enemy(true, false);
    rig.frames(5);
    enemy->die();
    // Goes 500 ms past the moment of the shot, so a shot still pending after the death would have
    // shown up.
    rig.wait(runConstant(rig.engine, "kEnemyTimeToShoot") + 500);
    EXPECT_EQ(rig.countOf(*rig.bullets, "Bullet"), 0u);
    EXPECT_FALSE(controller->gameObject_isAlive());
    EXPECT_FALSE(controller->joint);
}

TEST(EnemyController, TheShotFliesAtFourHundredTowardsThePlayerAndStraightLeftWithoutOne) {
    EnemyRig rig;
    // Set before enemy() is called, because the controller gets its player on creation.
    rig.player = rig.vehicle(mv::record({{"assets", "kPlayerA1"}}), VehicleSide::Player);
    // This enemy does not shoot by itself, so each bullet below comes from a direct call of
    // shoot().
    auto [enemy, controller] = rig.enemy(false, false);
    // The player level with the gun: straight left.
    rig.player->y = enemy->y + enemy->weaponOffsets().y;
    // The player's height includes the gun's offset, so the line from gun to player has no
    // vertical part. The enemy is still beyond the right edge, which puts x = 100 to its left.
    rig.player->x = 100;
    auto bullet = controller->shoot();
    ASSERT_TRUE(bullet);
    EXPECT_NEAR(bullet->body()->linearVelocity().x, -400, 1e-3);
    EXPECT_NEAR(bullet->body()->linearVelocity().y, 0, 1e-3);
    // Above and to the left: up and left at 400 in all.
    rig.player->y -= 100;
    auto aimed = controller->shoot();
    const auto v = aimed->body()->linearVelocity();
    // The direction is scaled to a length of 400, not each axis. A player 300 left of and 100
    // above the gun would give about (-379.5, -126.5).
    EXPECT_NEAR(std::hypot(v.x, v.y), 400, 1e-3);
    EXPECT_LT(v.x, 0);
    EXPECT_LT(v.y, 0);
    // Compares the slope of the flight with the slope from bullet to player. No frame has run
    // since the shot, so the bullet is still where it started.
    EXPECT_NEAR(v.y / v.x, (rig.player->y - aimed->y) / (rig.player->x - aimed->x), 1e-5);
    // Without a player.
    controller->player.reset();
    auto blind = controller->shoot();
    EXPECT_NEAR(blind->body()->linearVelocity().x, -400, 1e-3);
    EXPECT_NEAR(blind->body()->linearVelocity().y, 0, 1e-3);
}

TEST(EnemyController, ADeathDropsOneGemOrItsCoinsAndAnItemEnemyItsPowerUpBesides) {
    struct Case {
        double gemChance;
        bool carries;
        std::size_t gems, coins, powerUps;
    };
    // A gem takes the place of the coins, while the power-up comes on top of either: chance 1 with
    // an item gives one gem and one power-up, chance 0 with an item gives three coins and one
    // power-up.
    for (const Case& c :
         {Case{1, false, 1, 0, 0}, Case{0, false, 0, 3, 0}, Case{0, true, 0, 3, 1}, Case{1, true, 1, 0, 1}}) {
        EnemyRig rig;
        // A chance of exactly 0 or 1 takes the luck out of the drop. It has to be set before the
        // enemy dies.
        screenGameConstants(rig.engine)->set("kGemSpawnChance", c.gemChance);
        auto [enemy, controller] = rig.enemy(false, c.carries, 3);
        // Gives the enemy time to come in from beyond the right edge before it drops anything.
        rig.wait(1500);
        enemy->die();
        std::size_t gems = 0, coins = 0, powerUps = 0;
        for (const auto& child : rig.items->children()) {
            auto p = std::dynamic_pointer_cast<Pickup>(child);
            ASSERT_TRUE(p);
            const mv::Value frames = p->config->get("frames");
            // The kinds are told apart by their frames: a gem has its own name, a coin a list of
            // frames, a power-up some other name.
            if (frames == mv::Value("gem_pickup")) {
                ++gems;
            } else if (frames.isTable()) {
                ++coins;
            } else {
                ++powerUps;
                // Power-ups skip the throw checks below, which hold for gems and coins only.
                continue;
            }
            // Thrown up at 187 to 213 units per second, falling under the world's gravity.
            const auto v = p->body()->linearVelocity();
            // The y axis points down, so an upward throw has a negative v.y and the sign is turned
            // for the range.
            EXPECT_GE(-v.y, 187 - 1e-9);
            EXPECT_LE(-v.y, 213 + 1e-9);
            EXPECT_LT(v.x, 0) << "towards the player's column";
            EXPECT_DOUBLE_EQ(p->body()->gravityScale(), 1);
        }
        EXPECT_EQ(gems, c.gems) << c.gemChance;
        EXPECT_EQ(coins, c.coins) << c.gemChance;
        EXPECT_EQ(powerUps, c.powerUps) << c.carries;
        if (c.carries) {
            // The power-up lies on top, the valuables at the bottom.
            auto top = std::dynamic_pointer_cast<Pickup>(rig.items->child(rig.items->numChildren() - 1));
            const std::string frames = top->config->string("frames");
            EXPECT_TRUE(frames == "repair" || frames == "magnet" || frames == "2x") << frames;
        }
    }
}

TEST(EnemyController, ALeaverIsPushedOutAcrossThePlayersColumnAndDropsAndScoresNothing) {
    EnemyRig rig;
    rig.engine.physics().setGravity(0, 9.8);
    auto despawner = Despawner::create(rig.engine);
    rig.layer->insert(despawner);
    despawner->gameObject_start();
    // It carries an item, so an empty items group at the end shows that leaving does not count as
    // a death.
    auto [enemy, controller] = rig.enemy(false, true);
    // The test watches the enemy through a weak pointer and gives up its own reference, so that it
    // does not keep the enemy alive itself.
    std::weak_ptr<Vehicle> weak = enemy;
    enemy.reset();
    rig.wait(runConstant(rig.engine, "kEnemyTimeOnScreen") + 100);
    auto e = weak.lock();
    ASSERT_TRUE(e);
    EXPECT_FALSE(controller->joint) << "released";
    const double released = e->x;
    rig.wait(300);
    EXPECT_LT(e->x, released);
    // The lock is given back before the long wait, for the same reason.
    e.reset();
    rig.wait(5000);
    // Being freed and merely being taken out of the display both count as gone, since something
    // else may still hold a reference.
    EXPECT_TRUE(weak.expired() || weak.lock()->removed()) << "the despawner took it";
    EXPECT_EQ(rig.items->numChildren(), 0u);
    EXPECT_EQ(rig.count("vehicleDestroyed"), 0);
}

}  // namespace
