// The chopper: its body and mass, the collision matrix of the run, the damage rules of its contacts,
// its death and its magnet halo.

#include "RunRig.h"
#include "game/app/Constants.h"
#include "game/data/ConfigConstants.h"
#include "game/run/Bullet.h"
#include "game/run/Pickup.h"
#include "game/run/PlayField.h"
#include "game/run/Weapon.h"
#include "platform/display/Sprite.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using namespace game::run;
using run_rig::RecordingController;
using run_rig::RunRig;

// Builds real choppers, bullets, columns and walls in a physics world, lets them overlap for a few
// frames, and checks hit points, notifications and Box2D filters. Two small functions make the
// configuration records, and the VehicleTest fixture supplies a rig, bullets and a way to arm a
// chopper. The usual order is create, place, arm if it is the player's, start, then run frames,
// because bodies are inactive until started and contacts come out of physics steps. Signals gather
// in the rig, so a test that repeats a scene on one rig has to clear them.
mv::TablePtr player(double hp = 5, double obstacleHp = 1) {
    return mv::record(
        {{"assets", "kPlayerA1"}, {"normalHp", hp}, {"obstacleHp", obstacleHp}, {"magnetRadius", 40}});
}
// Leaves out magnetRadius, so a chopper built from this record has no halo; the magnet test
// depends on that.
mv::TablePtr enemy(double hp = 5, double damage = 1) {
    return mv::record({{"assets", "kEnemyA1"}, {"normalHp", hp}, {"bulletDamage", damage}});
}

class VehicleTest : public ::testing::Test {
protected:
    RunRig rig;
    // The damage is handed over at the start and is not part of the record. The bullet is placed
    // where the test wants it and given no velocity here, so tests can begin with it already
    // overlapping its target.
    std::shared_ptr<Bullet> bullet(double x, double y, double damage, bool pierces,
                                   const char* type = "player") {
        auto b = Bullet::create(rig.engine, mv::Value(mv::record({{"bulletType", type},
                                                                  {"assets", "kBulletSmallRoundYellow"},
                                                                  {"penetrates", pierces}})));
        b->x = x;
        b->y = y;
        rig.layer->insert(b);
        b->gameObject_start(damage);
        return b;
    }
    // Gives the player's chopper a weapon, which is how the run tells it from enemies.
    void arm(const std::shared_ptr<Vehicle>& v) {
        v->weapon = Weapon::create(rig.engine, rig.layer, v, v->weaponOffsets(), mv::Value());
    }
};

TEST_F(VehicleTest, EveryModelWeighsOneKilogramAndHasNoGravityNorTurnsAndWaitsInactive) {
    const mv::TablePtr constants = rig.engine.require(std::string(game::kConfigConstantsModule)).table();
    int models = 0;
    // Walks the shipped table, so a new model is tested without being listed here, but the total
    // below must then be raised. A failed ASSERT leaves only this callback: the walk goes on, and
    // the model it skipped is missing from the count too.
    constants->table("vehicleImages")->forEach([&](const mv::Value& model, const mv::Value&) {
        auto v = rig.vehicle(mv::record({{"assets", model}}), VehicleSide::Enemy);
        ASSERT_NE(v->body(), nullptr) << model.string();
        EXPECT_NEAR(v->body()->mass(), 1.0, 1e-3) << model.string();
        EXPECT_EQ(v->body()->gravityScale(), 0);
        EXPECT_TRUE(v->body()->isFixedRotation());
        EXPECT_FALSE(v->body()->isActive());
        EXPECT_DOUBLE_EQ(v->sprite->xScale, game::kGlobalScaleFactor);
        ++models;
    });
    EXPECT_EQ(models, 27);
    // 100 N pulls one such chopper at 100 m/s², 3000 units/s²
    auto v = rig.vehicle(mv::record({{"assets", "kPlayerB2"}}), VehicleSide::Player);
    v->gameObject_start();
    v->body()->applyForce(100, 0);
    rig.frames(1);
    // One frame is a step of 1/60 s, so 3000 units/s² gives 50 units/s. A model of another mass
    // would react differently to the same force, which is why the mass is held to one kilogram.
    EXPECT_NEAR(v->body()->linearVelocity().x, 3000.0 / 60, 0.5);
}

