/*
 * Tests two layers over pausable timers: a registry for the whole program, and controls that give
 * an object its own timers, named or anonymous. A started timer sits in the object's running set,
 * moves to the paused set and back, and leaves when it ends or is stopped. Much of the checking is
 * about losing track: a timer that drops out of both sets could no longer be stopped by its owner.
 * The last tests cover the engine's lifetime, the wrapped functions and the owner's destruction.
 */
#include "mvlibrary/objects/MVTimer.h"

#include "mvlibrary/TimerRig.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>
#include <string>

using mvlibrary::PausableTimerPtr;
using mvlibrary::TimerControls;
using mvlibrary::Timers;
using Times = std::vector<double>;

namespace {

struct Owner : TimerControls {};

class TimerControlsTest : public ::testing::Test {
protected:
    TimerRig rig;
    Owner owner;
    std::vector<std::string> calls;
    // The controls do nothing but throw until they are added, as the test of the bare owner shows,
    // so each test starts with them in place.
    void SetUp() override { owner.addTimerControlsToTable(rig.timers); }
    // Logs entries such as "second@800", the tag and the clock in whole milliseconds. The tag is
    // copied because the callback runs long after this returns.
    mv::Value logAs(std::string tag) {
        return mv::Value(
            [this, tag](mv::Args) { calls.push_back(tag + "@" + std::to_string(int(rig.now()))); });
    }
};

TEST(ProgramWideTimers, RegistryRecordsUnlessAskedNotToAndEndedTimersLeaveIt) {
    TimerRig rig;
    int calls = 0;
    mv::Value count = mv::Value([&](mv::Args) { ++calls; });
    auto kept = rig.timers->start(100, count, true);
    auto outside = rig.timers->start(100, count, false);
    // The type of the third argument matters: a bool says whether to register, an int is the
    // number of calls. So 0 means endless here, not unregistered.
    auto endless = rig.timers->start(100, count, 0);
    EXPECT_TRUE(rig.timers->isRegistered(kept));
    EXPECT_FALSE(rig.timers->isRegistered(outside));
    EXPECT_EQ(rig.timers->registeredCount(), 2u);
    rig.runTo(100);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(rig.timers->isRegistered(kept)) << "its last call cancels it out of the registry";
    EXPECT_TRUE(rig.timers->isRegistered(endless));
    // A null timer is accepted and ignored.
    Timers::cancel(nullptr);
    rig.timers->cancelAll();
    EXPECT_EQ(rig.timers->registeredCount(), 0u);
    rig.runTo(1000);
    EXPECT_EQ(calls, 3);
}

TEST_F(TimerControlsTest, NamedRestartWithinThePeriodCallsOnlyTheSecond) {
    owner.startTimer("shoot", 500, logAs("first"));
    rig.runTo(300);
    // Starting under an id in use cancels the earlier timer, which was due at 500. The new one
    // counts from now, 300 + 500.
    owner.startTimer("shoot", 500, logAs("second"));
    rig.runTo(2000);
    EXPECT_EQ(calls, (std::vector<std::string>{"second@800"}));
}

TEST_F(TimerControlsTest, PauseAllAndResumeAllKeepKeysAndRemainingTimes) {
    owner.startTimer("named", 400, logAs("named"));
    owner.startTimer(600, logAs("anon"));
    rig.runTo(100);
    owner.pauseAllTimers();
    EXPECT_EQ(owner.runningTimerCount(), 0u);
    EXPECT_EQ(owner.pausedTimerCount(), 2u);
    ASSERT_TRUE(owner.pausedTimer("named"));
    rig.runTo(1000);
    EXPECT_TRUE(calls.empty());
    // At the pause 300 and 500 ms were left, so the calls come at 1300 and 1500.
    owner.resumeAllTimers();
    ASSERT_TRUE(owner.runningTimer("named"));
    EXPECT_EQ(owner.pausedTimerCount(), 0u);
    rig.runTo(3000);
    EXPECT_EQ(calls, (std::vector<std::string>{"named@1300", "anon@1500"}));
}

TEST_F(TimerControlsTest, StoppingAPausedIdCancelsItAndResumeThenDoesNothing) {
    owner.startTimer("t", 100, logAs("t"));
    owner.pauseTimer("t");
    // Stop has to look among the paused timers too, otherwise the resume below would bring this
    // one back.
    owner.stopTimer("t");
    owner.resumeTimer("t");
    owner.pauseTimer("absent");
    owner.resumeTimer("absent");
    owner.stopTimer("absent");
    rig.runTo(1000);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(owner.runningTimer("t"));
}

TEST_F(TimerControlsTest, StopAllSilencesRunningAndPausedTimers) {
    owner.startTimer("a", 100, logAs("a"), 0);
    owner.startTimer(100, logAs("anon"), 0);
    owner.startTimer("p", 100, logAs("p"));
    owner.pauseTimer("p");
    owner.stopAllTimers();
    EXPECT_EQ(owner.runningTimerCount(), 0u);
    EXPECT_EQ(owner.pausedTimerCount(), 0u);
    // There must be nothing left to resume, including the timer that was paused when everything
    // was stopped.
    owner.resumeAllTimers();
    rig.runTo(1000);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(rig.timers->registeredCount(), 0u);
}

TEST_F(TimerControlsTest, NamedStartWhileThatIdIsPausedCancelsThePausedOne) {
    owner.startTimer("spawn", 100, logAs("old"));
    owner.pauseTimer("spawn");
    // The same id now belongs to a new timer, so the paused one has to go. If it were resumed
    // later it would take the id, and the new timer could no longer be stopped by its owner.
    owner.startTimer("spawn", 300, logAs("new"));
    owner.resumeAllTimers();
    owner.resumeTimer("spawn");
    // The old timer would have been called by now, and the new one is due at 300, so the stop
    // below comes in time.
    rig.runTo(200);
    EXPECT_TRUE(calls.empty()) << "the paused timer came back";
    owner.stopAllTimers();
    rig.runTo(1000);
    EXPECT_TRUE(calls.empty()) << "the new timer ran on untracked";
}

TEST_F(TimerControlsTest, AnonymousTimersStartedWhileOthersArePausedStayTracked) {
    owner.startTimer(100, logAs("a"));
    owner.pauseAllTimers();
    // Started while "a" sits in the paused set. If both had the same internal key, resuming would
    // push one of them out of the running set, and stopAllTimers would miss it.
    owner.startTimer(100, logAs("b"));
    owner.resumeAllTimers();
    EXPECT_EQ(owner.runningTimerCount(), 2u);
    owner.stopAllTimers();
    rig.runTo(1000);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TimerControlsTest, RestartingItsOwnIdFromItsCallbackChains) {
    // Declared before it is assigned, because the callback passes itself on to the next timer.
    mv::Value tick;
    int n = 0;
    tick = mv::Value([&](mv::Args) {
        calls.push_back("tick@" + std::to_string(int(rig.now())));
        // The first two calls restart the timer and the third leaves it running. Each restart
        // happens at the moment of a call, so the rhythm of 100 is unbroken; a missed cancellation
        // would show as doubled entries.
        if (++n < 3) owner.startTimer("chain", 100, tick, 0);  // the calling endless timer is cancelled
    });
    owner.startTimer("chain", 100, tick, 0);
    rig.runTo(1000);
    EXPECT_EQ(calls, (std::vector<std::string>{"tick@100", "tick@200", "tick@300", "tick@400", "tick@500",
                                               "tick@600", "tick@700", "tick@800", "tick@900", "tick@1000"}));
    EXPECT_EQ(owner.runningTimerCount(), 1u) << "one timer under the id";
    owner.stopTimer("chain");
    tick = {};
}

TEST_F(TimerControlsTest, EndedTimersDropOutOfTheRunningSet) {
    owner.startTimer("once", 10, logAs("once"));
    for (int i = 0; i < 20; ++i)
        owner.startTimer(10, logAs("x"));
    EXPECT_EQ(owner.runningTimerCount(), 21u);
    // One call is all these timers have, so this empties the running set without any stop.
    rig.run(10);
    EXPECT_EQ(calls.size(), 21u);
    EXPECT_FALSE(owner.runningTimer("once"));
    EXPECT_EQ(owner.runningTimerCount(), 0u);
}

TEST_F(TimerControlsTest, NamedStartNeedsAnId) {
    EXPECT_THROW(owner.startTimer(mv::kNil, 100, logAs("x")), mv::Error);
    // This owner never got the controls.
    Owner bare;
    EXPECT_THROW(bare.startTimer(100, logAs("x")), mv::Error);
}

}  // namespace

