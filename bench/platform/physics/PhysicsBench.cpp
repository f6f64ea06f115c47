// One physics frame of a busy run, headless: 60 choppers of 4 polygon fixtures held in place by
// touch joints, 200 bullets (small circle sensors) flying through them and wrapping around the
// screen by a move of their display object, and the delivery of every collision to a listener.
// Goal: under 0.5 ms per frame.

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/physics/Physics.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace platform;

// The engine serves here just for its display objects; frame() drives the physics world directly
// and neither updates nor renders the engine. It is declared before the world, so it is destroyed
// after it.
struct RunScene {
    Engine engine;
    PhysicsWorld world;
    std::vector<std::shared_ptr<Rect>> bullets;
    std::vector<std::shared_ptr<TouchJoint>> joints;
    long collisions = 0;

    RunScene() {
        world.start();
        // One callback is shared by choppers and bullets, so the total counts listener calls
        // rather than distinct contacts.
        const mv::Value count([this](mv::Args) { ++collisions; });
        // Each list holds x, y pairs around the chopper's own origin: one polygon of five corners,
        // one of four and two triangles. They share corners such as (10, -11.9), which joins them
        // into one outline.
        const std::vector<std::vector<double>> parts = {{-7.5, 1.9, 10, -11.9, 26, 10.6, 16, 18, -5, 18},
                                                        {-26, -17, 10, -11.9, -7.5, 1.9, -21, -0.6},
                                                        {16, 18, 26, 10.6, 26, 14.4},
                                                        {10, -11.9, -26, -17, 21, -15.6}};
        for (int i = 0; i < 60; ++i) {
            // Ten columns by six rows: i = 23 is column 3, row 2, at (284, 120).
            auto enemy = engine.display().newRect(200 + (i % 10) * 28, 20 + (i / 10) * 50, 50, 34);
            std::vector<FixtureDef> fixtures;
            for (const auto& p : parts)
                fixtures.push_back({.shape = p, .density = 0.6, .filter = {16, 41, 0}, .isSensor = true});
            world.addBody(enemy, BodyType::Dynamic, fixtures,
                          {.gravityScale = 0, .linearDamping = 2, .isFixedRotation = true});
            enemy->addEventListener("collision", count);
            auto joint = world.newTouchJoint(enemy.get(), enemy->x, enemy->y,
                                             {.maxForce = 100, .frequency = 5, .dampingRatio = 3});
            // The joint starts at the chopper's position, and a target 20 to the left gives it
            // something to pull towards.
            joint->setTarget(enemy->x - 20, enemy->y);
            joints.push_back(joint);
        }
        for (int i = 0; i < 200; ++i) {
            // 37 and 480 share no factor, so the 200 x values are all different. Bullet 30 starts
            // at (150, 100).
            auto bullet = engine.display().newRect((i * 37) % 480, 10 + (i * 13) % 300, 4, 4);
            auto& body =
                world.addBody(bullet, BodyType::Dynamic,
                              {{.radius = 2, .density = 1e-6, .filter = {32, 21, 0}, .isSensor = true}},
                              {.gravityScale = 0});
            body.setLinearVelocity(400, 0);
            bullet->addEventListener("collision", count);
            bullets.push_back(bullet);
        }
    }

    void frame() {
        // Subtracting the width keeps the overshoot, so x = 486 becomes 6 and the bullets keep
        // their spacing.
        for (auto& b : bullets)
            if (b->x > 480) b->x -= 480;
        // Step first, then deliver, so that a frame's collisions reach the listeners within the
        // same frame.
        world.step();
        world.dispatchCollisions();
    }
};

void BM_PhysicsFrame(benchmark::State& state) {
    RunScene scene;
    // Sixty untimed frames let the joints pull and the bullets spread; the count is then zeroed
    // because the reported rate divides by timed iterations alone.
    for (int i = 0; i < 60; ++i)
        scene.frame();
    scene.collisions = 0;
    for (auto _ : state)
        scene.frame();
    state.counters["collisions/frame"] =
        benchmark::Counter(static_cast<double>(scene.collisions) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
