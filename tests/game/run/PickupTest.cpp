// Pickups: swarms, the magnet's catch and pull, drift across scroll-time changes, the collect
// actions and the fallback of a malformed config.

#include "game/run/Pickup.h"

#include "RunRig.h"
#include "game/app/Constants.h"
#include "game/run/Weapon.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

namespace {

using namespace game::run;
using run_rig::RecordingController;
using run_rig::RunRig;

// Each test gets its own run, and a controller that records the magnet and multiplier calls it
// receives.
class PickupTest : public ::testing::Test {
protected:
    RunRig rig;
    // A started player vehicle with 10 health and a magnet radius of 40. The recording controller
    // is attached before the start.
    std::shared_ptr<Vehicle> chopper(double x = 100, double y = 160) {
        auto p = rig.vehicle(mv::record({{"assets", "kPlayerA1"}, {"normalHp", 10}, {"magnetRadius", 40}}),
                             VehicleSide::Player, x, y);
        p->weapon = Weapon::create(rig.engine, rig.layer, p, p->weaponOffsets(), mv::Value());
        p->controller = controller;
        p->gameObject_start();
        return p;
    }
    std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
    // Places the pickup before starting it. A coin that is not thrown drifts one screen width per
    // scroll time, so the default of 10000 ms is a slow tenth of the screen per second, and
    // pickups hardly move during a short test.
    std::shared_ptr<Pickup> place(std::shared_ptr<Pickup> p, double x, double y, double scrollTime = 10000) {
        p->x = x;
        p->y = y;
        rig.layer->insert(p);
        p->gameObject_start(scrollTime);
        return p;
    }
};

TEST_F(PickupTest, ASwarmLaysItsColumnsRightOfXAndItsRowsCentredOnY) {
    const auto one = Coin::newSwarm(rig.engine, 300, 120, 1, 1, 15);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 1u);
    EXPECT_DOUBLE_EQ(one[0][0]->x, 300);
    EXPECT_DOUBLE_EQ(one[0][0]->y, 120);
    // Four columns and three rows, with the result indexed by row first, then column.
    const auto grid = Coin::newSwarm(rig.engine, 300, 120, 4, 3, 15);
    ASSERT_EQ(grid.size(), 3u);
    // Rows spread evenly about y: 120 - 15, 120 and 120 + 15. With two rows none lies on y itself,
    // so around 50 they stand at 42.5 and 57.5.
    const double rows[] = {105, 120, 135};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(grid[i].size(), 4u);
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_DOUBLE_EQ(grid[i][j]->x, 300 + 15.0 * static_cast<double>(j));
            EXPECT_DOUBLE_EQ(grid[i][j]->y, rows[i]);
            EXPECT_EQ(grid[i][j]->parent(), nullptr) << "neither inserted";
            EXPECT_FALSE(grid[i][j]->gameObject_isAlive()) << "nor started";
        }
    }
    EXPECT_DOUBLE_EQ(Coin::newSwarm(rig.engine, 0, 50, 1, 2, 15)[1][0]->y, 57.5);
}

TEST_F(PickupTest, AMalformedConfigBecomesARepairAndEveryPickupWaitsSmallAndInvisible) {
    // Nothing at all, frames of the wrong type without an action, and good frames with an action
    // that is no function. The last shows that the whole config is replaced: its "2x" becomes
    // "repair" too.
    for (const mv::Value& raw : {mv::Value(), mv::Value(mv::record({{"frames", 5}})),
                                 mv::Value(mv::record({{"frames", "2x"}, {"collectAction", "no"}}))}) {
        auto p = Pickup::create(rig.engine, raw);
        EXPECT_EQ(p->config->get("frames"), mv::Value("repair"));
        EXPECT_TRUE(p->collectAction.isFunction());
        EXPECT_DOUBLE_EQ(p->xScale, 0.01);
        EXPECT_DOUBLE_EQ(p->alpha, 0);
        ASSERT_NE(p->body(), nullptr);
        // The body stays inactive until the start, so a waiting pickup cannot be collected.
        EXPECT_FALSE(p->body()->isActive());
        EXPECT_TRUE(p->body()->isSensor());
    }
    EXPECT_TRUE(Coin::create(rig.engine)->isSprite);
    EXPECT_FALSE(Gem::create(rig.engine)->isSprite);
    // The list is counted from 1: repair, magnet, multiplier, as the collecting test below uses
    // them.
    ASSERT_EQ(pickupConfigs(rig.engine)->length(), 3u);
}