namespace {

TEST(TimerModules, RunOnTheFrameLoopAndPendingTimersDoNotOutliveTheEngine) {
    auto probe = std::make_shared<int>(0);
    std::weak_ptr<int> watch = probe;
    {
        // The inner scope destroys the engine before the final check, with the endless timer still
        // pending.
        platform::Engine engine;
        auto timers = mvlibrary::timersOf(engine);
        ASSERT_TRUE(timers);
        // Both lookups lead to the same pausable module, so pausing everything there also reaches
        // timers started through this one.
        EXPECT_EQ(&timers->pausable(), mvlibrary::pausableTimersOf(engine).get());
        timers->start(100, mv::Value([probe](mv::Args) { ++*probe; }), 0);
        // The callback now has the only reference to the counter, which makes watch a test of
        // whether the callback still exists.
        probe.reset();
        engine.runFrames(7);  // 116 ms
        ASSERT_FALSE(watch.expired());
        EXPECT_EQ(*watch.lock(), 1);
    }
    EXPECT_TRUE(watch.expired()) << "a pending timer kept its callback alive past the engine";
}

TEST(TimerModules, WhatTheyReplaceIsKeptInMVOld) {
    platform::Engine engine;
    auto timers = mvlibrary::timersOf(engine);
    // Each entry holds what stood under that name before it was replaced. The old "pausableTimer"
    // therefore starts plain engine timers, and the old "timer" starts pausable ones that stay out
    // of the registry.
    auto old = engine.globals().table("MV")->table("old");
    ASSERT_TRUE(old);
    int engineCalls = 0, pausableCalls = 0;
    mv::Value engineTimer =
        old->table("pausableTimer")->get("start")(10, mv::Value([&](mv::Args) { ++engineCalls; }), 2);
    ASSERT_TRUE(engineTimer.as<platform::EngineTimer>());
    mv::Value pausable = old->table("timer")->get("start")(10, mv::Value([&](mv::Args) { ++pausableCalls; }));
    ASSERT_TRUE(pausable.as<mvlibrary::PausableTimer>());
    EXPECT_FALSE(timers->isRegistered(pausable.as<mvlibrary::PausableTimer>()))
        << "the wrapped start registers";
    // Three frames are 50 ms, enough for both calls of the first timer and the single call of the
    // second.
    engine.runFrames(3);
    EXPECT_EQ(engineCalls, 2);
    EXPECT_EQ(pausableCalls, 1);
}

TEST(TimerModules, DestroyingAnObjectCancelsItsTimers) {
    TimerRig rig;
    int calls = 0;
    auto owner = std::make_unique<Owner>();
    owner->addTimerControlsToTable(rig.timers);
    owner->startTimer("named", 100, mv::Value([&](mv::Args) { ++calls; }));
    owner->startTimer(100, mv::Value([&](mv::Args) { ++calls; }));
    owner->startTimer("paused", 100, mv::Value([&](mv::Args) { ++calls; }));
    owner->pauseTimer("paused");
    // Destroying the owner has to cancel running and paused timers alike. The registry is checked
    // as well, because it could otherwise go on holding timers whose owner is gone.
    owner.reset();
    rig.runTo(1000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rig.timers->registeredCount(), 0u);
}

}  // namespace
