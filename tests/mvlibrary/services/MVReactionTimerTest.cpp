/*
 * Drives a reaction timer frame by frame and checks the phases it posts and the time it measures.
 * Reaction records the phase of each "reactionTimer" event, and runMs moves the engine on between
 * the calls to the timer. The measured time is the stop minus the goal, so it is negative when the
 * stop comes first, and paused time does not count.
 */
#include "mvlibrary/services/MVReactionTimer.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Reaction {
    platform::Engine engine;
    std::vector<std::string> phases;
    // Declared after the engine, so this reference to the timer is released before the engine is
    // destroyed.
    std::shared_ptr<mvlibrary::ReactionTimer> timer;
    explicit Reaction(mvlibrary::ReactionTimerOptions options) {
        // Listening starts before the timer is created, so an event posted during creation would
        // be recorded too.
        engine.runtime().addEventListener("reactionTimer", [this](mv::Args a) {
            phases.push_back(mv::arg(a, 0).table()->string("phase"));
        });
        timer = mvlibrary::MVReactionTimer::newTimer(engine, options);
    }
    // Time moves in whole frames, rounded to the nearest, which is why the measured times are
    // compared with a tolerance of one or two frames.
    void runMs(double ms) { engine.runFrames(static_cast<int>(std::round(ms / platform::kFrameMs))); }
};

TEST(ReactionTimer, AStopAfterTheGoalMeasuresFromTheGoal) {
    Reaction r({.timegoal = 1000});
    EXPECT_TRUE(r.phases.empty()) << "the reset at creation posts nothing";
    r.timer->start();
    r.runMs(1300);
    r.timer->stop();
    EXPECT_EQ(r.phases, (std::vector<std::string>{"start", "goal", "stop"}));
    EXPECT_NEAR(r.timer->reactionTime, 300, platform::kFrameMs);
}

TEST(ReactionTimer, AReactionBeforeTheGoalIsNegative) {
    Reaction r({.timegoal = 1000});
    r.timer->start();
    r.runMs(400);
    r.timer->stop();
    EXPECT_EQ(r.phases, (std::vector<std::string>{"start", "stop"}));
    EXPECT_NEAR(r.timer->reactionTime, -600, platform::kFrameMs);
    // Runs well past the 1000 ms goal, so a goal still waiting after the stop would show up.
    r.runMs(2000);
    EXPECT_EQ(r.phases.size(), 2u) << "no goal after the stop";
}

TEST(ReactionTimer, WithoutAReactionItStopsItselfAfterTheTimeout) {
    Reaction r({.timegoal = 100, .timeout = 500});
    r.timer->start();
    r.runMs(700);
    EXPECT_EQ(r.phases, (std::vector<std::string>{"start", "goal", "stop"}));
    // The timeout counts from the goal: goal at 100 ms, stop at about 600 ms, hence 500 and not
    // 400.
    EXPECT_NEAR(r.timer->reactionTime, 500, 2 * platform::kFrameMs);
}

TEST(ReactionTimer, APauseDelaysTheGoalAndIsNotCountedAndCannotBeStopped) {
    Reaction r({.timegoal = 1000});
    r.timer->start();
    r.runMs(200);
    r.timer->pause();
    r.runMs(500);
    r.timer->stop();  // a paused timer is only resumed or reset
    EXPECT_EQ(r.phases, (std::vector<std::string>{"start"}));
    r.timer->resume();
    r.runMs(700);
    EXPECT_EQ(r.phases, (std::vector<std::string>{"start"})) << "the goal comes 500 ms late";
    // Without the pause the timer has run 200 + 700 = 900 ms so far; these 200 ms carry it past
    // 1000.
    r.runMs(200);
    EXPECT_EQ(r.phases.back(), "goal");
    r.runMs(300);
    r.timer->stop();
    EXPECT_NEAR(r.timer->reactionTime, 400, 2 * platform::kFrameMs) << "goal at 1500 ms, stop at 1900 ms";
    r.timer->reset();
    EXPECT_EQ(r.timer->reactionTime, 0);
    EXPECT_EQ(r.phases.back(), "stop") << "a reset posts nothing";
}

}  // namespace
