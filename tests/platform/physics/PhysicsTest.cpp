/*
 * Drives PhysicsWorld through display objects and checks the motion, contacts, joints and refusals
 * that come back. Positions and speeds are in content units, 30 to a metre, with y growing
 * downwards, and a step is a sixtieth of a second. A step first takes over objects that were
 * moved, then simulates and writes the new places back. Contacts found on the way wait in a queue
 * until dispatchCollisions() hands them to the objects' listeners, so a test must dispatch after
 * stepping before it looks for events. Bad values given at creation throw, while later ones are
 * ignored.
 */
#include "platform/physics/Physics.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

using platform::BodyOptions;
using platform::BodyType;
using platform::CollisionFilter;
using platform::DisplayObject;
using platform::FixtureDef;
using platform::PhysicsWorld;

namespace {

struct PhysicsTest : ::testing::Test {
    platform::Engine engine;
    PhysicsWorld world;
    PhysicsTest() { world.start(); }

    std::shared_ptr<platform::Rect> object(double x, double y, double w = 10, double h = 10) {
        return engine.display().newRect(x, y, w, h);
    }
    // A square centred on the object with sides of 2 x half, as x, y pairs around its edge.
    static FixtureDef box(double half, CollisionFilter filter = {}, bool sensor = false) {
        return FixtureDef{.shape = {-half, -half, half, -half, half, half, -half, half},
                          .filter = filter,
                          .isSensor = sensor};
    }
    // Steps and deliveries alternate, one delivery to each step, in the order the frame loop runs
    // them.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.step();
            world.dispatchCollisions();
        }
    }
};

// Records the collision events an object receives.
struct Recorder {
    std::vector<mv::TablePtr> events;
    // The listener keeps a pointer to this recorder, which must therefore stay in place and
    // outlive the deliveries.
    mv::Value listener() {
        return mv::Value([this](mv::Args a) { events.push_back(mv::arg(a, 0).table()); });
    }
};

TEST_F(PhysicsTest, TheGamesCategoriesMeetExactlyAsItsMatrixSays) {
    struct Kind {
        const char* name;
        std::uint16_t category, mask;
        BodyType type;
        bool sensor;
    };
    // Two bodies meet only if each one's category is in the other's mask. Hero and enemy do: 16 is
    // in 214 (128 + 64 + 16 + 4 + 2) and 8 is in 41 (32 + 8 + 1). Wall and pickup do not: the
    // wall's 136 takes in 128, but the pickup's 265 (256 + 8 + 1) lacks the wall's 2.
    const Kind kinds[] = {
        {"hero", 8, 214, BodyType::Dynamic, false},      {"enemy", 16, 41, BodyType::Dynamic, true},
        {"heroBullet", 32, 21, BodyType::Dynamic, true}, {"enemyBullet", 64, 9, BodyType::Dynamic, true},
        {"obstacle", 4, 41, BodyType::Dynamic, true},    {"wall", 2, 136, BodyType::Static, false},
        {"despawner", 1, 244, BodyType::Static, true},   {"pickup", 128, 265, BodyType::Dynamic, true},
        {"magnet", 256, 128, BodyType::Dynamic, true},   {"banner", 32768, 0, BodyType::Dynamic, true},
    };
    // Pairs are looked up in the order of the list above, so the kind listed first there must be
    // named first here.
    const std::set<std::pair<std::string, std::string>> meet = {
        {"hero", "enemy"},           {"hero", "enemyBullet"},
        {"hero", "obstacle"},        {"hero", "wall"},
        {"hero", "pickup"},          {"enemy", "heroBullet"},
        {"enemy", "despawner"},      {"heroBullet", "obstacle"},
        {"heroBullet", "despawner"}, {"enemyBullet", "despawner"},
        {"obstacle", "despawner"},   {"despawner", "pickup"},
        {"pickup", "magnet"},
    };
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        for (std::size_t j = i + 1; j < std::size(kinds); ++j) {
            // A new world for each of the 45 pairs keeps the earlier contacts out.
            PhysicsWorld w;
            w.start();
            w.setGravity(0, 0);
            Recorder rec;
            // The boxes are 10 wide and 3 apart, so they overlap from the start and the filter
            // alone decides whether they meet.
            auto a = object(100, 100), b = object(103, 100);
            for (const auto& [o, k] : {std::pair{a, kinds[i]}, std::pair{b, kinds[j]}}) {
                w.addBody(o, k.type, {box(5, {k.category, k.mask, 0}, k.sensor)});
                o->addEventListener("collision", rec.listener());
            }
            w.step();
            w.dispatchCollisions();
            const bool expected = meet.count({kinds[i].name, kinds[j].name}) > 0;
            // Both objects report to one recorder, so a meeting gives two events, one for each
            // side.
            EXPECT_EQ(rec.events.size(), expected ? 2u : 0u) << kinds[i].name << " and " << kinds[j].name;
            a->removeSelf();
            b->removeSelf();
        }
    }
}