TEST_F(VehicleTest, AnUnknownModelFallsBackToTheSideTheCallerBuilds) {
    // Covers three kinds of bad input: a string that names no model, a value that is not a string,
    // and no record at all.
    auto p = rig.vehicle(mv::record({{"assets", "kNoSuchModel"}}), VehicleSide::Player);
    auto e = rig.vehicle(mv::record({{"assets", 7}}), VehicleSide::Enemy);
    auto blank = rig.vehicle(nullptr, VehicleSide::Enemy);
    EXPECT_EQ(p->config->string("assets"), "kPlayerA1");
    EXPECT_EQ(e->config->string("assets"), "kEnemyA1");
    EXPECT_EQ(blank->config->number("normalHp"), 1);
    EXPECT_EQ(blank->config->number("obstacleHp"), 1);
    // The filter is read from the Box2D fixture itself, because a fallback that changed only the
    // config could still leave the body colliding as an enemy.
    const b2Fixture* f = p->body()->box2d()->GetFixtureList();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFilterData().categoryBits, game::kMaskHero);
    // the fallback player's own bullets pass through it
    p->gameObject_start();
    arm(p);
    // The bullet's damage equals the chopper's single hit point, so one wrong contact would be
    // fatal and could not go unnoticed.
    auto own = bullet(p->x, p->y, 1, false);
    rig.frames(2);
    EXPECT_EQ(p->normalHp, 1);
    EXPECT_FALSE(own->removed());
}

// Pairs of the run's bodies, each at the same spot in a world: whether the two meet.
TEST_F(VehicleTest, TheCollisionMatrixHoldsForRealBodies) {
    // make builds a new, started object at each call, so a kind can be paired with itself, as in
    // enemy against enemy.
    struct Kind {
        const char* name;
        std::function<std::shared_ptr<platform::DisplayObject>()> make;
    };
    auto& e = rig.engine;
    auto startAt = [&](std::shared_ptr<platform::DisplayObject> o) {
        o->x = 100;
        o->y = 160;
        rig.layer->insert(o);
        // A plain DisplayObject has no start method, so the object is asked whether it is a
        // GameObject too. Without the start its body would stay inactive and the pair could not
        // meet.
        if (auto* g = dynamic_cast<mvlibrary::GameObject*>(o.get())) g->gameObject_start();
        return o;
    };
    // A column is long: its body covers (100, 160) when its cap stands just above it.
    const std::vector<Kind> kinds = {
        {"player",
         [&] {
             return startAt(
                 Vehicle::create(e, mv::Value(mv::record({{"assets", "kPlayerA1"}})), VehicleSide::Player));
         }},
        {"enemy", [&] { return startAt(Vehicle::create(e, mv::Value(enemy()), VehicleSide::Enemy)); }},
        {"playerBullet",
         [&] {
             // An empty value completes to the default weapon, so this is the bullet that weapon
             // would fire.
             return startAt(Bullet::create(e, completeWeaponConfig(e, mv::Value())->get("bulletConfig")));
         }},
        {"enemyBullet",
         [&] {
             return startAt(Bullet::create(e, mv::Value(mv::record({{"bulletType", "enemy"}}))));
         }},
        {"obstacle",
         [&] {
             auto o = Obstacle::create(e, true);
             startAt(o);
             o->y = 100;
             return std::static_pointer_cast<platform::DisplayObject>(o);
         }},
        {"pickup", [&] { return startAt(Coin::create(e, true)); }},
    };
    // (a, b) -> meets
    const std::map<std::pair<std::string, std::string>, bool> expected = {
        {{"player", "enemy"}, true},
        {{"player", "playerBullet"}, false},
        {{"player", "enemyBullet"}, true},
        {{"player", "obstacle"}, true},
        {{"player", "pickup"}, true},
        {{"enemy", "enemy"}, false},
        {{"enemy", "playerBullet"}, true},
        {{"enemy", "enemyBullet"}, false},
        {{"enemy", "obstacle"}, false},
        {{"enemy", "pickup"}, false},
        {{"playerBullet", "enemyBullet"}, false},
        {{"playerBullet", "obstacle"}, true},
        {{"enemyBullet", "obstacle"}, false},
        {{"pickup", "obstacle"}, false},
        {{"pickup", "playerBullet"}, false},
        {{"pickup", "pickup"}, false},
    };
    for (const auto& [pair, meets] : expected) {
        const auto find = [&](const std::string& n) {
            // Each name used in the expected table must have an entry in kinds, spelled the same
            // way.
            return *std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.name == n; });
        };
        auto a = find(pair.first).make();
        auto b = find(pair.second).make();
        bool met = false;
        a->addEventListener("collision", [&](mv::Args args) {
            // Only an event that names b counts as a meeting; a contact with something else must
            // not turn a false pair true.
            if (mv::arg(args, 0).table()->get("other").as<platform::DisplayObject>() == b) met = true;
        });
        // The step finds the contacts and the dispatch hands them to the listeners, so both must
        // run before met is read.
        e.physics().step();
        e.physics().dispatchCollisions();
        EXPECT_EQ(met, meets) << pair.first << " / " << pair.second;
        // All pairs share one world and one spot, so both objects are stopped and removed before
        // the next pair is built; a leftover body could meet the newcomers.
        for (auto* o : {a.get(), b.get()}) {
            if (auto* g = dynamic_cast<mvlibrary::GameObject*>(o)) g->gameObject_stop();
            o->removeSelf();
        }
        e.physics().step();
    }
}

