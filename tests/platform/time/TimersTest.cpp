#include "platform/time/Timers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::ManualClock;
using platform::TimerService;

namespace {

// A 60 fps frame loop over a manual clock.
struct Frames {
    ManualClock clock;
    TimerService timers{clock};
    int frame = 0;
    void step(double ms = 1000.0 / 60.0) {
        clock.advance(ms);
        ++frame;
        timers.update(clock.nowMs());
    }
    void run(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
};

}  // namespace

TEST(Timers, ZeroDelayFiresOnTheNextFrameNeverInsideTheStartingCall) {
    Frames f;
    std::vector<int> firedAt;
    f.timers.start(0, [&](mv::Args) { firedAt.push_back(f.frame); });
    EXPECT_TRUE(firedAt.empty());
    f.step();
    EXPECT_EQ(firedAt, std::vector<int>{1});

    // Started from inside a timer call of frame 2: not run by that frame's pass.
    f.timers.start(0, [&](mv::Args) { f.timers.start(0, [&](mv::Args) { firedAt.push_back(f.frame); }); });
    f.step();
    EXPECT_EQ(firedAt, std::vector<int>{1});
    f.step();
    EXPECT_EQ(firedAt, (std::vector<int>{1, 3}));
}

TEST(Timers, ATimerStartedBetweenFramesAtTheFrameTimeWaitsForALaterFrame) {
    // The frame loop may deliver input before it runs the timers; a 0 ms timer started by that
    // input at the frame's own time still waits for the next frame.
    Frames f;
    f.clock.advance(16);
    int calls = 0;
    f.timers.start(0, [&](mv::Args) { ++calls; });
    f.timers.update(f.clock.nowMs());
    EXPECT_EQ(calls, 0);
    f.step();
    EXPECT_EQ(calls, 1);
}

TEST(Timers, RepeatsAreDueOnThePreviousDuePlusTheDelayWithoutDrift) {
    Frames f;
    std::vector<double> times;
    f.timers.start(
        100, [&](mv::Args a) { times.push_back(mv::arg(a, 0).table()->number("time")); }, 0);
    for (int i = 0; i < 67; ++i)
        f.step(15);  // 1005 ms
    // Each call comes on the first frame at or after 100, 200, ..., 1000 ms: ten calls. A timer that
    // counted its delay from each call's frame (105, 210, ...) would have made only nine.
    ASSERT_EQ(times.size(), 10u);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double due = 100.0 * static_cast<double>(i + 1);
        EXPECT_GE(times[i], due - 1e-9) << i;
        EXPECT_LT(times[i], due + 15) << i;
    }
}

TEST(Timers, FiresAtMostOncePerFrameAndCatchesUpAfterALongFrame) {
    Frames f;
    int calls = 0;
    f.timers.start(
        10, [&](mv::Args) { ++calls; }, 0);
    f.step(100);  // ten periods passed
    EXPECT_EQ(calls, 1);
    f.step(1);
    EXPECT_EQ(calls, 2);  // the second period was already due
}

TEST(Timers, CancelledBeforeFiringNeverFiresEvenWhenDueInTheSameFrame) {
    Frames f;
    std::string order;
    platform::EngineTimerPtr second;
    f.timers.start(50, [&](mv::Args) {
        order += "a";
        EXPECT_TRUE(f.timers.cancel(second));
    });
    second = f.timers.start(50, [&](mv::Args) { order += "b"; });
    auto third = f.timers.start(10, [&](mv::Args) { order += "c"; });
    EXPECT_TRUE(f.timers.cancel(third));
    EXPECT_FALSE(f.timers.cancel(third));  // already cancelled
    f.step(60);
    f.step(60);
    EXPECT_EQ(order, "a");
    EXPECT_FALSE(second->active());
    EXPECT_EQ(f.timers.activeCount(), 0u);
}

TEST(Timers, CountsCallsAndEndsAfterTheLastOne) {
    struct Case {
        int iterations;
        int expectedCalls;  // within 20 periods
        bool activeAfter;
    };
    for (const Case c : {Case{1, 1, false}, Case{3, 3, false}, Case{0, 20, true}, Case{-1, 20, true}}) {
        Frames f;
        std::vector<double> counts;
        auto t = f.timers.start(
            10, [&](mv::Args a) { counts.push_back(mv::arg(a, 0).table()->number("count")); }, c.iterations);
        for (int i = 0; i < 20; ++i)
            f.step(10);
        EXPECT_EQ(static_cast<int>(counts.size()), c.expectedCalls) << c.iterations;
        for (std::size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ(counts[i], static_cast<double>(i + 1));
        EXPECT_EQ(t->active(), c.activeAfter);
        EXPECT_EQ(t->count(), c.expectedCalls);
    }
}

TEST(Timers, EventIsATimerRecordWithTheHandleAsSourceAndTableListenersGetTheirMethod) {
    Frames f;
    auto listener = mv::table();
    mv::TablePtr seen;
    mv::Value seenSelf;
    listener->set("timer", [&](mv::Args a) {
        seenSelf = mv::arg(a, 0);
        seen = mv::arg(a, 1).table();
    });
    auto t = f.timers.start(30, listener);
    f.step(40);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seenSelf, mv::Value(listener));
    EXPECT_EQ(seen->string("name"), "timer");
    EXPECT_EQ(seen->number("count"), 1);
    EXPECT_EQ(seen->number("time"), 40);
    EXPECT_EQ(seen->get("source").as<platform::EngineTimer>(), t);
}

TEST(Timers, ManyTimersFireInOrderOfDueTimeThenOfStarting) {
    Frames f;
    std::vector<int> order;
    for (int i = 0; i < 200; ++i) {
        // Due times 100 ... 0 in steps, pairs sharing a due time.
        f.timers.start(static_cast<double>((199 - i) / 2), [&order, i](mv::Args) { order.push_back(i); });
    }
    EXPECT_EQ(f.timers.activeCount(), 200u);
    f.step(200);
    ASSERT_EQ(order.size(), 200u);
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        const int a = order[k], b = order[k + 1];
        const int dueA = (199 - a) / 2, dueB = (199 - b) / 2;
        EXPECT_TRUE(dueA < dueB || (dueA == dueB && a < b)) << a << " before " << b;
    }
    EXPECT_EQ(f.timers.activeCount(), 0u);
}

TEST(Timers, ATimerCanCancelItselfAndReleasesItsListener) {
    Frames f;
    int calls = 0;
    auto holder = std::make_shared<platform::EngineTimerPtr>();
    *holder = f.timers.start(
        10,
        [&calls, &f, holder](mv::Args) {
            if (++calls == 2) f.timers.cancel(*holder);
        },
        0);
    std::weak_ptr<platform::EngineTimerPtr> weak = holder;
    holder.reset();  // only the listener holds it now: a cycle timer -> listener -> holder -> timer
    f.run(10);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(weak.expired());  // cancelling broke the cycle
}