TEST_F(PhysicsTest, CollisionEventsComeAfterTheStepWithBothSidesAndTheirFixtures) {
    auto a = object(100, 100), b = object(106, 100);
    world.addBody(a, BodyType::Dynamic, {box(1, {}, true), box(4, {}, true)}, {.gravityScale = 0});
    world.addBody(b, BodyType::Static, {box(3, {}, true)});
    Recorder ra, rb;
    a->addEventListener("collision", ra.listener());
    b->addEventListener("collision", rb.listener());

    world.step();
    EXPECT_TRUE(ra.events.empty()) << "nothing is delivered inside the step";
    EXPECT_GT(world.pendingCollisions(), 0u);
    world.dispatchCollisions();
    // Only a's larger box (fixture 2, up to x 104) reaches b (from x 103).
    ASSERT_EQ(ra.events.size(), 1u);
    ASSERT_EQ(rb.events.size(), 1u);
    const auto& e = ra.events[0];
    EXPECT_EQ(e->string("name"), "collision");
    EXPECT_EQ(e->string("phase"), "began");
    EXPECT_EQ(e->get("target").as<DisplayObject>(), a);
    EXPECT_EQ(e->get("other").as<DisplayObject>(), b);
    // Fixtures are numbered from 1 in the order they were given to addBody.
    EXPECT_EQ(e->number("selfElement"), 2);
    EXPECT_EQ(e->number("otherElement"), 1);
    EXPECT_EQ(rb.events[0]->get("other").as<DisplayObject>(), a);
    EXPECT_EQ(rb.events[0]->number("selfElement"), 1);

    // Moving the object apart ends the contact.
    a->x = 300;
    steps(1);
    ASSERT_EQ(ra.events.size(), 2u);
    EXPECT_EQ(ra.events[1]->string("phase"), "ended");
}

TEST_F(PhysicsTest, ListenerMayRemoveBothObjectsAndEverythingElseGoesOn) {
    // Two overlapping pairs far apart: the first is torn down by its own listener, the second
    // shows that the delivery carries on.
    auto bullet = object(100, 100), enemy = object(102, 100), other = object(500, 500),
         witness = object(501, 500);
    for (const auto& o : {bullet, enemy, other, witness})
        world.addBody(o, BodyType::Dynamic, {box(5, {}, true)}, {.gravityScale = 0});
    int enemyHeard = 0;
    // Removes the other object and then its own body and itself, all while the contact is being
    // delivered. The delivery must therefore not hold on to a body across a listener call.
    bullet->addEventListener("collision", mv::Value([&](mv::Args) {
                                 enemy->removeSelf();
                                 world.removeBody(bullet.get());
                                 bullet->removeSelf();
                             }));
    enemy->addEventListener("collision", mv::Value([&](mv::Args) { ++enemyHeard; }));
    Recorder rw;
    witness->addEventListener("collision", rw.listener());
    steps(1);
    EXPECT_EQ(enemyHeard, 0) << "the enemy was removed before its side was delivered";
    EXPECT_EQ(rw.events.size(), 1u) << "other contacts of the step are still delivered";
    steps(1);
    // removeBody() took the bullet's body at once. The enemy was removed only as a display object,
    // and the step is what notices that.
    EXPECT_EQ(world.bodyCount(), 2u) << "the removed enemy's body is dropped at the next step";
    EXPECT_EQ(world.body(enemy.get()), nullptr);
}

TEST_F(PhysicsTest, AListenerThatThrowsLosesNoOtherCollision) {
    auto a = object(100, 100), b = object(102, 100), c = object(500, 500), d = object(502, 500);
    Recorder rc, rd;
    for (const auto& o : {a, b, c, d})
        world.addBody(o, BodyType::Dynamic, {box(5, {}, true)}, {.gravityScale = 0});
    // Both sides of one contact fail, so whichever side comes first, the other must still be told.
    int aHeard = 0, bHeard = 0;
    // `heard` refers to the caller's counter, not to a local of this function, so the returned
    // listener may keep it.
    const auto failing = [](int& heard) {
        return mv::Value([&heard](mv::Args) {
            ++heard;
            throw mv::Error("listener failed");
        });
    };
    a->addEventListener("collision", failing(aHeard));
    b->addEventListener("collision", failing(bHeard));
    c->addEventListener("collision", rc.listener());
    d->addEventListener("collision", rd.listener());
    world.step();
    // The queue counts contacts, not sides: two contacts here, with four listeners to tell.
    ASSERT_EQ(world.pendingCollisions(), 2u);
    // The frame loop reports each error and goes on: the rest is delivered by the next deliveries.
    int thrown = 0;
    // Each error leaves dispatchCollisions() by itself, so the two failures take two calls. The
    // remaining calls must deliver what is left without telling a failed listener again.
    for (int i = 0; i < 4; ++i) {
        try {
            world.dispatchCollisions();
        } catch (const mv::Error&) {
            ++thrown;
        }
    }
    EXPECT_EQ(thrown, 2);
    EXPECT_EQ(aHeard, 1);
    EXPECT_EQ(bHeard, 1);
    EXPECT_EQ(rc.events.size(), 1u);
    EXPECT_EQ(rd.events.size(), 1u);
    EXPECT_EQ(world.pendingCollisions(), 0u);
}