TEST_F(VehicleTest, TheWallMeetsThePlayerAndPickupsButNotEnemiesAndTheDespawnerNeverThePlayer) {
    auto s = rig.screen();
    auto wall = Wall::create(rig.engine);
    auto despawner = Despawner::create(rig.engine);
    rig.layer->insert(wall);
    rig.layer->insert(despawner);
    wall->gameObject_start();
    despawner->gameObject_start();
    auto p = rig.vehicle(player(), VehicleSide::Player, s.screenLeft + 60, s.screenBottom - 5);
    // The enemy stands ten units lower than the player, further past the bottom edge, so its
    // absence from the set comes from the filter and not from lack of reach.
    auto en = rig.vehicle(enemy(), VehicleSide::Enemy, s.screenLeft + 90, s.screenBottom + 5);
    auto outside = rig.vehicle(player(), VehicleSide::Player, s.screenLeft - 200, s.centerY);
    p->gameObject_start();
    en->gameObject_start();
    outside->gameObject_start();
    std::set<std::string> wallMet;
    wall->addEventListener("collision", [&](mv::Args a) {
        auto other = mv::arg(a, 0).table()->get("other").as<platform::DisplayObject>();
        // Anything unexpected is recorded as "other", which makes the comparison below fail. The
        // set also folds repeated contacts with one body into a single entry.
        wallMet.insert(other == p ? "player" : other == en ? "enemy" : "other");
    });
    rig.frames(3);
    EXPECT_EQ(wallMet, std::set<std::string>{"player"});
    EXPECT_FALSE(outside->removed()) << "the despawner never removes the player's chopper";
}

TEST_F(VehicleTest, APiercingBulletReEnteringAnEnemyHurtsItOnce) {
    auto en = rig.vehicle(enemy(10), VehicleSide::Enemy, 200, 160);
    en->gameObject_start();
    auto b = bullet(200, 160, 2, true);
    rig.frames(2);
    // The bullet is moved by hand, with two frames at each place so that the first contact ends
    // and a second one begins. Hit points go from 10 to 8; a second hit would leave 6.
    b->x = 400;  // out
    rig.frames(2);
    b->x = 200;  // and back in
    rig.frames(2);
    EXPECT_EQ(en->normalHp, 8);
    EXPECT_FALSE(b->removed()) << "a piercing bullet flies on";
}

TEST_F(VehicleTest, AContactMadeWhileInvulnerableIsUsedUp) {
    auto p = rig.vehicle(player(5), VehicleSide::Player);
    arm(p);
    p->gameObject_start();
    p->invulnerable = true;
    auto en = rig.vehicle(enemy(5, 2), VehicleSide::Enemy, p->x, p->y);
    en->gameObject_start();
    rig.frames(2);
    // Five more frames without protection give a postponed hit time to show itself. The single
    // vehicleDestroyed signal below belongs to the enemy, so the player was not destroyed.
    p->invulnerable = false;
    rig.frames(5);
    EXPECT_EQ(p->normalHp, 5) << "the same enemy never hurts it later";
    EXPECT_TRUE(en->removed() || !en->gameObject_isAlive()) << "the enemy, vulnerable, was destroyed";
    EXPECT_EQ(rig.count("vehicleDestroyed"), 1);
}

