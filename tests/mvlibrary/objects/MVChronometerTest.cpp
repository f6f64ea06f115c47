/*
 * Drives chronometers over the engine's manually advanced clock and checks the events they post on
 * the runtime bus. The fixture listens before a chronometer is made, because making one already
 * posts an event. Tests then start it, move the clock by frames or by jumps, and compare its state
 * with the recorded events. Reported time is in seconds, while ticks and jumps are in
 * milliseconds. Many tests clear the record just before the step they check, so that the counts
 * cover that step alone.
 */
#include "mvlibrary/objects/MVChronometer.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"

#include <gtest/gtest.h>
#include <vector>

using mvlibrary::ChronometerOptions;
using mvlibrary::ChronometerPtr;

namespace {

// The engine's virtual clock, its pausable timers and the runtime bus, with every "chronometer"
// event recorded.
class ChronometerTest : public ::testing::Test {
protected:
    platform::Engine engine;
    std::vector<mv::TablePtr> events;
    // Filled together with events, so entry i is the clock reading at which event i arrived.
    std::vector<double> eventClock;  // seconds

    void SetUp() override {
        engine.runtime().addEventListener("chronometer", mv::Value([this](mv::Args a) {
                                              events.push_back(mv::arg(a, 0).table());
                                              eventClock.push_back(nowSeconds());
                                          }));
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function
    // returning void.
    ChronometerPtr make(const ChronometerOptions& options = {}) {
        auto module = mvlibrary::chronometersOf(engine);
        EXPECT_NE(module, nullptr);
        return module->newChronometer(options);
    }
    double nowSeconds() const { return engine.clock().nowMs() / 1000; }
    // Moves the clock by `ms` (and a nanosecond more, so that a timer due at the end of the jump is
    // never missed by rounding) and runs one frame at the new time.
    void jump(double ms) {
        // One frame's length is taken off because runFrame moves the clock by that much itself.
        engine.manualClock()->advance(ms - platform::kFrameMs + 1e-6);
        engine.runFrame();
    }
    const mv::Table& last() const { return *events.back(); }
};

TEST_F(ChronometerTest, ANewChronometerPostsOneTimeChangedEventAtZero) {
    auto c = make();
    ASSERT_EQ(events.size(), 1u);
    const mv::Table& e = last();
    EXPECT_EQ(e.string("name"), "chronometer");
    EXPECT_EQ(e.string("phase"), "timeChanged");
    EXPECT_EQ(e.get("target").as<mvlibrary::Chronometer>(), c);
    EXPECT_EQ(e.number("tick"), 1000);
    // The fallback of -1 keeps a missing field from passing as a real 0.
    EXPECT_EQ(e.number("tickCount", -1), 0);
    EXPECT_EQ(e.number("time", -1), 0);
    EXPECT_EQ(e.number("elapsedTime", -1), 0);
    EXPECT_EQ(engine.globals().get("kChronometerEvent"), mv::Value("chronometer"));
    engine.runFrames(120);
    EXPECT_EQ(events.size(), 1u);  // not ticking until started
}

TEST_F(ChronometerTest, CountsUpByTheClockOnEveryTick) {
    auto c = make({.tick = 30});
    events.clear();
    eventClock.clear();
    const double started = nowSeconds();
    c->start();
    engine.runFrames(30);  // half a second
    // A 30 ms tick falls due within the second frame of about 16.7 ms, so 30 frames bring at least
    // 15 ticks.
    ASSERT_GE(events.size(), 15u);
    double previousTime = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const mv::Table& e = *events[i];
        EXPECT_EQ(e.string("phase"), "timeChanged");
        EXPECT_EQ(e.number("tickCount"), double(i + 1));
        // The time is the clock's, not 0.03 per tick.
        EXPECT_NEAR(e.number("time"), eventClock[i] - started, 1e-7);
        EXPECT_NEAR(e.number("elapsedTime"), e.number("time"), 1e-7);
        EXPECT_GT(e.number("time"), previousTime);
        previousTime = e.number("time");
    }
    EXPECT_NEAR(events.front()->number("time"), 2 * platform::kFrameMs / 1000, 1e-7);
    EXPECT_EQ(c->tickCount(), int(events.size()));
}

TEST_F(ChronometerTest, StartCountsFromTheMomentOfTheStart) {
    auto c = make({.tick = 30});
    jump(2000);  // the run hovers before the first touch
    c->start();
    engine.runFrames(2);
    ASSERT_EQ(c->tickCount(), 1);
    EXPECT_NEAR(c->time(), 2 * platform::kFrameMs / 1000, 1e-7);

    c->stop();
    jump(3000);
    // Read after the 3 s spent stopped, so the difference below holds only the two frames since
    // the restart.
    const double before = c->time();
    c->start();
    engine.runFrames(2);
    EXPECT_NEAR(c->time() - before, 2 * platform::kFrameMs / 1000, 1e-7);
}

TEST_F(ChronometerTest, CountingUpToTheUpperBoundPostsTimeUpOnEveryTick) {
    auto c = make({.maxTime = 10});
    c->start();
    for (int i = 0; i < 9; ++i)
        jump(1000);
    EXPECT_EQ(last().string("phase"), "timeChanged");
    events.clear();
    // Goes from 9 s to 10.5 s, which is cut to 10. The chronometer keeps ticking at the bound, so
    // the next jump posts "timeUp" again with the same time.
    jump(1500);
    jump(1000);
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e->string("phase"), "timeUp");
        EXPECT_EQ(e->number("time"), 10);
        EXPECT_FALSE(e->has("elapsedTime"));
    }
    EXPECT_EQ(c->time(), 10);
}