TEST_F(PhysicsTest, VelocityForceAndGravityAreInContentUnits) {
    auto mover = object(0, 0), faller = object(1000, 0), pushed = object(2000, 0);
    // A 30 x 30 box is one square metre: density 2 gives 2 kg.
    auto& m = world.addBody(mover, BodyType::Dynamic, {box(15)}, {.gravityScale = 0});
    auto& f = world.addBody(faller, BodyType::Dynamic, {box(15)});
    auto& p = world.addBody(pushed, BodyType::Dynamic,
                            {FixtureDef{.shape = {-15, -15, 15, -15, 15, 15, -15, 15}, .density = 2}},
                            {.gravityScale = 0});
    EXPECT_NEAR(m.mass(), 1.0, 1e-5);
    EXPECT_NEAR(p.mass(), 2.0, 1e-5);
    // 60 units a second is 2 m/s, so after 60 steps the body has moved 60 to the right and 30 up.
    m.setLinearVelocity(60, -30);
    EXPECT_NEAR(m.linearVelocity().x, 60, 1e-4);
    for (int i = 0; i < 60; ++i) {
        // A force acts for one step and is given anew each time. If it lasted longer, the repeated
        // calls would add up and carry the body far beyond 15 units.
        p.applyForce(2.0, 0);  // 1 m/s^2 on 2 kg, every step for one second
        world.step();
    }
    EXPECT_NEAR(mover->x, 60, 0.01);
    // Half a metre is 15 units. Sixty separate steps give up to 15.25 if the speed is raised
    // before each move, which the tolerance of 0.5 allows.
    EXPECT_NEAR(pushed->x, 2000 + 15, 0.5) << "half of 1 m/s^2 times one second squared";
    EXPECT_NEAR(mover->y, -30, 0.01);
    // 9.8 m/s^2 for one second is 9.8 m/s, or 294 units a second.
    EXPECT_NEAR(f.linearVelocity().y, 9.8 * 30, 0.5) << "one second of free fall";
    EXPECT_NEAR(p.linearVelocity().x, 30, 0.1) << "one second at 1 m/s^2";
}

TEST_F(PhysicsTest, MovingTheObjectTeleportsTheBody) {
    auto o = object(10, 20);
    auto& b = world.addBody(o, BodyType::Dynamic, {box(5)}, {.gravityScale = 0});
    b.setLinearVelocity(30, 0);
    world.step();
    // 30 units a second is half a unit a step.
    EXPECT_NEAR(o->x, 10.5, 1e-3);
    // Writing to the object moves the body at the next step and keeps its velocity. It goes from
    // 200 to 200.5 there, and the written angle stays.
    o->x = 200;
    o->y = 100;
    o->rotation = 90;
    world.step();
    EXPECT_NEAR(o->x, 200.5, 1e-3) << "the body went on from where the object was put";
    EXPECT_NEAR(o->y, 100, 1e-3);
    EXPECT_NEAR(o->rotation, 90, 1e-3);
    // A paused world still takes the object's place, and moves nothing itself.
    world.pause();
    // Written while paused: the step must place the body at 0 without moving it. After the restart
    // a single step leads to 0.5, so the pause has not been made up for.
    o->x = 0;
    world.step();
    world.start();
    world.step();
    EXPECT_NEAR(o->x, 0.5, 1e-3);
}

TEST_F(PhysicsTest, ValuesThatAreNotNumbersLeaveTheWorldIntact) {
    const double nan = std::nan("");
    auto o = object(10, 20), other = object(200, 20);
    auto& b = world.addBody(o, BodyType::Dynamic, {box(5)}, {.gravityScale = 0});
    world.addBody(other, BodyType::Dynamic, {box(5)}, {.gravityScale = 0});
    // A good speed comes first. Each bad write after it must be dropped whole, including its
    // finite half, or the body would stop or turn into NaN.
    b.setLinearVelocity(30, 0);
    b.setLinearVelocity(nan, 0);
    b.applyForce(nan, 1);
    b.applyLinearImpulse(1, nan, 0, 0);
    b.setAngularVelocity(nan);
    world.setGravity(nan, 0);
    // A place that is not a number is not taken over. The body keeps its own and writes it back,
    // which makes the object's x finite again.
    o->x = nan;
    steps(2);
    EXPECT_TRUE(std::isfinite(o->x) && std::isfinite(o->y) && std::isfinite(other->x));
    EXPECT_GT(o->x, 10) << "the body kept its place and its speed";
    EXPECT_NEAR(world.gravity().y, 9.8, 1e-5);
    auto joint = world.newTouchJoint(o.get(), o->x, o->y);
    joint->setTarget(nan, nan);
    EXPECT_TRUE(std::isfinite(joint->target().x));
    auto bad = object(0, 0);
    // At creation there is no earlier value to fall back on, so infinity and NaN in a place or a
    // shape are refused with an error.
    bad->y = std::numeric_limits<double>::infinity();
    EXPECT_THROW(world.addBody(bad, BodyType::Dynamic), mv::Error);
    EXPECT_THROW(world.addBody(object(0, 0), BodyType::Dynamic, {FixtureDef{.shape = {0, 0, nan, 0, 0, 10}}}),
                 mv::Error);
}

