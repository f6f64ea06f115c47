/*
 * Tests timers that can be paused and later go on with the time they had left. The fixture moves a
 * simulated clock by hand, and the callbacks note the time of each call, so a whole schedule is
 * compared as one list. After a resume the first call comes when the remainder is over, and full
 * periods follow. Several tests pause or cancel a timer from inside its own callback, where it is
 * easiest to restart it by mistake.
 */
#include "mvlibrary/objects/MVPausableTimer.h"

#include "mvlibrary/TimerRig.h"

#include <gtest/gtest.h>

using mvlibrary::PausableTimerPtr;
using mvlibrary::PausableTimers;
using mvlibrary::TimerParams;
using Times = std::vector<double>;

namespace {

class PausableTimer : public ::testing::Test {
protected:
    TimerRig rig;
    Times times;
    // Makes a timer that records when it is called. A count of 0 means endless, and the parameters
    // are name, user data and end callback, in that order.
    PausableTimerPtr make(double duration, int count = 1, TimerParams params = {}) {
        return rig.pausable->newTimer(duration, recordTimes(rig, times), count, std::move(params));
    }
};

TEST_F(PausableTimer, PauseAt300OfAPeriodResumesWithTheRest) {
    auto t = make(1000, 0);
    rig.runTo(300);
    t->pause();
    EXPECT_DOUBLE_EQ(t->remainingTime(), 700);
    rig.runTo(5000);
    EXPECT_TRUE(times.empty()) << "a paused timer fired";
    t->resume();
    rig.runTo(8000);
    // 700 ms were left at the resume at 5000, hence 5700; from there the full period of 1000
    // applies again.
    EXPECT_EQ(times, (Times{5700, 6700, 7700}));
    EXPECT_EQ(t->counter(), 0) << "endless timers do not count";
}

TEST_F(PausableTimer, FiniteTimerPausedAfterItsFirstCallMakesExactlyTheRest) {
    int ends = 0;
    mv::Value endName;
    // The end callback gets an event record as its first argument, carrying the timer's name.
    auto t = make(100, 3, {"tick", {}, mv::Value([&](mv::Args a) {
                               ++ends;
                               endName = mv::arg(a, 0).table()->get("name");
                           })});
    rig.runTo(100);
    t->pause();
    EXPECT_DOUBLE_EQ(t->remainingTime(), 100) << "paused right after a call keeps a full period";
    rig.runTo(500);
    t->resume();
    rig.runTo(2000);
    // One of three calls was made before the pause. The resume at 500 leaves a whole period, so
    // the other two come at 600 and 700, and the count does not start over.
    EXPECT_EQ(times, (Times{100, 600, 700}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endName, mv::Value("tick"));
    EXPECT_TRUE(t->shouldRemove());
    // Pausing and resuming an ended timer must not revive it.
    t->pause();
    t->resume();
    rig.runTo(3000);
    EXPECT_EQ(times.size(), 3u) << "an ended timer called again";
}

TEST_F(PausableTimer, PauseTwiceKeepsTheFirstRemainderAndResumeOfARunningTimerDoesNothing) {
    auto t = make(1000);
    t->resume();
    rig.runTo(200);
    t->pause();
    // Time that passes during a pause must not count: the second pause at 900 leaves the 800 taken
    // at 200, so the call comes at 900 + 800.
    rig.runTo(900);
    t->pause();
    EXPECT_DOUBLE_EQ(t->remainingTime(), 800);
    t->resume();
    t->resume();
    rig.runTo(3000);
    EXPECT_EQ(times, (Times{1700}));
}

TEST_F(PausableTimer, SpeedScalesEveryDelayHandedToTheEngine) {
    rig.pausable->setSpeed(PausableTimers::SLOW);
    auto t = make(1000, 2);
    rig.runTo(600);
    t->pause();
    // SLOW doubles real delays, so 600 ms on the clock use up 300 of the timer's own. The
    // remainder is kept in the timer's time and scaled again at the resume, giving 600 + 1400 =
    // 2000.
    EXPECT_DOUBLE_EQ(t->remainingTime(), 700);
    t->resume();  // at 600: 700 ms left, 1400 real
    rig.runTo(6000);
    EXPECT_EQ(times, (Times{2000, 4000}));
}

TEST_F(PausableTimer, CancelFromInsideTheCallback) {
    int ends = 0;
    // Captured by reference, since the pointers are filled when newTimer returns. No callback runs
    // before the clock is moved.
    PausableTimerPtr endless, last;
    endless = rig.pausable->newTimer(100, mv::Value([&](mv::Args) {
                                         times.push_back(rig.now());
                                         if (times.size() == 2) endless->cancel();
                                     }),
                                     0);
    last = rig.pausable->newTimer(50, mv::Value([&](mv::Args) { last->cancel(); }), 1,
                                  {{}, {}, mv::Value([&](mv::Args) { ++ends; })});
    rig.runTo(1000);
    EXPECT_EQ(times, (Times{100, 200}));
    EXPECT_EQ(ends, 1) << "the last call's onEnd still runs when the callback cancels";

    auto cancelled = make(100, 1, {{}, {}, mv::Value([&](mv::Args) { ++ends; })});
    // Cancelling before the first call skips the end callback, unlike cancelling inside the last
    // one, and a second cancel changes nothing.
    cancelled->cancel();
    cancelled->cancel();
    rig.run(500);
    EXPECT_EQ(ends, 1) << "cancel called onEnd";
    EXPECT_EQ(times.size(), 2u);
}

TEST_F(PausableTimer, ACallbackStillHasItsCapturesAfterCancellingItsOwnTimer) {
    // The callback is the only owner of what it captures: cancelling must not destroy it mid-call.
    PausableTimerPtr t;
    int calls = 0;
    auto held = std::make_shared<int>(0);
    t = rig.pausable->newTimer(100, mv::Value([&t, &calls, held](mv::Args) {
                                   // Cancel comes first on purpose: the two lines after it still
                                   // use captured values.
                                   t->cancel();
                                   ++calls;
                                   ++*held;
                               }),
                               0);
    std::weak_ptr<int> watch = held;
    // From here the callback holds the only reference, so watch expires exactly when the callback
    // is destroyed.
    held.reset();
    rig.runTo(500);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t->shouldRemove());
    EXPECT_TRUE(watch.expired()) << "a cancelled timer kept its callback";
}

TEST_F(PausableTimer, PausedFromItsOwnCallResumesWithAFullPeriod) {
    PausableTimerPtr t;
    t = rig.pausable->newTimer(100, mv::Value([&](mv::Args) {
                                   times.push_back(rig.now());
                                   // A pause during a call finds a period just used up and keeps a
                                   // full one, so the resume at 1000 gives 1100 and not an
                                   // immediate call.
                                   if (times.size() == 1) t->pause();
                               }),
                               0);
    rig.runTo(1000);
    t->resume();
    rig.runTo(1250);
    EXPECT_EQ(times, (Times{100, 1100, 1200}));
}

TEST_F(PausableTimer, PausedDuringTheFirstCallAfterAResumeStaysPaused) {
    PausableTimerPtr t;
    t = rig.pausable->newTimer(100, mv::Value([&](mv::Args) {
                                   times.push_back(rig.now());
                                   // The remainder runs out at 100, where the timer would normally
                                   // go back to its full period. A pause made in that very call
                                   // has to prevent this, or a second time would be recorded.
                                   t->pause();
                               }),
                               0);
    rig.runTo(50);
    t->pause();
    t->resume();  // 50 left: the next call is the single one after a resume
    rig.runTo(1000);
    EXPECT_EQ(times, (Times{100}));
    EXPECT_TRUE(t->paused());
}

TEST_F(PausableTimer, EventCarriesNameAndUserDataAndListenerRecordsGetTimerEnd) {
    auto record = mv::record({{"id", "rec"}});
    mv::Value seenSelf, seenName, seenData;
    // A method on a record gets the record first and the event second; a plain function, as below,
    // gets the event first.
    record->set("timerEnd", mv::Value([&](mv::Args a) {
                    seenSelf = mv::arg(a, 0);
                    seenName = mv::arg(a, 1).table()->get("name");
                    seenData = mv::arg(a, 1).table()->get("userData");
                }));
    auto t = rig.pausable->newTimer(10, mv::Value(record), 1, {"n", 42, {}});
    auto plain = rig.pausable->newTimer(10, mv::Value([&](mv::Args a) {
                                            EXPECT_TRUE(mv::arg(a, 0).table()->get("name").isNil())
                                                << "the engine's event name stays";
                                            times.push_back(1);
                                        }));
    auto odd = rig.pausable->newTimer(10, mv::Value("not callable"), 2);
    rig.run(100);
    EXPECT_EQ(seenSelf, mv::Value(record));
    EXPECT_EQ(seenName, mv::Value("n"));
    EXPECT_EQ(seenData, mv::Value(42));
    EXPECT_EQ(times.size(), 1u);
    EXPECT_EQ(odd->counter(), 2) << "a call to a callback that cannot be called still counts";
}

TEST_F(PausableTimer, NobodyNeedsToHoldARunningTimerAndEndedOnesLeaveTheList) {
    // The returned pointer is dropped at once, so the timer lives on only because the module's
    // list holds it.
    make(100, 2);
    EXPECT_EQ(rig.pausable->timerCount(), 1u);
    rig.runTo(1000);
    EXPECT_EQ(times, (Times{100, 200}));
    EXPECT_EQ(rig.pausable->timerCount(), 0u);
}

TEST_F(PausableTimer, ModuleWidePauseResumeAndCancel) {
    auto a = make(100, 0);
    auto b = make(300, 1);
    // At 50 the timers have 50 and 250 ms left. Resumed at 1000, the first is called at 1050 and
    // 1150, while the second would be due at 1250 and is cancelled before that.
    rig.runTo(50);
    rig.pausable->pauseAllTimers();
    rig.runTo(1000);
    EXPECT_TRUE(times.empty());
    rig.pausable->resumeAllTimers();
    rig.runTo(1150);
    EXPECT_EQ(times, (Times{1050, 1150}));
    rig.pausable->cancelAllTimers();
    rig.runTo(3000);
    EXPECT_EQ(times.size(), 2u);
    EXPECT_TRUE(a->shouldRemove() && b->shouldRemove());
    EXPECT_EQ(rig.pausable->timerCount(), 0u);
}

}  // namespace
