/*
 * Checks the tween engine from single easing functions up to its life inside a running engine. The
 * fixture's tests start tweens on small property boxes, move a manual clock in 10 ms steps and
 * compare the property values and a log of listener calls with numbers worked out by hand.
 * Listeners write to the log with the clock's time, so one comparison covers which calls came, in
 * what order and on which frame. Later tests put an owner object on top, which keeps tweens under
 * keys, and the last two leave the fixture and let the engine itself drive the module.
 */
#include "mvlibrary/objects/MVTransitionImproved.h"

#include "mvlibrary/core/MVLibrary.h"
#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"
#include "support/PropertyBox.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using mvlibrary::FractionListener;
using mvlibrary::ImprovedTransitions;
using mvlibrary::ImprovedTweenPtr;
using mvlibrary::LoopDirection;
using mvlibrary::TweenOptions;
using mvlibrary::TweenProperty;
namespace easings = mvlibrary::easings;

namespace {

using Thing = testing_support::PropertyBox;

// The box has no vx, vy or maskRotation. The tests on missing properties depend on that, so adding
// one of them here would change what they prove.
std::shared_ptr<Thing> box(double x = 0, double y = 0) {
    return std::make_shared<Thing>(testing_support::Properties{
        {"x", x}, {"y", y}, {"alpha", 1}, {"rotation", 0}, {"xScale", 1}, {"maskX", 0}});
}

// The engine's clock moved by hand and the module stepped in 10 ms frames.
class TweenEngineTest : public ::testing::Test {
protected:
    // Declared before the tween module, which is built from it, so it also outlives the module
    // when the fixture is torn down.
    platform::Engine engine;
    std::shared_ptr<ImprovedTransitions> tweens = std::make_shared<ImprovedTransitions>(engine);
    std::vector<std::string> log;
    std::vector<std::string> printed;

    // Replaces the engine's print so that warnings land in a list the tests can compare. Just the
    // first argument is kept.
    void SetUp() override {
        engine.globals().set("print",
                             mv::Value([this](mv::Args a) { printed.push_back(mv::arg(a, 0).toString()); }));
    }
    double now() const { return engine.clock().nowMs(); }
    // The clock has to move before the update, since the update is given the new time. A larger
    // step, such as frame(40), tests several events falling into one frame.
    void frame(double ms = 10) {
        engine.manualClock()->advance(ms);
        tweens->update(now());
    }
    // The argument is a point on the clock, not a duration: runTo(50) followed by runTo(100) adds
    // five frames, not ten. A step is taken only if it ends at or before t, and the 1e-9 keeps
    // rounding in the clock's double from dropping the last one.
    void runTo(double t) {
        while (now() + 10 <= t + 1e-9)
            frame();
    }
    // Gives entries such as "complete@500". The clock is a double, so the time is rounded rather
    // than cut, or 499.999… would be logged as 499.
    mv::Value logAs(std::string tag) {
        return mv::Value(
            [this, tag](mv::Args) { log.push_back(tag + "@" + std::to_string(int(std::lround(now())))); });
    }
    // The fraction arrives as the listener's second argument. Cutting the text to four characters
    // turns 0.500000 into "0.50" and -1.000000 into "-1.0", which is why a negative fraction shows
    // one decimal less.
    mv::Value logFraction(std::string tag) {
        return mv::Value([this, tag](mv::Args a) {
            log.push_back(tag + "(" + std::to_string(mv::arg(a, 1).number()).substr(0, 4) + ")@" +
                          std::to_string(int(std::lround(now()))));
        });
    }
};

// ------------------------------------------------------------------------------------------ easings

struct Known {
    // One easing's expected values at three times of a 400 ms run from 10 to 30. The times lie at
    // 25 %, 62.5 % and 82.5 %, so both halves of the inOut easings are covered, and outBounce is
    // met in its first, second and third arcs. For example, inQuad at 100 ms is 10 + 20 * 0.25^2 =
    // 11.25.
    const char* name;
    double at100, at250, at330;  // b = 10, c = 20, d = 400
};
// Penner's published equations, worked out independently of this code.
constexpr Known kKnown[] = {
    {"linear", 15, 22.5, 26.5},
    {"inQuad", 11.25, 17.8125, 23.6125},
    {"outQuad", 18.75, 27.1875, 29.3875},
    {"inOutQuad", 12.5, 24.375, 28.775},
    {"inCubic", 10.3125, 14.8828125, 21.2303125},
    {"outCubic", 21.5625, 28.9453125, 29.8928125},
    {"inOutCubic", 11.25, 25.78125, 29.57125},
    {"inQuart", 10.078125, 13.0517578125, 19.2650078125},
    {"outQuart", 23.671875, 29.6044921875, 29.9812421875},
    {"inOutQuart", 10.625, 26.8359375, 29.8499375},
    {"inQuint", 10.01953125, 11.9073486328, 17.6436314453},
    {"outQuint", 25.25390625, 29.8516845703, 29.9967173828},
    {"inOutQuint", 10.3125, 27.626953125, 29.947478125},
    {"inExpo", 10.1104854346, 11.4865088938, 15.946035575},
    {"outExpo", 26.4644660941, 29.7372198702, 29.9343049676},
    {"inOutExpo", 10.3125, 28.232233047, 29.8895145654},
    {"inSine", 11.5224093498, 18.8885953396, 24.5711910027},
    {"outSine", 17.6536686473, 26.6293922461, 29.2491047291},
    {"inOutSine", 12.9289321881, 23.8268343237, 28.5264016435},
    {"inCirc", 10.635083269, 14.387505004, 18.6973454445},
    {"outCirc", 23.2287565553, 28.5404962177, 29.6913686675},
    {"inOutCirc", 11.3397459622, 26.6143782777, 29.3674969976},
    {"inElastic", 9.88951456544, 10, 4.85058214023},
    {"outElastic", 28.232233047, 29.772425732, 30},
    {"inOutElastic", 10.2393888885, 31.661157561, 30.1038223476},
    {"inBack", 8.71726875, 9.89771484375, 17.1768298937},
    {"outBack", 26.34819375, 31.9363710938, 30.7526421438},
    {"inOutBack", 8.006363125, 29.4303414844, 31.6374466894},
    {"outBounce", 19.453125, 25.95703125, 28.75703125},
    {"inBounce", 10.546875, 10.60546875, 25.36796875},
    {"inOutBounce", 12.34375, 24.7265625, 28.3265625},
};

TEST(PennerEasings, MatchKnownPointsAndEndsOfEveryEasing) {
    // The two counts tie this table to the library's: an easing added there without a row here
    // fails the test instead of going unchecked.
    ASSERT_EQ(std::size(kKnown), 31u);
    ASSERT_EQ(easings::all().size(), 31u);
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.name);
        const easings::Function f = easings::byName(k.name);
        // An assertion and not an expectation, because the next lines call through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(f(100, 10, 20, 400), k.at100, 1e-9);
        EXPECT_NEAR(f(250, 10, 20, 400), k.at250, 1e-9);
        EXPECT_NEAR(f(330, 10, 20, 400), k.at330, 1e-9);
        // The ends are compared as equal doubles, without the 1e-9 tolerance used in between: a
        // run has to begin on b and land on b + c, here 10 and 30.
        EXPECT_DOUBLE_EQ(f(0, 10, 20, 400), 10);
        EXPECT_DOUBLE_EQ(f(400, 10, 20, 400), 30);
        // With a change of zero the value must stay on the start at every sampled time, including
        // for the elastic and back easings, which otherwise overshoot.
        for (double t : {0.0, 37.0, 200.0, 399.0})
            EXPECT_DOUBLE_EQ(f(t, -4, 0, 400), -4);
    }
    EXPECT_EQ(easings::byName("inOutWobble"), nullptr);
}