TEST_F(PhysicsTest, SettingsThatAreNotNumbersAreIgnoredToo) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Each write runs on a body that is already moving, turning and falling, so a NaN let through
    // would show in its place or its angle within a few steps.
    const std::pair<const char*, std::function<void(platform::PhysicsBody&)>> writes[] = {
        {"torque", [&](platform::PhysicsBody& b) { b.applyTorque(nan); }},
        {"infinite torque", [&](platform::PhysicsBody& b) { b.applyTorque(inf); }},
        {"gravity scale", [&](platform::PhysicsBody& b) { b.setGravityScale(nan); }},
        {"linear damping", [&](platform::PhysicsBody& b) { b.setLinearDamping(nan); }},
        {"angular damping", [&](platform::PhysicsBody& b) { b.setAngularDamping(nan); }},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        auto o = object(10, 20);
        auto& b = world.addBody(o, BodyType::Dynamic, {box(5)});
        b.setLinearVelocity(30, 0);
        b.setAngularVelocity(90);
        write(b);
        steps(3);
        EXPECT_TRUE(std::isfinite(o->x) && std::isfinite(o->y) && std::isfinite(o->rotation));
        // Three steps at 30 units a second should bring it to about 11.5.
        EXPECT_GT(o->x, 10) << "the body kept moving";
        EXPECT_GT(o->y, 20) << "the body kept falling";
        // Leaves the world empty again, which the final count of 0 relies on.
        world.removeBody(o.get());
    }
    // The same values given when the body is made are refused, and no body is left behind.
    EXPECT_THROW(world.addBody(object(0, 0), BodyType::Dynamic, {box(5)}, {.gravityScale = nan}), mv::Error);
    EXPECT_THROW(world.addBody(object(0, 0), BodyType::Dynamic, {box(5)}, {.linearDamping = inf}), mv::Error);
    EXPECT_THROW(world.addBody(object(0, 0), BodyType::Dynamic, {FixtureDef{.radius = 5, .friction = nan}}),
                 mv::Error);
    EXPECT_THROW(world.addBody(object(0, 0), BodyType::Dynamic, {FixtureDef{.radius = 5, .bounce = inf}}),
                 mv::Error);
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST_F(PhysicsTest, BodyPropertiesWrittenAtRunTime) {
    // Two units apart, so that a's larger and smaller box both overlap b.
    auto a = object(0, 0), b = object(2, 0);
    auto& ba = world.addBody(a, BodyType::Dynamic, {box(5), box(3)}, {.gravityScale = 0});
    world.addBody(b, BodyType::Dynamic, {box(5, {}, true)}, {.gravityScale = 0});
    Recorder r;
    a->addEventListener("collision", r.listener());
    EXPECT_FALSE(ba.isSensor());
    // Applies to the whole body, both fixtures together.
    ba.setSensor(true);
    EXPECT_TRUE(ba.isSensor());
    EXPECT_EQ(ba.fixtureCount(), 2u);
    // Switched off before the first step, so no contact exists yet. Switching it on again later
    // must find both overlaps as new ones.
    ba.setActive(false);
    steps(3);
    EXPECT_TRUE(r.events.empty()) << "an inactive body meets nothing";
    ba.setActive(true);
    steps(1);
    EXPECT_EQ(r.events.size(), 2u) << "both fixtures of a meet b";

    ba.setGravityScale(2);
    EXPECT_EQ(ba.gravityScale(), 2);
    ba.setLinearDamping(3);
    EXPECT_EQ(ba.linearDamping(), 3);
    ba.setFixedRotation(true);
    // The turning speed is given after the rotation was fixed, and still must not move the angle
    // at all.
    ba.setAngularVelocity(90);
    steps(10);
    EXPECT_EQ(a->rotation, 0) << "a body of fixed rotation does not turn";
    ba.setAwake(false);
    EXPECT_FALSE(ba.isAwake());
}

