/*
 * Checks fill colour transitions by moving time forward and comparing the object's colour at
 * chosen moments. The module under test runs no clock of its own: it hands a proxy target to a
 * function that starts a tween, and the colour is computed from the proxy's step. The fixture
 * supplies that function with a separate tween service on a manual clock, so exact times can be
 * set. The last test uses the module as the engine provides it, on real frames.
 */
#include "mvlibrary/objects/MVColorTransition.h"

#include "mvlibrary/objects/MVTransition.h"
#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

using mvlibrary::ColorTransitionOptions;
using mvlibrary::ColorTransitions;

namespace {

using Rgba = std::array<double, 4>;

Rgba fill(const platform::DisplayObject& o) {
    return {o.fillColor.r, o.fillColor.g, o.fillColor.b, o.fillColor.a};
}

void expectFill(const platform::DisplayObject& o, Rgba expected) {
    const Rgba f = fill(o);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(f[i], expected[i], 1e-6) << "component " << i;
}

// The engine's tweens over a clock moved by hand; the module starts its tweens on them.
class ColorTransitionTest : public ::testing::Test {
protected:
    platform::Engine engine;  // for its display factory
    platform::ManualClock clock;
    // Keeps using the clock above, so it has to be declared after it.
    platform::TweenService engineTweens{clock};
    ColorTransitions colors{
        [this](std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params) {
            return engineTweens.to(std::move(target), std::move(params));
        }};
    std::shared_ptr<platform::Rect> rect = engine.display().newRect(0, 0, 10, 10);
    int completed = 0;
    mv::Value onComplete = mv::Value([this](mv::Args) { ++completed; });

    // Takes an absolute time in milliseconds. The clock is set first so that it agrees with the
    // time given to the update.
    void runTo(double t) {
        clock.set(t);
        engineTweens.update(t);
    }
    // Cancels what is still running while the members that the callbacks capture through this
    // still exist.
    ~ColorTransitionTest() override { engineTweens.cancelAll(); }
};

TEST_F(ColorTransitionTest, WithoutColoursTheFillGoesFromWhiteToBlackInASecond) {
    // Red shows that the default start is white and not the object's current colour.
    rect->setFillColor(1, 0, 0, 1);
    auto handle = colors.colorTransition(rect, {.onComplete = onComplete});
    runTo(0);
    runTo(0.0001);  // the engine's first write: a ten-millionth of the way
    expectFill(*rect, {1, 1, 1, 1});
    runTo(500);
    expectFill(*rect, {0.5, 0.5, 0.5, 1});
    runTo(999);
    EXPECT_EQ(completed, 0);
    runTo(1000);
    expectFill(*rect, {0, 0, 0, 1});
    EXPECT_EQ(completed, 1);
    // The proxy reads every property as its step, which the engine left at 1.
    double scale = -1, other = -1;
    EXPECT_TRUE(handle->target()->getProperty("colorScale", scale));
    EXPECT_TRUE(handle->target()->getProperty("anything", other));
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(other, 1);
}

// With only the start's alpha, that value holds throughout, here 0.6. If the start has none, the
// object's own 0.3 stays and the end's alpha is ignored.
TEST_F(ColorTransitionTest, AlphaIsEasedOnlyWhenBothColoursHaveOne) {
    const struct {
        const char* name;
        std::vector<double> from, to;
        Rgba atHalf, atEnd;
    } cases[] = {
        {"both with alpha", {1, 0, 0, 1}, {0, 1, 0, 0}, {0.5, 0.5, 0, 0.5}, {0, 1, 0, 0}},
        {"only the start with alpha", {1, 0, 0, 0.6}, {0, 0, 1}, {0.5, 0, 0.5, 0.6}, {0, 0, 1, 0.6}},
        {"the start without alpha", {0, 0, 0}, {1, 1, 1, 0}, {0.5, 0.5, 0.5, 0.3}, {1, 1, 1, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rect->setFillColor(0.2, 0.2, 0.2, 0.3);
        colors.colorTransition(rect, {.colorFrom = c.from, .colorTo = c.to, .time = 200});
        // The clock runs on from case to case, so times are relative to its reading: the second
        // case lasts from 200 to 400.
        runTo(clock.nowMs());
        runTo(clock.nowMs() + 100);
        expectFill(*rect, c.atHalf);
        runTo(clock.nowMs() + 100);
        expectFill(*rect, c.atEnd);
    }
}

TEST_F(ColorTransitionTest, EasingAndDelayAreTheEngineTweens) {
    colors.colorTransition(rect, {.time = 100, .delay = 200, .ease = platform::easing::inQuad});
    runTo(0);
    runTo(150);
    expectFill(*rect, {1, 1, 1, 1});  // waiting: nothing written (the rect's own white)
    rect->setFillColor(0.7, 0.7, 0.7, 1);
    runTo(199);
    expectFill(*rect, {0.7, 0.7, 0.7, 1});
    // Halfway through the 100 ms after the delay, inQuad gives 0.5 * 0.5 = 0.25, so white has
    // dropped to 0.75. Starting from the 0.7 set during the delay would give 0.525.
    runTo(250);
    expectFill(*rect, {0.75, 0.75, 0.75, 1});
}

TEST_F(ColorTransitionTest, AnObjectWithoutAFillColourIsLeftAloneAndTheTweenCompletes) {
    auto group = engine.display().newGroup();
    group->setFillColor(0.1, 0.2, 0.3, 0.4);
    // Is no display object at all, whereas the group is one but its fill must not be written.
    struct Plain : mv::Object {};
    colors.colorTransition(group, {.time = 100, .onComplete = onComplete});
    colors.colorTransition(std::make_shared<Plain>(), {.time = 100, .onComplete = onComplete});
    runTo(0);
    runTo(50);
    runTo(100);
    expectFill(*group, {0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(completed, 2);
}

TEST_F(ColorTransitionTest, AColourNeedsThreeOrFourComponents) {
    EXPECT_THROW(colors.colorTransition(rect, {.colorFrom = {1, 1}}), mv::Error);
    EXPECT_THROW(colors.colorTransition(rect, {.colorTo = {1, 1, 1, 1, 1}}), mv::Error);
    // Colours are checked before a tween is started, so a refused call leaves nothing running.
    EXPECT_EQ(engineTweens.activeCount(), 0u);
}

TEST(ColorTransitionModule, StartsTheEnginesTweensOnTheFrames) {
    platform::Engine engine;
    auto colors = mvlibrary::colorTransitionsOf(engine);
    ASSERT_NE(colors, nullptr);
    auto rect = engine.display().newRect(0, 0, 10, 10);
    auto handle =
        colors->colorTransition(rect, {.colorFrom = {1, 0, 0, 1}, .colorTo = {1, 1, 1, 1}, .time = 100});
    // The tween is counted in the engine's own transition service, which the frames below advance.
    EXPECT_EQ(mvlibrary::transitionsOf(engine)->engine().activeCount(), 1u);
    // Three frames are 50 ms, half of the 100, so green and blue stand at 0.5. Four more reach
    // about 117 ms, past the end.
    engine.runFrames(3);
    expectFill(*rect, {1, 0.5, 0.5, 1});
    engine.runFrames(4);
    EXPECT_FALSE(handle->active());
    expectFill(*rect, {1, 1, 1, 1});
}

}  // namespace