TEST(PennerEasings, MirrorTablePairsInWithOutAndKeepsTheRest) {
    // These are their own mirror. They have to be skipped before the name rule below, because they
    // start with "in" too: "inOutQuad" would be turned into "outOutQuad".
    const std::set<std::string_view> selfMirrored = {"linear",       "inOutQuad", "inOutCubic", "inOutQuart",
                                                     "inOutQuint",   "inOutExpo", "inOutSine",  "inOutCirc",
                                                     "inOutElastic", "inOutBack", "inOutBounce"};
    for (const auto& e : easings::all()) {
        SCOPED_TRACE(std::string(e.name));
        if (selfMirrored.contains(e.name)) {
            EXPECT_EQ(e.mirror, e.name);
            continue;
        }
        const std::string name(e.name);
        // Swaps the prefix: "inQuad" loses two letters and becomes "outQuad", "outQuad" loses
        // three and becomes "inQuad".
        const std::string expected = name.starts_with("in") ? "out" + name.substr(2) : "in" + name.substr(3);
        EXPECT_EQ(easings::mirror(e.name), expected);
        // Mirroring twice must lead back to the same easing, or a tween that bounces more than
        // once would drift to another curve.
        EXPECT_EQ(easings::mirror(expected), e.name);
    }
    EXPECT_EQ(easings::mirror("wobble"), "");
}

// ------------------------------------------------------------------------------------------- basics

TEST_F(TweenEngineTest, ATargetValueAloneRunsHalfASecondLinearlyWithoutDelay) {
    auto b = box(100);
    auto t = tweens->to(b, {.x = 200, .onComplete = logAs("complete")});
    EXPECT_EQ(t->time(), 500);
    EXPECT_EQ(t->transitionEasing(), "linear");
    EXPECT_EQ(t->change(TweenProperty::x), 100);
    runTo(250);
    EXPECT_DOUBLE_EQ((*b)["x"], 150);
    // 490 is the last frame before the default 500 ms are over, so an end that came one frame
    // early would show up in the log here.
    runTo(490);
    EXPECT_TRUE(log.empty());
    runTo(500);
    EXPECT_DOUBLE_EQ((*b)["x"], 200);
    EXPECT_EQ(log, std::vector<std::string>{"complete@500"});
    EXPECT_EQ(tweens->runningCount(), 0u);
}

// Even without any duration a tween waits for a frame; starting it calls nothing. That one frame
// then runs the full sequence: start, fractions, final values, stop, complete. The stop listener
// reads x = 7, which proves that the end values are written before it is called.
TEST_F(TweenEngineTest, ZeroTimeEndsOnTheFirstFrameWithListenersInOrder) {
    auto b = box(0);
    mv::Value seeX = mv::Value([&](mv::Args) { log.push_back("stop x=" + std::to_string(int((*b)["x"]))); });
    tweens->to(b, {.x = 7,
                   .time = 0,
                   .onStart = logAs("start"),
                   .onStop = seeX,
                   .onComplete = logAs("complete"),
                   .onFrac = {{.fraction = 0.5, .listener = logFraction("frac")}}});
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"start@10", "frac(0.50)@10", "stop x=7", "complete@10"}));
}

TEST_F(TweenEngineTest, DelayWritesNothingUntilItHasPassed) {
    auto b = box(0);
    tweens->to(b, {.x = 100, .time = 100, .delay = 300, .onStart = logAs("start")});
    // At exactly 300 ms the delay still counts as not passed. The frame at 310 is the first active
    // one and already counts the 10 ms beyond the delay, so x is 10 there and not 0.
    runTo(300);
    EXPECT_TRUE(log.empty());
    EXPECT_DOUBLE_EQ((*b)["x"], 0);
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"start@310"});
    EXPECT_DOUBLE_EQ((*b)["x"], 10);
}