TEST_F(ChronometerTest, CountdownGoesDownWithTheClockToTheLowerBound) {
    auto c = make({.countdown = true, .initialTime = 60});
    EXPECT_EQ(last().number("time"), 60);
    c->start();
    jump(1000);
    jump(1000);
    EXPECT_NEAR(c->time(), 58, 1e-7);
    EXPECT_EQ(last().string("phase"), "timeChanged");
    // From 58 s this would reach -1, so the time is held at 0.
    jump(59000);
    EXPECT_EQ(last().string("phase"), "timeUp");
    EXPECT_EQ(last().number("time"), 0);
    EXPECT_EQ(c->time(), 0);
}

TEST_F(ChronometerTest, APauseIsNotCountedAndPostsTheTimeUpToIt) {
    auto c = make({.tick = 100});
    c->start();
    for (int i = 0; i < 12; ++i)
        jump(100);
    // Half a period past the tick at 1.2 s, so no tick is due. The 1.25 s below can only come from
    // the event that pause posts itself.
    jump(50);
    events.clear();
    c->pause();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(last().number("time"), 1.25, 1e-7);
    jump(5000);
    EXPECT_EQ(events.size(), 1u);  // no ticks while paused
    c->resume();
    // Completes the 100 ms period cut in half by the pause. The time goes from 1.25 to 1.3, the 5
    // s in between do not count, and resume posts no event of its own.
    jump(50);  // the rest of the interrupted period
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(c->time(), 1.3, 1e-7);
}

TEST_F(ChronometerTest, PauseWhileStoppedAndResumeWhileRunningDoNothing) {
    auto c = make({.tick = 100});
    c->stop();
    events.clear();
    c->pause();
    EXPECT_FALSE(c->paused());
    EXPECT_TRUE(events.empty());

    c->start();
    jump(100);
    events.clear();
    // If resume moved the reference while running, the 50 ms before it would be lost and the time
    // below would read 0.15 instead of 0.2.
    const double reference = c->referenceTime();
    jump(50);
    c->resume();
    EXPECT_EQ(c->referenceTime(), reference);
    EXPECT_TRUE(events.empty());
    jump(50);
    EXPECT_NEAR(c->time(), 0.2, 1e-7);  // the 50 ms before the resume are counted
}

// The elapsed time adds up the size of each requested change, whatever its direction and however
// much the bounds cut off: 4 + 3 is held at 5 but adds 3, and 1 - 2 is held at 0 but adds 2. When
// counting up, reaching the lower bound is no "timeUp".
TEST_F(ChronometerTest, DirectChangesAreClampedAndCountedBeforeClamping) {
    const struct {
        const char* name;
        double start;
        double change;
        double time, elapsed;
        const char* phase;
    } cases[] = {
        {"below the lower bound", 1, -2, 0, 2, "timeChanged"},
        {"within the bounds", 1, 0.5, 1.5, 0.5, "timeChanged"},
        {"to the upper bound", 4, 1, 5, 1, "timeUp"},
        {"beyond the upper bound", 4, 3, 5, 3, "timeUp"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = make({.maxTime = 5});
        c->setTime(k.start);
        EXPECT_EQ(c->elapsedTime(), 0);  // setting adds nothing
        if (k.change < 0) {
            // decreaseTime takes the amount as a positive number, hence the sign change.
            c->decreaseTime(-k.change);
        } else {
            c->increaseTime(k.change);
        }
        EXPECT_DOUBLE_EQ(c->time(), k.time);
        EXPECT_DOUBLE_EQ(c->elapsedTime(), k.elapsed);
        EXPECT_EQ(last().string("phase"), k.phase);
    }
}

TEST_F(ChronometerTest, ResetZeroesTheCountsAndKeepsTicking) {
    auto c = make({.tick = 100, .initialTime = 3});
    c->start();
    jump(100);
    jump(100);
    EXPECT_EQ(c->tickCount(), 2);
    // Goes back to the initial 3 s rather than to 0 and posts that at once. The chronometer stays
    // started, so the next tick gives 3.1 without another start.
    c->reset();
    EXPECT_EQ(last().number("time"), 3);
    EXPECT_EQ(c->tickCount(), 0);
    EXPECT_EQ(c->elapsedTime(), 0);
    jump(100);
    EXPECT_EQ(c->tickCount(), 1);
    EXPECT_NEAR(c->time(), 3.1, 1e-7);
}

TEST_F(ChronometerTest, StopEndsTheTicksAndADroppedChronometerTicksNoMore) {
    auto c = make({.tick = 100});
    c->start();
    jump(100);
    c->stop();
    events.clear();
    jump(1000);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(c->stoped());

    c->start();
    // This is the pointer's reset, not the chronometer's: it gives up the test's hold while ticks
    // are still due.
    c.reset();
    jump(100);
    jump(100);
    EXPECT_TRUE(events.empty());
}

}  // namespace