TEST_F(PhysicsTest, ShapesFromVerticesCirclesAndBounds) {
    auto wide = object(0, 0, 60, 30);
    // Without fixtures the body takes the object's bounds, here 60 x 2 = 120 by 30: 3600 square
    // units, and at 900 to the square metre 4 kg.
    wide->xScale = 2;
    auto& fromBounds = world.addBody(wide, BodyType::Dynamic);
    EXPECT_NEAR(fromBounds.mass(), 120.0 * 30 / 900, 1e-4) << "the bounds at the drawn scale";
    auto round = object(0, 0);
    // A radius of 30 units is one metre, so the area, and at density 1 the mass, is pi.
    EXPECT_NEAR(world.addBody(round, BodyType::Dynamic, {FixtureDef{.radius = 30}}).mass(), M_PI, 1e-4);

    // Shapes that enclose no usable area or cannot be read as corners. Each has to throw and leave
    // its object without a body.
    const std::vector<std::vector<double>> bad = {
        {0, 0, 10, 0},                                           // two points
        {0, 0, 10, 0, 20, 0},                                    // on one line
        {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 8},  // nine points
        {0, 0, 10},                                              // an odd count
        {0, 0, 0.01, 0, 0, 0.01},                                // closer than the world can tell apart
    };
    for (const auto& shape : bad) {
        auto o = object(0, 0);
        EXPECT_THROW(world.addBody(o, BodyType::Dynamic, {FixtureDef{.shape = shape}}), mv::Error)
            << shape.size();
        EXPECT_EQ(world.body(o.get()), nullptr);
    }
    // `round` got its body above and may not have another.
    EXPECT_THROW(world.addBody(round, BodyType::Static), mv::Error) << "a second body";
}

TEST_F(PhysicsTest, TouchJointPullsToItsTargetAndTweensCanMoveTheTarget) {
    world.setGravity(0, 0);
    auto o = object(100, 100);
    world.addBody(o, BodyType::Dynamic, {box(15)}, {.isFixedRotation = true});
    // Grabbed at its centre. The target starts at the same point, so nothing pulls until it is
    // moved.
    auto joint = world.newTouchJoint(o.get(), 100, 100, {.maxForce = 100, .frequency = 5, .dampingRatio = 3});
    joint->setTarget(160, 100);
    EXPECT_NEAR(joint->target().x, 160, 1e-4);
    // Three seconds, enough for this strongly damped spring to settle within a unit.
    steps(180);
    EXPECT_NEAR(o->x, 160, 1.0);
    EXPECT_NEAR(o->y, 100, 1.0);

    // The interface by which values are read and written by name. A tween can move the target
    // through it without knowing about joints.
    platform::PropertyTarget& target = *joint;
    EXPECT_TRUE(target.setProperty("targetY", 40));
    double ty = 0;
    EXPECT_TRUE(target.getProperty("targetY", ty));
    EXPECT_NEAR(ty, 40, 1e-4);
    steps(180);
    EXPECT_NEAR(o->y, 40, 1.0);

    // The handle outlives the joint. From here on it answers that it is gone, and writes are
    // refused without an error.
    joint->remove();
    EXPECT_FALSE(joint->exists());
    EXPECT_FALSE(target.alive());
    joint->remove();  // twice is harmless
    EXPECT_FALSE(target.setProperty("targetX", 1));
}

// The spring follows the frequency given later, for the body's own mass: a stiff, critically
// damped pull reaches its target within a few steps and does not overshoot; a soft one lags behind.
TEST_F(PhysicsTest, ATouchJointsFrequencyDecidesHowStiffItPulls) {
    world.setGravity(0, 0);
    struct Case {
        double hertz;
        bool arrives;
    };
    for (const Case c : {Case{10000, true}, Case{1, false}}) {
        auto o = object(100, 100, 40, 40);
        // A box of 40 x 40 units weighs 1600 / 900 = 1.78 kg, so a spring tuned for 1 kg would not
        // be critically damped here.
        world.addBody(o, BodyType::Dynamic, {box(20, {}, true)},
                      {.linearDamping = 22, .isFixedRotation = true});
        auto joint = world.newTouchJoint(o.get(), 100, 100);
        // A large limit leaves the frequency, not the greatest force, to decide how fast the body
        // comes.
        joint->setMaxForce(1000000);
        joint->setFrequency(c.hertz, 1);
        EXPECT_DOUBLE_EQ(joint->frequency(), c.hertz);
        EXPECT_DOUBLE_EQ(joint->dampingRatio(), 1);
        joint->setTarget(250, 100);
        double furthest = 0;
        // Ten steps are a sixth of a second. At 1 Hz that is a sixth of a cycle, too short to
        // cover 150 units.
        for (int i = 0; i < 10; ++i) {
            steps(1);
            // The greatest x on the way is kept, because an overshoot that has swung back would
            // not show in the final place.
            furthest = std::max(furthest, o->x);
        }
        EXPECT_EQ(std::abs(o->x - 250) < 0.5, c.arrives) << c.hertz << " Hz: at " << o->x;
        EXPECT_LE(furthest, 250.5) << c.hertz << " Hz";
        // The body goes at the step after the removal, so the next case starts in an empty world.
        o->removeSelf();
        steps(1);
    }
}