TEST_F(TweenEngineTest, EasingByNameAndUnknownNamesEaseLinearly) {
    auto quad = box(0), unknown = box(0);
    tweens->to(quad, {.x = 100, .transition = "inQuad", .time = 100});
    // The loop back is part of the test: an unknown name has no mirrored easing to look up, and
    // the return has to fall back to linear as well.
    tweens->to(unknown, {.x = 100,
                         .transition = "wobble",
                         .time = 100,
                         .loopCount = 1,
                         .loopDirection = LoopDirection::bounce});
    runTo(30);
    // inQuad at 30 % gives 100 * 0.3^2 = 9, which tells it apart from the linear 30.
    EXPECT_NEAR((*quad)["x"], 9, 1e-9);
    EXPECT_NEAR((*unknown)["x"], 30, 1e-9);
    runTo(130);  // and linearly on the way back
    EXPECT_NEAR((*unknown)["x"], 70, 1e-9);
}

TEST_F(TweenEngineTest, DeltaValuesAreChangesFromThePresentValues) {
    auto b = box(40);
    b->props["alpha"] = 0.5;
    // With delta the options are added to what the object holds at the start: 40 - 10 = 30 for x
    // and 0.5 + 0.25 = 0.75 for alpha.
    tweens->to(b, {.x = -10, .alpha = 0.25, .delta = true, .time = 100});
    runTo(100);
    EXPECT_DOUBLE_EQ((*b)["x"], 30);
    EXPECT_DOUBLE_EQ((*b)["alpha"], 0.75);
}

// --------------------------------------------------------------------------------------------- loops

TEST_F(TweenEngineTest, ForwardLoopsRestartFromTheStartValues) {
    auto b = box(0);
    tweens->to(
        b, {.x = 100, .time = 100, .loopCount = 2, .onLoop = logAs("loop"), .onComplete = logAs("complete")});
    runTo(50);
    EXPECT_DOUBLE_EQ((*b)["x"], 50);
    runTo(100);  // the frame that ends a run with runs left writes nothing
    EXPECT_DOUBLE_EQ((*b)["x"], 90);
    // The new run counts from the moment the old one ended, at 100 ms, so the next frame shows 10
    // % of the way.
    runTo(110);
    EXPECT_DOUBLE_EQ((*b)["x"], 10);
    runTo(300);
    EXPECT_EQ(log, (std::vector<std::string>{"loop@100", "loop@200", "complete@300"}));
    EXPECT_DOUBLE_EQ((*b)["x"], 100);
}

// A loopCount of -1 does not run out: 5000 ms hold 100 runs of 50 ms, each ending with the loop
// listener. The complete listener stays silent, so cancelling is what ends this tween.
TEST_F(TweenEngineTest, EndlessLoopsRunUntilCancelled) {
    auto b = box(0);
    int loops = 0;
    auto t = tweens->to(b, {.x = 100,
                            .time = 50,
                            .loopCount = -1,
                            .onLoop = mv::Value([&](mv::Args) { ++loops; }),
                            .onCancel = logAs("cancel"),
                            .onComplete = logAs("complete")});
    runTo(5000);
    EXPECT_EQ(loops, 100);
    EXPECT_EQ(tweens->runningCount(), 1u);
    tweens->cancel(t);
    EXPECT_EQ(log, std::vector<std::string>{"cancel@5000"});
}

TEST_F(TweenEngineTest, BounceGoesBackWithTheMirroredEasingAndEndsOnTheStartValues) {
    auto b = box(0);
    auto t = tweens->to(b, {.x = 100,
                            .transition = "outQuad",
                            .time = 100,
                            .loopCount = 1,
                            .loopDirection = LoopDirection::bounce});
    // The frame that ends the first run also turns the tween round: the two easings change places,
    // the start becomes the old end and the change gets the opposite sign. The next four checks
    // read that swapped state.
    runTo(100);
    EXPECT_EQ(t->transitionEasing(), "inQuad");
    EXPECT_EQ(t->transitionEasingBounce(), "outQuad");
    EXPECT_EQ(t->start(TweenProperty::x), 100);
    EXPECT_EQ(t->change(TweenProperty::x), -100);
    runTo(130);
    EXPECT_NEAR((*b)["x"], easings::inQuad(30, 100, -100, 100), 1e-9);
    // Using the mirrored easing makes the return retrace the way out. 30 ms after the turn x is
    // 100 - 100 * 0.3^2 = 91, the value outQuad gave at 70 ms.
    EXPECT_NEAR((*b)["x"], 91, 1e-9);
    runTo(200);
    EXPECT_DOUBLE_EQ((*b)["x"], 0);
    // A tween that has run to its end reports itself as canceled too, so this flag alone does not
    // tell completion from cancellation.
    EXPECT_TRUE(t->canceled());
}

TEST_F(TweenEngineTest, AGivenBounceEasingIsUsedOnTheWayBack) {
    auto b = box(0);
    tweens->to(b, {.x = 100,
                   .transition = "linear",
                   .transitionBounce = "inCubic",
                   .time = 100,
                   .loopCount = 1,
                   .loopDirection = LoopDirection::bounce});
    runTo(150);
    // The return is at its half, where inCubic has covered 0.5^3 = 12.5 %; the linear easing of
    // the way out would give 50.
    EXPECT_NEAR((*b)["x"], 100 - 12.5, 1e-9);
}

// ----------------------------------------------------------------------------------------- fractions

TEST_F(TweenEngineTest, FractionListenersFireOnceEachAndMirrorOnTheWayBack) {
    auto b = box(0);
    tweens->to(b, {.x = 100,
                   .time = 100,
                   .loopCount = 1,
                   .loopDirection = LoopDirection::bounce,
                   .onFrac = {{.fraction = 0.25, .listener = logFraction("q")},
                              {.fraction = 0.5, .listener = logFraction("h")}}});
    runTo(400);
    EXPECT_EQ(log, (std::vector<std::string>{"q(0.25)@30", "h(0.50)@50", "h(0.50)@150", "q(0.75)@180"}));
}

