/*
 * Drives a power bar frame by frame and checks the marker's value together with the order and time
 * of the events it sends. The fixture turns each powerBar event into one line of text, so a whole
 * run can be compared as strings. Time passes only through runMs, which is why events sent inside
 * start() carry @0. Values run from 0 to 100 over a track of 200 units, so one point is two units.
 */
#include "mvlibrary/widgets/MVPowerBar.h"

#include "mvlibrary/ui/StyleRig.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class PowerBarTest : public StyleRig {
protected:
    PowerBarTest() {
        engine.runtime().addEventListener("powerBar", [this](mv::Args a) {
            const auto ev = mv::arg(a, 0).table();
            char value[32];
            // Rounding to one decimal hides the small error of moving in frame steps, and %g drops
            // a trailing ".0": 69.98 becomes 699.8, then 700, then 70, and prints as "70".
            std::snprintf(value, sizeof value, "%g", std::round(ev->number("value") * 10) / 10);
            events.push_back(ev->string("phase") + " " + value + " @" +
                             std::to_string(long(engine.clock().nowMs())));
        });
    }
    // A bar 200 high standing at (100, 100): the track runs from y 0 to y 200.
    std::shared_ptr<mvlibrary::PowerBar> bar(mv::TablePtr options = mv::table()) {
        // The image callbacks capture this reference, which binds them to the fixture's engine, so
        // they stay valid after bar() has returned.
        platform::Engine& e = engine;
        options->set("backgroundImage", mv::Value([&e](mv::Args) -> mv::Value {
                         auto r = e.display().newRect(0, 0, 20, 200);
                         r->x = 100;
                         r->y = 100;
                         return mv::Value(r);
                     }));
        options->set("markerImage", mv::Value([&e](mv::Args) -> mv::Value {
                         return mv::Value(e.display().newRect(0, 0, 30, 4));
                     }));
        auto b = mvlibrary::MVPowerBar::of(engine)->newBar(options);
        return b;
    }
    // Rounds up to whole frames, so at least ms pass and the bar may run up to one frame longer
    // than asked.
    void runMs(double ms) { engine.runFrames(static_cast<int>(std::ceil(ms / platform::kFrameMs))); }
    std::vector<std::string> events;
};

TEST_F(PowerBarTest, TenSweepsOf800MsEndOnTheStart) {
    auto b = bar();
    EXPECT_EQ(b->getValue(), 0);
    EXPECT_EQ(b->marker->y, 0);
    b->start();
    runMs(800 * 10 + 100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "start 0 @0");
    // rfind with position 0 can match only at the front, so this tests the prefix and leaves the
    // time to the bounds below.
    EXPECT_EQ(events[1].rfind("stop 0 @", 0), 0u) << events[1];
    const long stoppedAt = std::stol(events[1].substr(events[1].find('@') + 1));
    // Ten sweeps of 200 units at 0.25 units per ms; each next sweep starts on the frame after the last
    // one arrived, so a run may lose up to a frame a sweep.
    EXPECT_GE(stoppedAt, 8000);
    EXPECT_LE(stoppedAt, 8000 + 10 * platform::kFrameMs);
}

TEST_F(PowerBarTest, StartWithValueStopsThereAfterTheSweepsAsked) {
    struct Case {
        int sweeps;
        double untilMs;
    };
    // From the start straight to 70 is 140 units; after three sweeps (end, start, end) it is 60 back.
    for (const Case& c : {Case{0, 560}, Case{3, 3 * (800 + platform::kFrameMs) + 240}}) {
        // The listener stays on the runtime for the whole test, so the lines of the case before
        // must go or the counts below would include them.
        events.clear();
        auto b = bar();
        b->startWithValue(70, c.sweeps);
        runMs(c.untilMs - 50);
        EXPECT_EQ(events.size(), 1u) << c.sweeps << " not arrived yet: " << events.back();
        runMs(100);
        ASSERT_EQ(events.size(), 2u) << c.sweeps;
        EXPECT_EQ(events[1].substr(0, 7), "stop 70") << c.sweeps;
        EXPECT_NEAR(b->getValue(), 70, 1e-6);
        b->removeSelf();
    }
}

TEST_F(PowerBarTest, NoSweepsStopsBeforeTheStartIsSent) {
    auto b = bar(mv::record({{"animationTimes", 0}}));
    b->start();
    // With no sweep to make, the end is reached inside start() before it sends its own event, so
    // "stop" comes first and both carry time 0.
    EXPECT_EQ(events, (std::vector<std::string>{"stop 0 @0", "start 0 @0"}));
}

TEST_F(PowerBarTest, APauseHoldsTheValueAndResumeGoesOn) {
    auto b = bar();
    b->start();
    runMs(400);
    b->pause();
    const double held = b->getValue();
    // 400 ms at 0.25 units per ms is 100 of 200 units, a value near 50; the margin allows for
    // frame steps.
    EXPECT_GT(held, 40);
    EXPECT_LT(held, 60);
    runMs(1000);
    EXPECT_EQ(b->getValue(), held);
    b->resume();
    // 700 ms of movement in all is less than one sweep of 800 ms, so the marker has not turned
    // back and its value must have grown, to about 87.
    runMs(300);
    EXPECT_GT(b->getValue(), held);
    EXPECT_EQ(events[1].substr(0, 5), "pause");
    EXPECT_EQ(events[2].substr(0, 6), "resume");
}

TEST_F(PowerBarTest, AStandingSpeedMovesAtOnceAndStillStops) {
    auto b = bar(mv::record({{"speed", 0}, {"animationTimes", 3}}));
    b->start();
    // Three sweeps go to the end, the start and the end again, so an odd count finishes at 100.
    EXPECT_EQ(events, (std::vector<std::string>{"stop 100 @0", "start 100 @0"})) << "three sweeps at once";
    b->setValue(100);
    EXPECT_EQ(b->getValue(), 100);
    b->setValue(0);
    EXPECT_EQ(b->getValue(), 0);
}

TEST_F(PowerBarTest, ATrackWithoutLengthReadsZero) {
    auto b = bar(mv::record({{"orientation", mv::record({{"x", 0}, {"y", 0}})}}));
    // A track of length zero would make the value 0 / 0; a NaN compares unequal to 0 and would
    // fail here.
    EXPECT_EQ(b->getValue(), 0);
}

}  // namespace