TEST_F(PhysicsTest, JointsAnchorWhereTheObjectsAreNowNotAtTheLastStep) {
    world.setGravity(0, 0);
    auto vehicle = object(100, 100), halo = object(0, 0);
    auto& v = world.addBody(vehicle, BodyType::Dynamic, {box(15)}, {.isFixedRotation = true});
    world.addBody(halo, BodyType::Dynamic, {FixtureDef{.radius = 30, .density = 1e-9, .isSensor = true}},
                  {.gravityScale = 0, .isFixedRotation = true});
    // Puts the bodies where the objects are now, so the move below sets object and body apart
    // until something brings them together.
    steps(1);
    // Move the halo onto the vehicle and pin it there in the same breath, as the magnet does.
    halo->x = vehicle->x;
    halo->y = vehicle->y;
    // The joint must first take over the halo's new place. Anchored at the body's old place, (0,
    // 0), it would hold the two about 141 units apart instead of one on the other.
    world.newPivotJoint(halo.get(), vehicle.get(), vehicle->x, vehicle->y);
    v.setLinearVelocity(60, 30);
    steps(30);
    EXPECT_NEAR(halo->x, vehicle->x, 0.5);
    EXPECT_NEAR(halo->y, vehicle->y, 0.5);

    auto puck = object(0, 0);
    world.addBody(puck, BodyType::Dynamic, {box(5)}, {.isFixedRotation = true});
    steps(1);
    puck->x = 300;
    // The same for a touch joint: the grabbed point has to be measured from the puck at 300, or it
    // would be off by 300 units.
    auto pull = world.newTouchJoint(puck.get(), 300, 0);
    steps(30);
    EXPECT_NEAR(puck->x, 300, 0.5) << "held where it was put, not pulled back towards 0";
}

TEST_F(PhysicsTest, RemovingABodyTakesItsJointsAlong) {
    auto a = object(0, 0), b = object(50, 0);
    world.addBody(a, BodyType::Dynamic, {box(5)});
    world.addBody(b, BodyType::Dynamic, {box(5)});
    auto pivot = world.newPivotJoint(a.get(), b.get(), 0, 0);
    auto touch = world.newTouchJoint(b.get(), 50, 0);
    EXPECT_TRUE(pivot->exists());
    // Only b goes. Its pivot must go too although a lives on, since a joint cannot hold a body
    // that is gone.
    b->removeSelf();
    steps(1);
    EXPECT_FALSE(pivot->exists());
    EXPECT_FALSE(touch->exists());
    // Calls on joints that died with their body do nothing.
    pivot->remove();
    touch->setTarget(1, 1);
    // A pivot needs two different bodies, and a touch joint needs an object that still has one.
    EXPECT_THROW(world.newPivotJoint(a.get(), a.get(), 0, 0), mv::Error);
    EXPECT_THROW(world.newTouchJoint(b.get(), 0, 0), mv::Error);
}

TEST_F(PhysicsTest, StopRemovesEverything) {
    auto a = object(0, 0);
    world.addBody(a, BodyType::Dynamic, {box(5)});
    auto joint = world.newTouchJoint(a.get(), 0, 0);
    // Bodies and joints go at once, without a further step. Handles kept by the caller stay usable
    // and report that their joint is gone.
    world.stop();
    EXPECT_FALSE(world.isRunning());
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_FALSE(joint->exists());
    EXPECT_EQ(world.body(a.get()), nullptr);
}