TEST_F(TweenEngineTest, FractionsAtOrBelowZeroFireOnTheFirstStepAndSeveralCanFireInOneFrame) {
    auto b = box(0);
    tweens->to(b, {.x = 100,
                   .time = 100,
                   .onFrac = {{.fraction = 0.3, .listener = logFraction("a")},
                              {.fraction = -1, .listener = logFraction("b")},
                              {.fraction = 0.1, .listener = logFraction("c")},
                              {.fraction = 1.01, .listener = logFraction("never")}}});
    // One 40 ms frame passes 0.3, -1 and 0.1 together. They are called in the order of the list,
    // not sorted by fraction.
    frame(40);
    EXPECT_EQ(log, (std::vector<std::string>{"a(0.30)@40", "b(-1.0)@40", "c(0.10)@40"}));
    // The tween is long over by now. 1.01 lies beyond the end of a run, so its listener has not
    // been called.
    runTo(200);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(TweenEngineTest, FractionListenersFireBeforeTheFramesValuesAndTheCallersRecordsStayUnchanged) {
    auto b = box(0);
    TweenOptions options{.x = 100,
                         .time = 100,
                         .loopCount = 1,
                         .loopDirection = LoopDirection::bounce,
                         .onFrac = {{.fraction = 0.2, .listener = mv::Value([&](mv::Args) {
                                                          log.push_back("x=" +
                                                                        std::to_string(int((*b)["x"])));
                                                      })}}};
    tweens->to(b, options);
    runTo(200);
    // At 20 ms, before that frame's 20; on the way back at 80 % (180 ms), before that frame's 20.
    EXPECT_EQ(log, (std::vector<std::string>{"x=10", "x=30"}));
    // Inside the tween the fraction has turned into 0.8 for the way back. The caller's record must
    // not show this, or options reused for a second tween would start with the wrong fraction.
    EXPECT_EQ(options.onFrac[0].fraction, 0.2);
}

// ------------------------------------------------------------------------------- pause and time scale

TEST_F(TweenEngineTest, PauseKeepsTheFractionAndDelaysTheEndByThePause) {
    auto b = box(0);
    auto t = tweens->to(b, {.x = 100, .time = 1000, .onComplete = logAs("complete")});
    runTo(500);
    ImprovedTransitions::pause(t);
    // The clock goes on for 2000 ms while the tween is paused. The end moves by the same amount,
    // from 1000 to 3000.
    runTo(2500);
    EXPECT_DOUBLE_EQ((*b)["x"], 50);
    EXPECT_DOUBLE_EQ(t->timePassed(), 500);
    ImprovedTransitions::resume(t);
    frame();
    EXPECT_DOUBLE_EQ((*b)["x"], 51);  // the first frame after the resume adds only its own time
    runTo(3000);
    EXPECT_EQ(log, std::vector<std::string>{"complete@3000"});
}

TEST_F(TweenEngineTest, PauseAllAndResumeAllActOnEveryRunningTween) {
    auto a = box(0), b = box(0);
    tweens->to(a, {.x = 100, .time = 100});
    tweens->to(b, {.y = 100, .time = 100});
    runTo(40);
    tweens->pauseAll();
    runTo(1000);
    EXPECT_DOUBLE_EQ((*a)["x"], 40);
    EXPECT_DOUBLE_EQ((*b)["y"], 40);
    tweens->resumeAll();
    // 40 ms were counted before the pause, so the missing 60 bring both tweens to their end at
    // 1060.
    runTo(1060);
    EXPECT_DOUBLE_EQ((*a)["x"], 100);
    EXPECT_DOUBLE_EQ((*b)["y"], 100);
}

TEST_F(TweenEngineTest, TimeScaleMultipliesTheCountedTime) {
    auto fast = box(0), slow = box(0);
    // The scale is set on the handle before the first frame, so it covers the whole run: 30 ms
    // count as 60 for the fast tween and as 15 for the slow one.
    tweens->to(fast, {.x = 100, .time = 100})->timeScale = 2;
    tweens->to(slow, {.x = 100, .time = 100})->timeScale = 0.5;
    runTo(30);
    EXPECT_DOUBLE_EQ((*fast)["x"], 60);
    EXPECT_DOUBLE_EQ((*slow)["x"], 15);
    // 50 ms at double speed are the fast tween's full 100, so it leaves the running list while the
    // slow one stays.
    runTo(50);
    EXPECT_DOUBLE_EQ((*fast)["x"], 100);
    EXPECT_EQ(tweens->runningCount(), 1u);
}

// ------------------------------------------------------------------------------------------- cancel

TEST_F(TweenEngineTest, CancelCallsStopThenCancelOnceAndNothingForAnEndedTween) {
    auto b = box(0);
    auto t = tweens->to(b, {.x = 100, .time = 100, .onStop = logAs("stop"), .onCancel = logAs("cancel")});
    runTo(50);
    tweens->cancel(t);
    // The second call finds the tween already cancelled and must not call the listeners again.
    tweens->cancel(t);
    runTo(200);
    EXPECT_EQ(log, (std::vector<std::string>{"stop@50", "cancel@50"}));
    EXPECT_DOUBLE_EQ((*b)["x"], 50);

    log.clear();
    // Started at 200 with one frame of run time, this tween completes at 210. Completion calls
    // stop, and cancelling afterwards adds nothing.
    auto done = tweens->to(b, {.x = 0, .time = 10, .onStop = logAs("stop"), .onCancel = logAs("cancel")});
    frame();
    tweens->cancel(done);
    EXPECT_EQ(log, std::vector<std::string>{"stop@210"});

    log.clear();
    auto asCompleted = tweens->to(b, {.x = 5, .onStop = logAs("stop"), .onCancel = logAs("cancel")});
    // With true as the second argument the tween ends as if completed: stop is called, but cancel
    // is not.
    tweens->cancel(asCompleted, true);
    EXPECT_EQ(log, std::vector<std::string>{"stop@210"});
}

TEST_F(TweenEngineTest, AStopListenerThatDropsTheLastHandleStillGetsTheCancelCalled) {
    // The handle given to cancel is the only owner left once the tween is out of the running list.
    auto b = box(0);
    ImprovedTweenPtr held;
    held = tweens->to(b, {.x = 100,
                          .time = 100,
                          .onStop = mv::Value([&](mv::Args) {
                              // Runs while cancel is still busy with this tween. Letting go of the
                              // handle here must not destroy the tween, because its cancel
                              // listener is still to be called.
                              log.push_back("stop");
                              held.reset();
                          }),
                          .onCancel = logAs("cancel")});
    runTo(50);
    tweens->cancel(held);
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "cancel@50"}));
    EXPECT_EQ(held, nullptr);
}