TEST_F(PickupTest, APowerUpFallsSlowlyGrowsElasticallyAndTakesEachNewScrollTimeWhileCoinsKeepTheirs) {
    const double W = rig.screen().screenWidth;
    auto power = place(Pickup::create(rig.engine, pickupConfigs(rig.engine)->get(2)), 400, 100, 4000);
    auto coin = place(Coin::create(rig.engine), 400, 200, 4000);
    auto thrown = place(Coin::create(rig.engine, true), 400, 250, 4000);
    const platform::Point v = power->body()->linearVelocity();
    EXPECT_GE(v.y, 10 - 1e-3);
    EXPECT_LE(v.y, 30 + 1e-3);
    EXPECT_NEAR(v.y, std::round(v.y), 1e-4) << "a whole number";
    // A power-up drifts at half to three quarters of the scroll speed. On a screen 480 wide, 4000
    // ms means a scroll of 120 units per second, so it moves left at 60 to 90.
    EXPECT_LE(v.x, -0.5 * W / 4 + 1e-3);
    EXPECT_GT(v.x, -0.75 * W / 4);
    EXPECT_NEAR(coin->body()->linearVelocity().x, -W / 4, 1e-3);
    // A thrown coin gets no drift from the scroll.
    EXPECT_EQ(thrown->body()->linearVelocity().x, 0);
    EXPECT_DOUBLE_EQ(coin->xScale, 1);
    // About 1.17 s, enough for the elastic growth to come to rest at its final scale.
    rig.frames(70);
    EXPECT_NEAR(power->xScale, game::kGlobalScaleFactor, 1e-6);
    EXPECT_NEAR(power->alpha, 1, 1e-9);

    // Halving the scroll time doubles the range: at 480 wide the scroll is 240, so the power-up
    // now moves left at 120 to 180.
    rig.scrollTime(2000);
    const platform::Point after = power->body()->linearVelocity();
    EXPECT_LE(after.x, -0.5 * W / 2 + 1e-3);
    EXPECT_GT(after.x, -0.75 * W / 2);
    EXPECT_NEAR(after.y, v.y, 1e-3) << "the fall goes on";
    EXPECT_NEAR(coin->body()->linearVelocity().x, -W / 4, 1e-3) << "a coin on screen keeps its speed";
}

TEST_F(PickupTest, TheMagnetCatchesAPickupOnceAndPullsItTowardsTheChopperForAHundredUpdates) {
    auto p = chopper(100, 160);
    int collected = 0;
    // a pickup that stays when collected, so the pull can be watched to its end
    auto config = mv::record({{"frames", "magnet"}, {"collectAction", [&](mv::Args) { ++collected; }}});
    // Forty units to the right of the chopper, at the edge of its halo's radius of 40.
    auto pickup = place(Pickup::create(rig.engine, mv::Value(config)), 140, 160);
    rig.frames(3);
    ASSERT_NE(pickup->joint, nullptr);
    auto joint = pickup->joint;
    EXPECT_TRUE(joint->exists());
    EXPECT_DOUBLE_EQ(joint->maxForce(), 10);
    // Gravity is switched off while the joint pulls, so the pickup does not sag below its path.
    EXPECT_EQ(pickup->body()->gravityScale(), 0);
    // the chopper moves; the target follows it at every update
    p->y = 220;
    rig.frames(10);
    EXPECT_NEAR(joint->target().y, 220, 0.5);
    // A rebuilt halo could report a fresh contact. The same joint below shows that it does not
    // catch the pickup again.
    p->updateMagnet(30);  // the halo is rebuilt bigger: the same halo, met already
    rig.frames(330);
    EXPECT_EQ(pickup->joint, joint) << "caught once in its life";
    EXPECT_EQ(pickup->magnetUpdates, 100);
    EXPECT_GE(collected, 1);
    // The chopper moves away once the updates are used up, so a target that still followed would
    // move to 120.
    p->y = 120;
    rig.frames(10);
    EXPECT_NEAR(joint->target().y, 220, 0.5) << "after the hundredth update the target stays";
    pickup->die();
    EXPECT_FALSE(joint->exists());
}