// The magnet halo and the score banner: bodies of density 1e-9 pinned to the 1 kg chopper must
// follow it without drifting or blowing up, for ten minutes of climbing, falling and hitting walls.
TEST_F(PhysicsTest, TinyDensityFollowersStayPinnedForTenMinutes) {
    const double scale = 1.25;
    const std::vector<std::vector<double>> parts = {{-6, 1.5, 8, -9.5, 21, 8.5, 13, 14.5, -4, 14.5},
                                                    {-21, -13.5, 8, -9.5, -6, 1.5, -17, -0.5},
                                                    {13, 14.5, 21, 8.5, 21, 11.5},
                                                    {8, -9.5, -21, -13.5, 17, -12.5}};
    // Densities scaled so that the sum of area times density is 900: a mass of one kilogram.
    double area = 0;
    std::vector<FixtureDef> fixtures;
    for (const auto& p : parts) {
        // Category 8 and mask 214 touch the walls (2 and 136) but neither the halo (256) nor the
        // banner (32768), so the joints alone tie the followers to the body.
        FixtureDef f{.friction = 0, .filter = {8, 214, 0}};
        for (double v : p)
            f.shape.push_back(v * scale);
        // Twice the signed area, summed from the cross products of neighbouring corners. For the
        // third part, scaled by 1.25, it comes to 37.5 in size, an area of 18.75. The sign depends
        // on the direction of the corners, so the absolute value is taken.
        double a2 = 0;
        for (std::size_t i = 0; i < f.shape.size(); i += 2) {
            // The last corner pairs with the first, which closes the outline.
            const std::size_t j = (i + 2) % f.shape.size();
            a2 += f.shape[i] * f.shape[j + 1] - f.shape[j] * f.shape[i + 1];
        }
        area += std::abs(a2) / 2;
        fixtures.push_back(f);
    }
    for (auto& f : fixtures)
        f.density = 900 / area;

    auto chopper = object(100, 160);
    auto& body = world.addBody(chopper, BodyType::Dynamic, fixtures, {.isFixedRotation = true});
    EXPECT_NEAR(body.mass(), 1.0, 1e-3);
    auto walls = object(0, 0);
    // The ceiling's lower edge is at y 0 and the floor's upper edge at y 320.
    world.addBody(walls, BodyType::Static,
                  {FixtureDef{.shape = {-100, -100, 600, -100, 600, 0, -100, 0}, .filter = {2, 136, 0}},
                   FixtureDef{.shape = {-100, 320, 600, 320, 600, 420, -100, 420}, .filter = {2, 136, 0}}});

    auto halo = object(100, 160), banner = object(40, 160);
    world.addBody(halo, BodyType::Dynamic,
                  {FixtureDef{.radius = 37.5, .density = 1e-9, .filter = {256, 128, 0}, .isSensor = true}},
                  {.gravityScale = 0, .isFixedRotation = true});
    world.addBody(banner, BodyType::Dynamic,
                  {FixtureDef{.radius = 1, .density = 1e-9, .filter = {32768, 0, 0}, .isSensor = true}},
                  {.gravityScale = 0, .isFixedRotation = true});
    // Each follower is pinned at its own centre: the halo right on the body, the banner 60 units
    // to its left. A pin that holds keeps those distances, since the body does not turn.
    world.newPivotJoint(halo.get(), chopper.get(), 100, 160);
    world.newPivotJoint(banner.get(), chopper.get(), 40, 160);

    // y grows downwards, so `lowest` seeks the greatest y and `highest` the smallest, each
    // starting from the far side.
    double worstHalo = 0, worstBanner = 0, lowest = 0, highest = 1e9;
    // 60 steps a second for 600 seconds: 36000 steps.
    for (int frame = 0; frame < 60 * 600; ++frame) {
        // Hold for a while, let go for a while: climbing against the ceiling, falling on the floor.
        const bool held = (frame / 90) % 2 == 0;
        // Each phase lasts 90 steps, a second and a half. A negative scale turns gravity round and
        // makes the body climb.
        body.setGravityScale(held ? -1.5 : 1.2);
        body.setLinearDamping(held ? 0.5 : 0.2);
        world.step();
        world.dispatchCollisions();
        worstHalo = std::max(worstHalo, std::hypot(halo->x - chopper->x, halo->y - chopper->y));
        // How far the banner's distance has strayed from its 60 units, whether too near or too
        // far.
        worstBanner =
            std::max(worstBanner, std::abs(std::hypot(banner->x - chopper->x, banner->y - chopper->y) - 60));
        lowest = std::max(lowest, chopper->y);
        highest = std::min(highest, chopper->y);
    }
    EXPECT_LT(worstHalo, 1.0);
    EXPECT_LT(worstBanner, 1.0);
    EXPECT_TRUE(std::isfinite(halo->x) && std::isfinite(banner->y));
    EXPECT_NEAR(chopper->x, 100, 1.0) << "nothing pushes the chopper sideways";
    // The outline reaches 14.5 x 1.25 = 18.1 below the centre and 16.9 above it, so it rests at
    // about y 302 on the floor and y 17 at the ceiling. The limits of 300 and 20 lie just short of
    // both.
    EXPECT_GT(lowest, 300) << "it reached the floor";
    EXPECT_LT(highest, 20) << "and the ceiling";
}

// A seeded run repeats only if a frame's collisions come in the same order in every process, where
// the objects lie elsewhere in memory. Pairs of bodies that the program moves together and apart each
// frame, twice in one process with the objects' addresses dealt out differently: the same events in
// the same order, frame by frame.
TEST_F(PhysicsTest, CollisionOrderDoesNotDependOnWhereTheObjectsLieInMemory) {
    constexpr int kPairs = 12, kFrames = 8, kBodies = 2 * kPairs;
    // One pool serves both runs, so the addresses stay the same and only the roles change places
    // among them.
    std::vector<std::shared_ptr<platform::Rect>> pool;
    // Maps a pooled object to the role it plays in the current run. The trace names roles, since
    // pool numbers would differ between the runs even when the order is the same.
    std::vector<int> roleOf(kBodies);
    std::vector<std::string> trace;
    for (int i = 0; i < kBodies; ++i) {
        pool.push_back(object(0, 0));
        pool.back()->addEventListener("collision", mv::Value([&, i](mv::Args a) {
                                          trace.push_back(
                                              std::to_string(roleOf[static_cast<std::size_t>(i)]) + " " +
                                              mv::arg(a, 0).table()->string("phase"));
                                      }));
    }
    // slot[r]: the pooled object that plays role r (body r made r-th; pairs are roles 2p and 2p + 1).
    const auto run = [&](const std::vector<int>& slot) {
        PhysicsWorld w;
        w.start();
        w.setGravity(0, 0);
        trace.clear();
        const auto role = [&](int r) {
            return pool[static_cast<std::size_t>(slot[static_cast<std::size_t>(r)])];
        };
        for (int r = 0; r < kBodies; ++r) {
            roleOf[static_cast<std::size_t>(slot[static_cast<std::size_t>(r)])] = r;
            auto o = role(r);
            // Pairs stand 40 units apart and boxes are 10 wide, so bodies of different pairs do
            // not touch. Partners share an x and begin 400 apart in y.
            o->x = 40.0 * (r / 2);
            o->y = r % 2 ? 500 : 100;
            w.addBody(o, BodyType::Dynamic, {box(5, {}, true)}, {.gravityScale = 0});
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            // In even frames the second of each pair moves to within 3 units of the first, in odd
            // frames away again. So all twelve contacts begin in one frame and end in the next,
            // and their order is put to the test both times.
            for (int p = 0; p < kPairs; ++p)
                role(2 * p + 1)->y = frame % 2 == 0 ? 103 : 500;
            w.step();
            w.dispatchCollisions();
            // Marks the end of a frame, so an event that slips into another frame makes the traces
            // differ.
            trace.push_back("frame");
        }
        // Returned as a copy, because the next run clears the shared trace.
        return trace;
    };
    std::vector<int> inOrder(kBodies), dealt(kBodies);
    for (int i = 0; i < kBodies; ++i) {
        inOrder[static_cast<std::size_t>(i)] = i;
        // Gives 0, 7, 14, 21, 4 and so on. With no common factor each object is used exactly once,
        // and partners that lay side by side in the pool now lie apart.
        dealt[static_cast<std::size_t>(i)] = (i * 7) % kBodies;  // 7 and 24 share no factor
    }
    const auto first = run(inOrder), second = run(dealt);
    // A frame gives 12 pairs x 2 sides + 1 mark = 25 entries, and 8 frames give 200.
    EXPECT_EQ(first.size(), kFrames + kFrames * kPairs * 2u) << "every pair met and parted each time";
    EXPECT_EQ(first, second);
}

}  // namespace