// The tweens are ended from the newest to the oldest, and each gets its stop and cancel before the
// next one is touched.
TEST_F(TweenEngineTest, CancelAllEndsEveryTweenLastFirst) {
    auto b = box(0);
    tweens->to(b, {.x = 1, .onStop = logAs("stop1"), .onCancel = logAs("cancel1")});
    tweens->to(b, {.y = 1, .onStop = logAs("stop2"), .onCancel = logAs("cancel2")});
    tweens->cancelAll();
    EXPECT_EQ(log, (std::vector<std::string>{"stop2@0", "cancel2@0", "stop1@0", "cancel1@0"}));
    EXPECT_EQ(tweens->runningCount(), 0u);
}

TEST_F(TweenEngineTest, ARemovedObjectCancelsItsTweenWithAWarningOnTheNextActiveFrame) {
    auto gone = box(0), pausedGone = box(0);
    tweens->to(gone, {.x = 100, .time = 100, .onStop = logAs("stop"), .onCancel = logAs("cancel")});
    auto waiting =
        tweens->to(pausedGone, {.x = 100, .time = 100, .delay = 1000, .onCancel = logAs("pausedCancel")});
    ImprovedTransitions::pause(waiting);
    runTo(30);
    // The two objects vanish together, but their tweens notice it at different times. An active
    // tween checks its object on the next frame. A paused one does not look at all until it is
    // resumed, so it stays in the running list until then.
    gone->isAlive = false;
    pausedGone->isAlive = false;
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"stop@40", "cancel@40"}));
    EXPECT_EQ(printed,
              std::vector<std::string>{"Transition Warning: Object Missing. Cancelling transition."});
    // The last value written was that of the frame at 30 ms; the frame that found the object
    // missing wrote nothing more.
    EXPECT_DOUBLE_EQ((*gone)["x"], 30);
    runTo(500);
    EXPECT_EQ(tweens->runningCount(), 1u);  // paused: waits until resumed
    ImprovedTransitions::resume(waiting);
    frame();  // still in its delay, and yet gone
    EXPECT_EQ(log.back(), "pausedCancel@510");
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_EQ(tweens->runningCount(), 0u);
}

// The same check with a real display object, whose removal goes through removeSelf rather than the
// box's isAlive flag. x keeps the 10 from the frame before the removal.
TEST_F(TweenEngineTest, ARemovedDisplayObjectIsGone) {
    auto rect = engine.display().newRect(0, 0, 10, 10);
    tweens->to(rect, {.x = 100, .time = 100, .onCancel = logAs("cancel")});
    frame();
    rect->removeSelf();
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"cancel@20"});
    EXPECT_DOUBLE_EQ(rect->x, 10);
}

TEST_F(TweenEngineTest, ListenersMayCancelTheirOwnTweenAndStartNewOnes) {
    auto b = box(0);
    // Declared ahead of the call so that the listener can capture it by reference. This works
    // because the start listener runs on the first frame, when the handle has already been
    // assigned.
    ImprovedTweenPtr self;
    self = tweens->to(b, {.x = 100, .time = 100, .onStart = mv::Value([&](mv::Args) {
                                                     tweens->cancel(self);
                                                     tweens->to(b, {.y = 100, .time = 100});
                                                 })});
    frame();
    // The tween was cancelled from its own start listener, and the rest of that frame's step must
    // not write x any more.
    EXPECT_DOUBLE_EQ((*b)["x"], 0);
    EXPECT_DOUBLE_EQ((*b)["y"], 0);  // a tween started during a frame counts from the next one
    frame();
    EXPECT_DOUBLE_EQ((*b)["y"], 10);
    EXPECT_EQ(tweens->runningCount(), 1u);
    self.reset();
}

TEST_F(TweenEngineTest, ALoopListenerMayCancelItsOwnTweenAndGoOnUsingWhatItHolds) {
    // The listener is the only owner of what it captures; cancelling lets go of it, but not mid-call.
    auto b = box(0);
    ImprovedTweenPtr self;
    int loops = 0;
    auto held = std::make_shared<int>(0);
    // The shared pointer is captured by copy and everything else by reference, so the listener has
    // its own share of the int. It is used after the cancel, when the tween may already have
    // dropped the listener that is still running.
    self = tweens->to(b, {.x = 100, .time = 50, .loopCount = -1, .onLoop = mv::Value([&, held](mv::Args) {
                                                                     tweens->cancel(self);
                                                                     ++loops;
                                                                     ++*held;
                                                                 })});
    const std::weak_ptr<int> watch = held;
    // From here on the captured copy is what keeps the int alive. The watch can therefore expire
    // only if the listener is destroyed, although self still holds the cancelled tween.
    held.reset();
    runTo(500);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(tweens->runningCount(), 0u);
    EXPECT_TRUE(watch.expired()) << "a cancelled tween kept its listener";
}