TEST_F(PickupTest, TheChopperCollectsCoinsGemsAndPowerUpsEachOnce) {
    auto p = chopper(100, 160);
    // Leaves room for the repair, which is a share of the full 10, not of the 4 that are left.
    // With a factor of 0.5 the result would be 4 + 5 = 9.
    p->normalHp = 4;
    rig.sounds();
    // All five lie right on the chopper, so they touch it from the start without needing the
    // magnet's pull.
    place(Coin::create(rig.engine, true), 100, 160);
    place(Gem::create(rig.engine, true), 100, 160);
    place(Pickup::create(rig.engine, pickupConfigs(rig.engine)->get(1)), 100, 160);
    place(Pickup::create(rig.engine, pickupConfigs(rig.engine)->get(2)), 100, 160);
    place(Pickup::create(rig.engine, pickupConfigs(rig.engine)->get(3)), 100, 160);
    rig.frames(4);
    EXPECT_EQ(rig.count("coinCollected"), 1);
    EXPECT_EQ(rig.count("gemCollected"), 1);
    EXPECT_EQ(p->normalHp, 4 + 10 * runConstant(rig.engine, "kPickupRepairFactor"));
    EXPECT_EQ(controller->magnets,
              std::vector<double>{runConstant(rig.engine, "kPickupMagnetSpecialRadius")});
    EXPECT_EQ(controller->multipliers, std::vector<double>{2});
    EXPECT_EQ(rig.count("hud kPickupCollected"), 3);
    // The gem plays the coin's flash as well, so one coin and one gem make two.
    EXPECT_EQ(rig.count("hud kCoinCollected"), 2);
    EXPECT_EQ(rig.count("hud kPickupRepairCollected"), 1);
    EXPECT_EQ(rig.layer->numChildren(), 2u) << "only the chopper and its halo are left";
    EXPECT_TRUE(rig.played("snd_ingame_coin_get"));
}

TEST_F(PickupTest, APowerUpWhoseChopperDiedInTheSameStepDoesNothingWhileCoinsStillCount) {
    auto p = chopper(100, 160);
    const mv::TablePtr configs = pickupConfigs(rig.engine);
    auto repair = Pickup::create(rig.engine, configs->get(1));
    auto magnet = Pickup::create(rig.engine, configs->get(2));
    auto coin = Coin::create(rig.engine, true);
    p->die();
    // The actions are called directly, with the pickup and a chopper already dead, as when a
    // contact is handled after a death in the same step.
    for (const auto& pickup : {repair, magnet, coin})
        pickup->collectAction(mv::Value(pickup), mv::Value(p));
    rig.frames(2);
    EXPECT_EQ(p->normalHp, 10) << "no repair of a destroyed chopper";
    EXPECT_TRUE(controller->magnets.empty());
    EXPECT_EQ(rig.count("vehicleModifyNormalHp"), 0);
    // A coin is counted for the run, so it does not need a living chopper.
    EXPECT_EQ(rig.count("coinCollected"), 1);
}

}  // namespace