namespace {

// The frame loop's wiring: the step in the Physics phase, the delivery in the Deferred phase, so a
// listener sees the positions of this frame and its changes count from the next.
TEST(PhysicsInTheFrameLoop, StepsOncePerFrameAndDeliversInTheDeferredPhase) {
    platform::Engine engine;
    PhysicsWorld world;
    world.start();
    engine.addFrameStep(platform::FramePhase::Physics, [&](double) { world.step(); });
    engine.addFrameStep(platform::FramePhase::Deferred, [&](double) { world.dispatchCollisions(); });
    auto falling = engine.display().newRect(100, 0, 10, 10);
    auto floor = engine.display().newRect(100, 100, 200, 10);
    // No shape is given, so the fixture takes the object's bounds.
    world.addBody(falling, BodyType::Dynamic, {FixtureDef{.isSensor = true}});
    world.addBody(floor, BodyType::Static);
    std::vector<double> seenAt;
    falling->addEventListener("collision", mv::Value([&](mv::Args a) {
                                  // Only the beginning is noted. Removing the object in here may
                                  // still end the contact.
                                  if (mv::arg(a, 0).table()->string("phase") == "began")
                                      seenAt.push_back(falling->y);
                                  falling->removeSelf();
                              }));
    // The edges meet after a fall of 90 units, or 3 m, which takes about 0.78 s or 47 frames, so
    // 60 are enough.
    engine.runFrames(60);
    ASSERT_EQ(seenAt.size(), 1u);
    // Contact begins at y 90 and the object falls about 4 units a frame by then. A place within
    // this range shows that the listener saw the frame in which they met.
    EXPECT_GT(seenAt[0], 85) << "it met the floor's top edge (y 95) with its own lower edge";
    EXPECT_LT(seenAt[0], 100);
    // The floor's body is left. The fallen object's went at the step after its removal.
    EXPECT_EQ(world.bodyCount(), 1u);
}

}  // namespace

namespace {

TEST(PhysicsBodyProperties, VelocityIsANamedPropertyOfTheObjectWhileItHasABody) {
    platform::Engine engine;
    auto rect = engine.display().newRect(100, 100, 10, 10);
    double v = 0;
    EXPECT_FALSE(rect->getProperty("vx", v)) << "no body, no velocity";
    {
        PhysicsWorld world;
        // The world has not been started: velocities can be written and read without a step.
        world.addBody(rect, BodyType::Dynamic);
        EXPECT_TRUE(rect->setProperty("vx", 60));
        EXPECT_TRUE(rect->setProperty("vy", -30));
        const auto velocity = world.body(rect.get())->linearVelocity();
        EXPECT_NEAR(velocity.x, 60, 1e-3);
        EXPECT_NEAR(velocity.y, -30, 1e-3);
        ASSERT_TRUE(rect->getProperty("vy", v));
        EXPECT_NEAR(v, -30, 1e-3);
        world.removeBody(rect.get());
        // Removing the body takes the named property away again, though the object and the world
        // both live on.
        EXPECT_FALSE(rect->getProperty("vx", v));
        // Added once more so that the world is destroyed while the object still has a body. The
        // object must be released then, or the write below would reach into freed memory.
        world.addBody(rect, BodyType::Dynamic);
    }
    // The world is gone: the object no longer reaches into it.
    EXPECT_FALSE(rect->setProperty("vx", 1));
}

}  // namespace