TEST_F(TweenEngineTest, AFrameAskedForInsideAFrameIsIgnored) {
    auto a = box(0), b = box(0);
    ImprovedTweenPtr second;
    // Does two things to the engine in the middle of its pass over the running tweens: it cancels
    // a tween whose turn is still to come and asks for another update 50 ms ahead. The nested
    // update has to be ignored, so the first tween moves by the outer frame's 10 ms alone.
    tweens->to(a, {.x = 100, .time = 100, .onStart = mv::Value([&](mv::Args) {
                                              tweens->cancel(second);
                                              tweens->update(now() + 50);
                                          })});
    second = tweens->to(b, {.x = 100, .time = 100});
    frame();
    EXPECT_DOUBLE_EQ((*a)["x"], 10);
    EXPECT_EQ(tweens->runningCount(), 1u);
    second.reset();
}

TEST_F(TweenEngineTest, CompleteListenerSeesTheTweenOutOfTheRunningList) {
    auto b = box(0);
    // Starts at a number the test does not expect, so a listener that is not called fails the
    // check instead of passing with 0.
    std::size_t runningInComplete = 99;
    tweens->to(b, {.x = 1, .time = 10, .onComplete = mv::Value([&](mv::Args) {
                                           runningInComplete = tweens->runningCount();
                                       })});
    frame();
    EXPECT_EQ(runningInComplete, 0u);
}

// --------------------------------------------------------------------------------------------- from

TEST_F(TweenEngineTest, FromWithDeltaJumpsByTheOptionAndTweensBack) {
    auto b = box(10);
    // Kept in a variable because from writes into the caller's record: it leaves the options that
    // lead back to the old values, which the checks below read.
    TweenOptions options{.x = 50, .maskX = 20, .delta = true, .time = 100};
    tweens->from(b, options);
    // The jump happens in the call itself, before any frame: 10 + 50 = 60. The options then hold
    // the opposite changes, and half of the way back is 60 - 25 = 35.
    EXPECT_DOUBLE_EQ((*b)["x"], 60);
    EXPECT_DOUBLE_EQ((*b)["maskX"], 20);
    EXPECT_EQ(options.x, -50);
    EXPECT_EQ(options.maskX, -20);
    runTo(50);
    EXPECT_DOUBLE_EQ((*b)["x"], 35);
    runTo(100);
    EXPECT_DOUBLE_EQ((*b)["x"], 10);
    EXPECT_DOUBLE_EQ((*b)["maskX"], 0);
}

TEST_F(TweenEngineTest, FromWithoutDeltaSetsTheValuesAndRemembersTheOldOnes) {
    auto b = box(10);
    TweenOptions options{.x = 90, .alpha = 0, .time = 100};
    tweens->from(b, options);
    EXPECT_DOUBLE_EQ((*b)["x"], 90);
    EXPECT_DOUBLE_EQ((*b)["alpha"], 0);
    // Without delta the option and the present value change places: the object gets 90 and the
    // record keeps 10 as the target of the tween.
    EXPECT_EQ(options.x, 10);
    EXPECT_EQ(options.alpha, 1);
    runTo(100);
    EXPECT_DOUBLE_EQ((*b)["x"], 10);
    EXPECT_DOUBLE_EQ((*b)["alpha"], 1);
}

// ------------------------------------------------------------ bodies, joints, masks and curves

TEST_F(TweenEngineTest, VelocityIsTweenedOnlyForObjectsWithABody) {
    auto body = std::make_shared<Thing>(testing_support::Properties{{"x", 0}, {"vx", 10}, {"vy", -3}});
    auto noBody = box(0);
    auto withBody = tweens->to(body, {.vx = 30, .time = 100});
    // vx and vy are asked for, but this box has neither. They are left out without an error, and x
    // is still tweened.
    auto without = tweens->to(noBody, {.x = 10, .vx = 30, .vy = 5, .time = 100});
    EXPECT_TRUE(withBody->tweens(TweenProperty::vx));
    // The object does have a vy, but no target was given for it, so it stays out of the tween.
    EXPECT_FALSE(withBody->tweens(TweenProperty::vy));
    EXPECT_FALSE(without->tweens(TweenProperty::vx));
    runTo(50);
    EXPECT_DOUBLE_EQ((*body)["vx"], 20);
    EXPECT_DOUBLE_EQ((*body)["vy"], -3);
    EXPECT_DOUBLE_EQ((*noBody)["x"], 5);
}

// Velocities are the exception; other properties the object lacks make to throw. The tween must
// not have entered the running list by then, or later frames would step a half-built one.
TEST_F(TweenEngineTest, AnyOtherMissingPropertyIsAnError) {
    auto b = box(0);
    EXPECT_THROW(tweens->to(b, {.maskRotation = 30}), mv::Error);
    EXPECT_EQ(tweens->runningCount(), 0u);
}

TEST_F(TweenEngineTest, EveryPropertyOfTheTableIsTweenedByItsName) {
    testing_support::Properties props;
    TweenOptions options{.time = 100};
    for (std::size_t i = 0; i < mvlibrary::kTweenPropertyCount; ++i) {
        const auto p = static_cast<TweenProperty>(i);
        // Each property starts at its own index and goes 10 further, so at half time it must be
        // its index plus 5. Two properties mixed up by the table would show a wrong number.
        props[std::string(mvlibrary::propertyName(p))] = double(i);
        options[p] = double(i) + 10;
    }
    auto thing = std::make_shared<Thing>(props);
    tweens->to(thing, options);
    runTo(50);
    // The map is keyed by name, so 17 entries also show that no two properties of the table share
    // one.
    EXPECT_EQ(thing->props.size(), 17u);
    for (const auto& [name, value] : thing->props) {
        SCOPED_TRACE(name);
        EXPECT_DOUBLE_EQ(value, props[name] + 5);
    }
}