TEST_F(VehicleTest, TwoHitsInOneFrameDestroyOnceAndTheLaterIsDropped) {
    auto en = rig.vehicle(enemy(2), VehicleSide::Enemy, 200, 160);
    auto controller = std::make_shared<RecordingController>();
    en->controller = controller;
    en->gameObject_start();
    // Either bullet alone is enough to kill: 2 hit points minus 2 damage is 0. A second hit that
    // was not dropped would leave -2 and send another hit point signal.
    bullet(200, 160, 2, false);
    bullet(200, 160, 2, false);
    rig.frames(3);
    EXPECT_EQ(rig.count("vehicleDestroyed"), 1);
    EXPECT_EQ(rig.count("vehicleModifyNormalHp"), 1);
    EXPECT_EQ(controller->deaths, 1);
    EXPECT_EQ(en->normalHp, 0);
    // Dropping the damage does not drop the effect: both bullets still show their impact.
    EXPECT_EQ(rig.count("hud kBulletHit"), 2);
}

TEST_F(VehicleTest, ObstacleHpOneDiesAtTheFirstColumnAndTwoTintsBlueWithASmallExplosion) {
    for (double hp : {1.0, 2.0}) {
        // Both rounds use one rig, so the signals of the first must be cleared or they would be
        // counted again in the second.
        rig.signals.clear();
        auto p = rig.vehicle(player(5, hp), VehicleSide::Player);
        arm(p);
        p->gameObject_start();
        auto column = Obstacle::create(rig.engine, true);
        column->x = p->x;
        // A column extends down from its cap, so a cap 20 units above the chopper puts the
        // column's body over it.
        column->y = p->y - 20;
        rig.layer->insert(column);
        column->gameObject_start();
        rig.frames(3);
        if (hp == 1) {
            EXPECT_EQ(rig.count("vehicleDestroyed"), 1);
        } else {
            EXPECT_EQ(p->obstacleHp, 1);
            EXPECT_EQ(rig.count("vehicleDestroyed"), 0);
            EXPECT_EQ(rig.count("hud kExplosion"), 1);
            EXPECT_EQ(rig.count("vehicleModifyNormalHp"), 0) << "obstacles touch no notification";
            // A blue tint means red is pulled down while blue stays near full. It is read after
            // three frames, before it has had time to fade.
            EXPECT_LT(p->sprite->fillColor.r, 0.5f);
            EXPECT_GT(p->sprite->fillColor.b, 0.9f);
        }
        column->gameObject_stop();
        column->removeSelf();
        // In the first round the chopper is already dead here, so stopping has to work a second
        // time on the same object.
        p->gameObject_stop();
        p->removeSelf();
        rig.frames(1);
    }
}

TEST_F(VehicleTest, ARepairStopsAtTheMaximumAndStillSoundsAndTintsRed) {
    auto p = rig.vehicle(player(5), VehicleSide::Player);
    arm(p);
    p->gameObject_start();
    rig.sounds();
    p->modifyNormalHp(-2);
    // 5 - 2 gives 3, and 3 + 10 would be 13 but is cut to 5. The reported values must be 3 and 5:
    // listeners get the resulting hit points, not the size of the change.
    p->modifyNormalHp(10);
    EXPECT_EQ(p->normalHp, 5);
    EXPECT_EQ(rig.hpValues, (std::vector<mv::Value>{3, 5}));
    EXPECT_TRUE(rig.played("snd_ingame_take_damage"));
    rig.frames(1);
    EXPECT_GT(p->sprite->fillColor.r, 0.9f);
    EXPECT_LT(p->sprite->fillColor.g, 0.5f);
    // Forty frames are about 667 ms, longer than the fade.
    rig.frames(40);
    EXPECT_FLOAT_EQ(p->sprite->fillColor.g, 1.0f) << "the tint fades back to white in 500 ms";
}

