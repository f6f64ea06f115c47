/*
 * Runs particle emitters frame by frame inside a real engine and checks how many particles live,
 * where they are and what colour they draw. Each test gets an engine from the fixture, builds an
 * emitter from a shared definition with a few keys overridden, starts it, runs frames, then reads
 * the particles or a rendered pixel. The fixture's temporary folder is the engine's resource
 * folder and holds the one texture the definition names.
 */
#include "platform/display/ParticleEmitter.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>

using platform::ParticleEmitter;

namespace {

namespace fs = std::filesystem;

class Emitter : public ::testing::Test {
protected:
    Emitter() {
        fixtures::writePng(fs::path(temp.path()) / "p.png", 4, 4, [](int, int) { return fixtures::kWhite; });
    }
    static mv::TablePtr definition(std::initializer_list<std::pair<mv::Value, mv::Value>> extra = {}) {
        // Ten particles living one second each come to about ten new ones a second. They stand
        // still unless a test overrides the speed, and the last key is one the emitter has to put
        // up with.
        auto d = mv::record({{"textureFileName", "p.png"},
                             {"maxParticles", 10},
                             {"lifespan", 1},
                             {"speed", 0},
                             {"startSize", 8},
                             {"finishSize", 8},
                             {"finishColor", mv::record({{"a", 1}})},
                             {"someOtherEditorsKey", "ignored"}});
        // Set after the base values, so an override such as a speed of 60 takes the place of the 0
        // above.
        for (const auto& [k, v] : extra)
            d->set(k, v);
        return d;
    }
    std::unique_ptr<platform::Engine> make(std::uint64_t seed = 1) {
        return std::make_unique<platform::Engine>(
            platform::EngineOptions{.seed = seed, .seedChosen = true, .resourceDir = temp.path()});
    }
    testing_support::TempDir temp;
};

TEST_F(Emitter, EmitsUpToItsCountWhilePlaying) {
    auto owned = make();
    platform::Engine& engine = *owned;
    auto e = platform::newEmitter(engine, *definition({{"angle", 0}, {"speed", 60}}));
    ASSERT_TRUE(e);
    engine.runFrames(10);
    EXPECT_EQ(e->liveCount(), 0u) << "nothing before start";
    e->start();
    // The first frame after a start counts no time, so 31 frames make 30 steps of 1/60 s.
    engine.runFrames(31);  // half a second: half the count
    EXPECT_NEAR(static_cast<double>(e->liveCount()), 5, 1);
    // Two more seconds outlast the one-second life, so particles die and are replaced while the
    // limit is checked after each frame.
    for (int i = 0; i < 120; ++i) {
        engine.runFrames(1);
        ASSERT_LE(e->liveCount(), 10u) << "never more than maxParticles";
    }
    EXPECT_GE(e->liveCount(), 9u) << "the rate keeps the count alive";
    e->stop();
    EXPECT_EQ(e->liveCount(), 0u);
}

TEST_F(Emitter, APausedEmitterFreezesItsParticlesAndGoesOnWhenStartedAgain) {
    auto owned = make();
    platform::Engine& engine = *owned;
    auto e = platform::newEmitter(engine, *definition({{"angle", 0}, {"speed", 60}, {"duration", 0.2}}));
    e->start();
    // Past the 0.2 s of emission but well within the particles' one-second life, so front() is the
    // same particle in all the readings below.
    engine.runFrames(15);
    e->pause();
    ASSERT_FALSE(e->particles().empty());
    const double x = e->particles().front().x;
    engine.runFrames(30);
    EXPECT_DOUBLE_EQ(e->particles().front().x, x);
    e->start();
    engine.runFrames(2);
    EXPECT_NEAR(e->particles().front().x, x + 1, 1e-6)
        << "60 units per second, one frame counted after the pause";
    e->stop();
    EXPECT_EQ(e->liveCount(), 0u);
}

TEST_F(Emitter, AFiniteDurationEndsTheEmissionAndTheParticlesDie) {
    auto owned = make();
    platform::Engine& engine = *owned;
    auto e = platform::newEmitter(engine, *definition({{"duration", 0.25}}));
    e->start();
    engine.runFrames(20);
    EXPECT_GT(e->liveCount(), 0u);
    // By now about 1.8 s have passed, more than the 0.25 s of emission plus the last particle's
    // one second.
    engine.runFrames(90);
    EXPECT_EQ(e->liveCount(), 0u);
}

TEST_F(Emitter, VariancesComeFromTheSeededGenerator) {
    // A new engine for each call starts the generator from its seed again; only the x values
    // outlive it.
    auto positions = [&](std::uint64_t seed) {
        auto owned = make(seed);
        platform::Engine& engine = *owned;
        auto e = platform::newEmitter(
            engine, *definition({{"spreadX", mv::record({{"value", 0}, {"variance", 50}})}}));
        e->start();
        engine.runFrames(40);
        std::vector<double> xs;
        for (const auto& p : e->particles())
            xs.push_back(p.x);
        return xs;
    };
    const auto a = positions(7), b = positions(7), c = positions(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // With a speed of 0 a particle stays where it appeared, within 50 either side of 0.
    for (double x : a)
        EXPECT_LE(std::abs(x), 50);
}

TEST_F(Emitter, ParticlesAreDrawnWithTheirColourAndAnUnreadableTextureGivesNone) {
    auto owned = make();
    platform::Engine& engine = *owned;
    auto e = platform::newEmitter(
        engine, *definition({{"startColor", mv::record({{"r", 1}, {"g", 0}, {"b", 0}})},
                             {"finishColor", mv::record({{"r", 1}, {"g", 0}, {"b", 0}, {"a", 1}})},
                             {"blend", "additive"}}));
    e->x = 100;
    e->y = 100;
    e->start();
    engine.runFrames(30);
    engine.render();
    // The window's top edge shows content y = originY, so that is taken off: at scale 2 and
    // originY -40, y = 100 would be pixel row 200 + 80 = 280.
    const auto px = engine.renderer().pixel(
        static_cast<int>(100 * engine.screen().scale),
        static_cast<int>(100 * engine.screen().scale - engine.screen().originY * engine.screen().scale));
    // Particles overlap here and add up, but red cannot pass 255 and neither colour has any green
    // to add.
    EXPECT_EQ(fixtures::red(px), 255);
    EXPECT_EQ(fixtures::green(px), 0);
    EXPECT_EQ(platform::newEmitter(engine, *mv::record({{"textureFileName", "missing.png"}})), nullptr);
}

}  // namespace