// A touch joint's target: writing one coordinate keeps the other; never gone.
struct Joint : platform::PropertyTarget {
    platform::Point target{5, 7};
    std::vector<std::string> writes;
    // Returning false is how a target says that it lacks a property. The output is left as it was
    // in that case.
    bool getProperty(std::string_view name, double& out) const override {
        if (name == "targetX")
            out = target.x;
        else if (name == "targetY")
            out = target.y;
        else
            return false;
        return true;
    }
    bool setProperty(std::string_view name, double value) override {
        // Recorded before the name is looked at, so a write under a name this joint does not know
        // would be seen as well.
        writes.emplace_back(name);
        if (name == "targetX")
            target.x = value;
        else if (name == "targetY")
            target.y = value;
        else
            return false;
        return true;
    }
};

TEST_F(TweenEngineTest, ATargetPointTweenWithOnlyOneCoordinateKeepsTheOther) {
    auto joint = std::make_shared<Joint>();
    tweens->to(joint, {.targetY = 107, .time = 100});
    runTo(100);
    EXPECT_DOUBLE_EQ(joint->target.x, 5);
    EXPECT_DOUBLE_EQ(joint->target.y, 107);
    // The value of targetX alone would not prove enough, since writing back its old 5 looks the
    // same. The list of names shows that it was not written at all.
    EXPECT_EQ(std::set<std::string>(joint->writes.begin(), joint->writes.end()),
              std::set<std::string>{"targetY"});
}

TEST_F(TweenEngineTest, CurvesAreFollowedFromTheirStartAndWinOverXAndY) {
    auto b = box(0);
    auto joint = std::make_shared<Joint>();
    auto line = [](double t) { return platform::Point{t, 2 * t}; };
    tweens->to(
        b, {.x = 1000, .parametrizedCurve = mvlibrary::TweenCurve{.startT = 5, .curve = line}, .time = 100});
    tweens->to(joint,
               {.parametrizedCurveTarget = mvlibrary::TweenCurve{.startT = 1, .curve = line}, .time = 100});
    runTo(40);
    // The curve starts at 5 and is at t = 45 after 40 ms, which gives the point (45, 90). The
    // option x = 1000 would have put x at 400, so it was ignored. The joint's curve starts at 1
    // and gives y = 2 * 41 = 82.
    EXPECT_DOUBLE_EQ((*b)["x"], 45);
    EXPECT_DOUBLE_EQ((*b)["y"], 90);
    EXPECT_DOUBLE_EQ(joint->target.y, 82);
    runTo(100);
    EXPECT_DOUBLE_EQ((*b)["x"], 105);
    EXPECT_DOUBLE_EQ(joint->target.x, 101);
}

TEST_F(TweenEngineTest, CurvesAreIgnoredWithDelta) {
    auto b = box(3, 4);
    auto t = tweens->to(b, {.delta = true, .parametrizedCurve = mvlibrary::TweenCurve{.curve = [](double) {
                                               return platform::Point{99, 99};
                                           }}});
    EXPECT_FALSE(t->curve().has_value());
    // Goes past the default 500 ms, so the last frame is covered too: the dropped curve must not
    // move the object to 99 at the end either.
    runTo(600);
    EXPECT_DOUBLE_EQ((*b)["x"], 3);
}

// ------------------------------------------------------------------------------------ tween controls

struct Owner : mvlibrary::ImprovedTransitionControls {};

class TweenControlsTest : public TweenEngineTest {
protected:
    // Held by pointer so that a test can destroy the owner while its tweens are still running.
    std::unique_ptr<Owner> owner = std::make_unique<Owner>();
    void SetUp() override {
        TweenEngineTest::SetUp();
        // Links the owner to the same module the fixture steps, so tweens handed to the owner move
        // with frame and runTo.
        owner->addImprovedTransitionControlsToTable(tweens);
    }
};

TEST_F(TweenControlsTest, StartingUnderAnIdInUseCancelsTheFirstTween) {
    auto b = box(0);
    EXPECT_EQ(
        owner->startImprovedTransition(
            "slide",
            tweens->to(b, {.x = 100, .time = 100, .onStop = logAs("stop1"), .onCancel = logAs("cancel1")})),
        mv::Value("slide"));
    runTo(50);
    // The new tween is created first, as the argument, and the old one is cancelled inside the
    // call. For that moment both run on the same box, which does no harm to the values here
    // because they use different properties.
    EXPECT_EQ(owner->startImprovedTransition("slide", tweens->to(b, {.y = 100, .time = 100})),
              mv::Value("slide"));
    EXPECT_EQ(log, (std::vector<std::string>{"stop1@50", "cancel1@50"}));
    runTo(150);
    EXPECT_DOUBLE_EQ((*b)["x"], 50);
    EXPECT_DOUBLE_EQ((*b)["y"], 100);
    EXPECT_EQ(owner->mvtransitions(), std::vector<mv::Value>{});  // both ended and nothing holds them
}

// A tween given without an id gets a number as its key, and that key finds it again like a name
// does.
TEST_F(TweenControlsTest, AnonymousTweensAreNumberedFromOne) {
    auto b = box(0);
    EXPECT_EQ(owner->startImprovedTransition(tweens->to(b, {.x = 1})), mv::Value(1));
    EXPECT_EQ(owner->startImprovedTransition(tweens->to(b, {.y = 1})), mv::Value(2));
    EXPECT_EQ(owner->improvedTransition(mv::Value(2))->end(TweenProperty::y), 1);
}