TEST_F(VehicleTest, DieSoundsExplodesCallsOnDeathStopsAndThenReports) {
    auto en = rig.vehicle(enemy(1), VehicleSide::Enemy);
    auto controller = std::make_shared<RecordingController>();
    // The controller writes into the same list as the notifications, so one comparison can check
    // the order of calls and signals together.
    controller->log = &rig.signals;
    en->controller = controller;
    en->gameObject_start();
    rig.sounds();
    // the death sound plays before anything else happens
    bool soundedFirst = false;
    auto centre = mvlibrary::NotificationCentre::defaultCentre(rig.engine);
    // Runs at the first HUD effect, before onDeath is logged, and looks for the explosion among
    // the sounds played so far. If the sound came later, the flag would stay false.
    const mv::Value check([&](mv::Args) {
        if (rig.count("onDeath") == 0)
            for (const auto& call : rig.engine.audio().calls())
                if (call.find("explode") != std::string::npos) soundedFirst = true;
    });
    centre->registerListener("kHudEffect", check);
    en->die();
    // Removal needs the same value that was registered, hence the named constant. The callback
    // refers to locals of this test, so it must not stay registered after them.
    centre->deregister("kHudEffect", check);
    EXPECT_TRUE(soundedFirst);
    // The report comes last, so whoever handles vehicleDestroyed finds the controller told and the
    // stop done.
    EXPECT_EQ(rig.signals,
              (std::vector<std::string>{"hud kExplosion", "onDeath", "controller stop", "vehicleDestroyed"}));
    const auto s = rig.sounds();
    ASSERT_FALSE(s.empty());
    EXPECT_NE(s.front().find("explode"), std::string::npos) << s.front();
    EXPECT_FALSE(en->gameObject_isAlive());
    EXPECT_FALSE(en->isVisible);
    EXPECT_FALSE(en->body()->isActive());
}

TEST_F(VehicleTest, OnlyAChopperWithAMagnetRadiusHasAHaloAndZeroBuildsNoSensor) {
    auto en = rig.vehicle(enemy(), VehicleSide::Enemy);
    EXPECT_EQ(en->magnet, nullptr);
    auto zero = rig.vehicle(mv::record({{"assets", "kPlayerA1"}, {"magnetRadius", 0}}), VehicleSide::Player);
    zero->gameObject_start();
    // A radius of zero still gets a halo object, unlike a record without the field, but no physics
    // body and no active radius. The halo keeps its tiny 0.01 scale even after 30 frames.
    ASSERT_NE(zero->magnet, nullptr);
    EXPECT_EQ(rig.engine.physics().body(zero->magnet.get()), nullptr);
    EXPECT_FALSE(zero->activeMagnet.has_value());
    rig.frames(30);
    EXPECT_NEAR(zero->magnet->xScale, 0.01, 1e-9);

    auto p = rig.vehicle(player(), VehicleSide::Player, 150, 200);
    p->gameObject_start();
    ASSERT_NE(p->magnet, nullptr);
    // The halo is a child of the layer and not of the chopper, so it does not inherit the
    // chopper's movement and has to be carried along separately.
    EXPECT_EQ(p->magnet->parent(), rig.layer.get());
    EXPECT_EQ(p->magnet->image->blendMode, platform::BlendMode::Additive);
    ASSERT_TRUE(p->activeMagnet.has_value());
    // The reach is a quarter larger than the configured radius: 1.25 × 40 = 50.
    EXPECT_DOUBLE_EQ(*p->activeMagnet, 1.25 * 40);
    auto* sensor = rig.engine.physics().body(p->magnet.get());
    ASSERT_NE(sensor, nullptr);
    EXPECT_TRUE(sensor->isSensor());
    EXPECT_EQ(sensor->box2d()->GetFixtureList()->GetFilterData().categoryBits, game::kMaskMagnet);
    EXPECT_EQ(sensor->box2d()->GetFixtureList()->GetFilterData().maskBits, game::kMaskPickup);
    // Box2D keeps the radius in metres; at 30 units per metre it must come back as the same 50
    // units.
    EXPECT_NEAR(sensor->box2d()->GetFixtureList()->GetShape()->m_radius * 30, 50, 1e-3);
    rig.frames(40);
    EXPECT_NEAR(p->magnet->alpha, 1, 1e-9);
    // The picture is scaled from the enlarged radius of 50, not the configured 40, which gives
    // about 0.893.
    EXPECT_NEAR(p->magnet->xScale, 1.25 * 50 / 70, 1e-9);
    // the halo rides on the chopper
    p->body()->setLinearVelocity(0, 60);
    rig.frames(30);
    EXPECT_NEAR(p->magnet->y, p->y, 0.5);
    p->updateMagnet(20);
    // The argument is added to the configured radius before the enlargement: (40 + 20) × 1.25 =
    // 75. It neither replaces the 40 nor adds to the 50 already active.
    EXPECT_DOUBLE_EQ(*p->activeMagnet, 1.25 * 60);
    p->gameObject_stop();
    // Stopping removes the sensor from the physics world and hides the halo, while the magnet
    // object itself remains.
    EXPECT_EQ(rig.engine.physics().body(p->magnet.get()), nullptr);
    EXPECT_EQ(p->magnet->alpha, 0);
}

}  // namespace