TEST_F(TweenControlsTest, PauseAllForASecondEndsEveryTweenASecondLater) {
    auto a = box(0), b = box(0);
    owner->startImprovedTransition("a", tweens->to(a, {.x = 100, .time = 200, .onComplete = logAs("a")}));
    owner->startImprovedTransition(tweens->to(b, {.x = 100, .time = 300, .onComplete = logAs("b")}));
    runTo(100);
    owner->pauseAllImprovedTransitions();
    runTo(1100);
    owner->resumeAllImprovedTransitions();
    runTo(2000);
    // Both tweens had counted 100 ms when the pause began, and the 1000 ms until the resume are
    // added to each end: 200 becomes 1200 and 300 becomes 1300.
    EXPECT_EQ(log, (std::vector<std::string>{"a@1200", "b@1300"}));
}

TEST_F(TweenControlsTest, OneTweenIsPausedResumedAndCancelledByItsKey) {
    auto a = box(0), b = box(0);
    owner->startImprovedTransition("a", tweens->to(a, {.x = 100, .time = 100}));
    const mv::Value bKey =
        owner->startImprovedTransition(tweens->to(b, {.x = 100, .time = 100, .onCancel = logAs("b")}));
    owner->pauseImprovedTransition("a");
    // A key that is not in the book is ignored, here and in the cancel below.
    owner->pauseImprovedTransition("missing");
    runTo(50);
    EXPECT_DOUBLE_EQ((*a)["x"], 0);
    owner->resumeImprovedTransition("a");
    owner->cancelImprovedTransition(bKey);
    owner->cancelImprovedTransition("missing");
    // The first tween was paused before its first frame and resumed at 50, so its 100 ms end at
    // 150. The other one stopped at 50, halfway.
    runTo(150);
    EXPECT_DOUBLE_EQ((*a)["x"], 100);
    EXPECT_DOUBLE_EQ((*b)["x"], 50);
    EXPECT_EQ(log, std::vector<std::string>{"b@50"});
}

// The owner's book does not own its tweens. An entry can be found as long as somebody else holds
// the tween, cancelled or not, and is gone once the last handle is.
TEST_F(TweenControlsTest, ACancelledTweenStaysInTheBookWhileSomethingHoldsIt) {
    auto b = box(0);
    ImprovedTweenPtr held = tweens->to(b, {.x = 100});
    owner->startImprovedTransition("held", held);
    owner->cancelImprovedTransition("held");
    EXPECT_EQ(owner->improvedTransition("held"), held);
    EXPECT_TRUE(held->canceled());
    held.reset();
    EXPECT_EQ(owner->improvedTransition("held"), nullptr);
}

TEST_F(TweenControlsTest, CancelAllCallsNoListenerOfCompletedTweens) {
    auto b = box(0);
    ImprovedTweenPtr kept =
        tweens->to(b, {.x = 1, .time = 10, .onStop = logAs("stop"), .onCancel = logAs("cancel")});
    owner->startImprovedTransition(kept);
    owner->startImprovedTransition(tweens->to(b, {.y = 1, .time = 100, .onCancel = logAs("running")}));
    frame();
    // Removes the stop entry that the completion at 10 ms wrote, so that the last check sees just
    // the calls made by cancelling.
    log.clear();
    // The completed tween is still in the book because kept holds it, yet it must not be told that
    // it was cancelled.
    owner->cancelAllImprovedTransitions();
    EXPECT_EQ(log, std::vector<std::string>{"running@10"});
}

TEST_F(TweenControlsTest, AnOwnerThatIsDestroyedEndsItsTweensWithoutListeners) {
    auto b = box(0);
    owner->startImprovedTransition(
        tweens->to(b, {.x = 100, .time = 100, .onStop = logAs("stop"), .onCancel = logAs("cancel")}));
    frame();
    // Destroying the owner ends its tweens silently, since their listeners may refer to an owner
    // that is no longer there. The object keeps the x = 10 of the last frame.
    owner.reset();
    runTo(200);
    EXPECT_TRUE(log.empty());
    EXPECT_DOUBLE_EQ((*b)["x"], 10);
    EXPECT_EQ(tweens->runningCount(), 0u);
}

// ----------------------------------------------------------------------------------- through the engine

TEST(TweenEngineModule, RunsOnTheEnginesFrames) {
    platform::Engine engine;
    auto tweens = mvlibrary::improvedTransitionsOf(engine);
    ASSERT_NE(tweens, nullptr);
    auto b = box(0);
    int completed = 0;
    tweens->to(b, {.x = 100, .time = 100, .onComplete = mv::Value([&](mv::Args) { ++completed; })});
    engine.runFrames(3);
    // Three engine frames make 50 ms, a step that is not a whole number of milliseconds, hence the
    // tolerance. Four more go past the 100 ms, and the tween has completed once.
    EXPECT_NEAR((*b)["x"], 50, 1e-9);
    engine.runFrames(4);
    EXPECT_EQ(completed, 1);
    // Asking again must give the same module; a second one would have its own list of running
    // tweens.
    EXPECT_EQ(tweens, mvlibrary::improvedTransitionsOf(engine));
}

TEST(TweenEngineModule, TheLibraryStartUpMakesItAProgramWideGlobal) {
    platform::Engine engine;
    // Has to come before the start-up, because it can catch only what is printed after it.
    const Printed printed = capturePrints(engine);
    engine.globals().set("configMV", mv::record({{"debug", false}}));
    mvlibrary::startLibrary(engine);
    auto global = engine.globals().get("MVTransitionImproved").as<ImprovedTransitions>();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global, mvlibrary::improvedTransitionsOf(engine));
    // Start-up must not print a line that names this module, so any such line fails the test and
    // is shown in the message.
    for (const auto& line : *printed)
        EXPECT_EQ(line.find("MVTransitionImproved"), std::string::npos) << line;
}

}  // namespace
