/*
 * Runs a tween service against a clock that moves only when a test moves it, so every expected
 * value can be worked out by hand. A test fills in TweenParams, starts a tween with to, from or
 * dissolve, then steps frames and compares the box's properties. World holds the clock, the
 * service and a box. Log turns listener calls into a string of letters, so one comparison checks
 * which calls came, how often and in what order.
 */
#include "platform/time/Tweens.h"

#include "support/PropertyBox.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using platform::ManualClock;
using platform::TweenParams;
using platform::TweenService;
namespace easing = platform::easing;

namespace {

// A display-object stand-in: x, y and alpha, removable.
struct Box final : testing_support::PropertyBox {
    // x and y start at 0 and alpha at 1, so in most tests a linear x equals the elapsed share of
    // its target, and a fade to 0 has something to change.
    Box() : PropertyBox({{"x", 0}, {"y", 0}, {"alpha", 1}}) {}
    double x() const { return (*this)["x"]; }
};

// The clock is declared before the service because the service is built from it.
struct World {
    ManualClock clock;
    TweenService tweens{clock};
    std::shared_ptr<Box> box = std::make_shared<Box>();
    // One call is one frame, however long: the clock moves first, then a single update sees the
    // new time. step(150) is therefore one jump, not several small frames.
    void step(double ms) {
        clock.advance(ms);
        tweens.update(clock.nowMs());
    }
};

// Counts listener calls by name and checks that each got the box.
struct Log {
    // Letters in order of arrival: s start, c complete, x cancel, p pause, r resume, n repeat.
    // "snnc" reads as a start, two repeats and a completion.
    std::string calls;
    // The returned function keeps a pointer to this Log, so the Log must stay in place as long as
    // a tween can still call it.
    mv::Value listener(char tag, const std::shared_ptr<Box>& box) {
        return [this, tag, expected = mv::Value(box)](mv::Args a) {
            EXPECT_EQ(mv::arg(a, 0), expected);
            calls += tag;
        };
    }
    void attach(TweenParams& p, const std::shared_ptr<Box>& box) {
        p.onStart = listener('s', box);
        p.onComplete = listener('c', box);
        p.onCancel = listener('x', box);
        p.onPause = listener('p', box);
        p.onResume = listener('r', box);
        p.onRepeat = listener('n', box);
    }
};

}  // namespace

TEST(Tweens, ValuesAtChosenFramesFollowTheEasing) {
    for (const char* name : {"linear", "outQuad", "inOutSine", "outBack"}) {
        World w;
        w.box->props["x"] = 100;
        TweenParams p;
        p.time = 1000;
        p.transition = easing::byName(name);
        p.set("x", 300).set("alpha", 0);
        w.tweens.to(w.box, p);
        // Stops at 900 ms, so that the last frame can jump past the end instead of landing on it.
        for (int frame = 1; frame <= 9; ++frame) {
            w.step(100);
            // The easing takes elapsed time, duration, start value and change. x goes from 100 to
            // 300, so the change is 200: linear at frame 3 gives 100 + 200 * 0.3 = 160.
            EXPECT_NEAR(w.box->x(), easing::byName(name)(frame * 100.0, 1000, 100, 200), 1e-9)
                << name << " frame " << frame;
        }
        w.step(150);  // past the end: exactly the end values
        EXPECT_EQ(w.box->x(), 300) << name;
        EXPECT_EQ(w.box->props["alpha"], 0) << name;
        EXPECT_EQ(w.tweens.activeCount(), 0u);
    }
}

TEST(Tweens, DefaultTimeIs500AndEasingIsLinear) {
    World w;
    w.tweens.to(w.box, TweenParams{}.set("x", 10));
    // Half of the default 500 ms, so half of the way to 10.
    w.step(250);
    EXPECT_DOUBLE_EQ(w.box->x(), 5);
    w.step(250);
    EXPECT_DOUBLE_EQ(w.box->x(), 10);
}

TEST(Tweens, DelayWaitsAndStartValuesAreReadWhenTheRunBegins) {
    World w;
    Log log;
    TweenParams p;
    p.time = 100;
    p.delay = 200;
    p.set("x", 50);
    log.attach(p, w.box);
    w.tweens.to(w.box, p);
    w.step(100);
    EXPECT_EQ(log.calls, "");
    w.box->props["x"] = 30;  // moved during the delay: the run starts from here
    // The clock now stands at 200, exactly the end of the delay: the run starts with no time
    // elapsed, so onStart is called and x still has its start value.
    w.step(100);
    EXPECT_EQ(log.calls, "s");
    EXPECT_DOUBLE_EQ(w.box->x(), 30);
    // Halfway from 30 to 50. Had the start value been read when the tween was made, x would be 25
    // here.
    w.step(50);
    EXPECT_DOUBLE_EQ(w.box->x(), 40);
    w.step(50);
    EXPECT_EQ(log.calls, "sc");
}

TEST(Tweens, DeltaMakesValuesRelativeAndFromGoesBackToThePresentValues) {
    // `given` is the value put into the params; the other two numbers are x after 50 and 100 ms.
    struct Case {
        bool from, delta;
        double given, firstFrame, end;
    };
    // x starts at 10; runs of 100 ms, first frame at 50 ms.
    const Case cases[] = {
        {false, false, 50, 30, 50},  // to 50
        {false, true, 50, 35, 60},   // to 10 + 50
        {true, false, 50, 30, 10},   // from 50 back to 10
        {true, true, 50, 35, 10},    // from 10 + 50 back to 10
    };
    for (const auto& c : cases) {
        World w;
        w.box->props["x"] = 10;
        TweenParams p;
        p.time = 100;
        p.delta = c.delta;
        p.set("x", c.given);
        if (c.from) {
            w.tweens.from(w.box, p);
            EXPECT_EQ(w.box->x(), c.delta ? 60 : 50) << "from sets its values at once";
        } else {
            w.tweens.to(w.box, p);
        }
        w.step(50);
        // The frame at 50 ms lies midway between start and end: 10 to 60 and 60 back to 10 both
        // give 35.
        EXPECT_DOUBLE_EQ(w.box->x(), c.firstFrame) << c.from << c.delta;
        w.step(50);
        EXPECT_DOUBLE_EQ(w.box->x(), c.end) << c.from << c.delta;
    }
}

TEST(Tweens, IterationsRestartEachRunAndRepeatBetweenRuns) {
    World w;
    Log log;
    TweenParams p;
    p.time = 100;
    p.iterations = 3;
    p.set("x", 100);
    log.attach(p, w.box);
    auto t = w.tweens.to(w.box, p);
    w.step(50);
    EXPECT_DOUBLE_EQ(w.box->x(), 50);
    // A frame that crosses the end of a run carries the rest over: 125 - 100 leaves 25 ms, and x
    // counts again from its first start value, 0.
    w.step(75);  // 125: second run, 25 in
    EXPECT_DOUBLE_EQ(w.box->x(), 25);
    EXPECT_EQ(log.calls, "sn");
    w.step(100);  // 225: third run
    EXPECT_DOUBLE_EQ(w.box->x(), 25);
    w.step(75);  // 300: done
    EXPECT_EQ(w.box->x(), 100);
    // Three runs give two repeats, since the last run ends in onComplete instead.
    EXPECT_EQ(log.calls, "snnc");
    EXPECT_EQ(t->completedRuns(), 3);
    EXPECT_FALSE(t->active());
}

TEST(Tweens, EndlessIterationsKeepRunningWithoutDrift) {
    World w;
    Log log;
    TweenParams p;
    p.time = 100;
    p.iterations = -1;
    p.set("x", 100);
    log.attach(p, w.box);
    auto t = w.tweens.to(w.box, p);
    // 15 does not divide 100, so frames straddle the run ends. If the rest were dropped at each
    // end, a run would take 7 frames (105 ms) and only 9 would be complete after 67 frames.
    for (int i = 0; i < 67; ++i)
        w.step(15);  // 1005 ms
    EXPECT_TRUE(t->active());
    EXPECT_EQ(t->completedRuns(), 10);
    EXPECT_NEAR(w.box->x(), 5, 1e-9);  // 5 ms into the eleventh run
    EXPECT_EQ(log.calls, "s" + std::string(10, 'n'));
}

TEST(Tweens, PauseKeepsProgressAndResumeGoesOnFromThere) {
    World w;
    Log log;
    TweenParams p;
    p.time = 1000;
    p.set("x", 1000);
    log.attach(p, w.box);
    auto t = w.tweens.to(w.box, p);
    w.step(300);
    EXPECT_TRUE(w.tweens.pause(t));
    EXPECT_FALSE(w.tweens.pause(t));  // already paused: no second onPause
    // Time spent paused does not count: x stays at 300, and the next 200 ms bring it to 500.
    w.step(500);
    EXPECT_DOUBLE_EQ(w.box->x(), 300);
    EXPECT_TRUE(w.tweens.resume(t));
    EXPECT_FALSE(w.tweens.resume(t));
    w.step(200);
    EXPECT_DOUBLE_EQ(w.box->x(), 500);
    // 999 ms of running time, one short of the end. The last step completes the tween at 1000 ms
    // of running time, while the clock stands at 1500.
    w.step(499);
    EXPECT_TRUE(t->active());
    w.step(1);
    EXPECT_EQ(w.box->x(), 1000);
    EXPECT_EQ(log.calls, "sprc");
}

TEST(Tweens, CancelCallsOnCancelOnlyAndLeavesValuesWhereTheyAre) {
    World w;
    Log log;
    TweenParams p;
    p.time = 100;
    p.set("x", 100);
    log.attach(p, w.box);
    auto t = w.tweens.to(w.box, p);
    w.step(40);
    EXPECT_TRUE(w.tweens.cancel(t));
    // A second cancel reports false and adds no second x to the log.
    EXPECT_FALSE(w.tweens.cancel(t));
    w.step(100);
    EXPECT_DOUBLE_EQ(w.box->x(), 40);
    EXPECT_EQ(log.calls, "sx");

    // A completed tween cannot be cancelled: nothing is called.
    Log done;
    TweenParams q;
    q.time = 10;
    q.set("x", 5);
    done.attach(q, w.box);
    auto u = w.tweens.to(w.box, q);
    // Longer than the tween's 10 ms, so it has completed before the cancel below.
    w.step(20);
    EXPECT_FALSE(w.tweens.cancel(u));
    EXPECT_EQ(done.calls, "sc");
}

TEST(Tweens, PauseResumeAndCancelByTargetOrAll) {
    World w;
    auto other = std::make_shared<Box>();
    int cancels = 0;
    mv::Value onCancel = [&](mv::Args) { ++cancels; };
    auto start = [&](const std::shared_ptr<Box>& b) {
        TweenParams p;
        p.time = 1000;
        p.onCancel = onCancel;
        p.set("x", 1000);
        return w.tweens.to(b, p);
    };
    // Two tweens of the same property on one box: the second does not replace the first, so the
    // counts below are 2 for this box.
    start(w.box);
    start(w.box);
    start(other);
    // Given a target instead of a tween, the call acts on all of that target's tweens and returns
    // how many it changed.
    EXPECT_EQ(w.tweens.pause(w.box.get()), 2);
    w.step(100);
    EXPECT_EQ(w.box->x(), 0);
    EXPECT_DOUBLE_EQ(other->x(), 100);
    EXPECT_EQ(w.tweens.resume(w.box.get()), 2);
    EXPECT_EQ(w.tweens.pauseAll(), 3);
    EXPECT_EQ(w.tweens.resumeAll(), 3);
    EXPECT_EQ(w.tweens.cancel(other.get()), 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(w.tweens.cancelAll(), 2);
    EXPECT_EQ(cancels, 3);
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}

TEST(Tweens, ATargetThatIsGoneEndsItsTweensWithoutListeners) {
    World w;
    Log log;
    TweenParams p;
    p.time = 100;
    p.set("x", 100);
    log.attach(p, w.box);
    auto t = w.tweens.to(w.box, p);
    w.step(10);
    // The test still owns the box; only its flag says that it is gone. The next update drops the
    // tween without writing x and calls neither onComplete nor onCancel.
    w.box->isAlive = false;
    w.step(10);
    EXPECT_FALSE(t->active());
    EXPECT_DOUBLE_EQ(w.box->x(), 10);
    EXPECT_EQ(log.calls, "s");
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}

TEST(Tweens, RecordFormWithEasingValueAndTableListener) {
    World w;
    const auto easings = easing::makeTable();
    auto listener = mv::table();
    mv::Value completedWith;
    // A table listener is called through its entry named after the event, with the table itself
    // first and the target second. A plain function gets the target first.
    listener->set("onComplete", [&](mv::Args a) {
        EXPECT_EQ(mv::arg(a, 0), mv::Value(listener));
        completedWith = mv::arg(a, 1);
    });
    auto record = mv::record({{"time", 200},
                              {"transition", easings->get("inQuad")},
                              {"x", 40},
                              {"alpha", 0},
                              {"width", 9},  // not a property of the box: ignored
                              {"onComplete", listener}});
    w.tweens.to(w.box, TweenParams::fromTable(*record));
    w.step(100);
    // inQuad squares the elapsed share: 0.5 becomes 0.25, so x is 40 * 0.25 = 10 and alpha is 1 -
    // 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(w.box->x(), 10);
    EXPECT_DOUBLE_EQ(w.box->props["alpha"], 0.75);
    w.step(100);
    EXPECT_EQ(completedWith, mv::Value(w.box));
}

TEST(Tweens, ATweenStartedByAListenerIsSteppedFromTheNextFrame) {
    World w;
    TweenParams second;
    second.time = 100;
    second.set("y", 100);
    TweenParams first;
    first.time = 50;
    first.set("x", 50);
    // Runs inside the service's update, so it adds a tween while the others are being stepped.
    first.onComplete = [&](mv::Args) { w.tweens.to(w.box, second); };
    w.tweens.to(w.box, first);
    w.step(50);
    EXPECT_EQ(w.box->x(), 50);
    EXPECT_EQ(w.box->props["y"], 0);
    w.step(50);  // its clock started when it was made
    EXPECT_DOUBLE_EQ(w.box->props["y"], 50);
}

TEST(Tweens, AZeroTimeTweenCompletesOnItsFirstFrame) {
    World w;
    Log log;
    TweenParams p;
    p.time = 0;
    p.set("alpha", 0);
    log.attach(p, w.box);
    w.tweens.to(w.box, p);
    // Starting the tween writes nothing, even with no time to run: the value changes with the
    // first update.
    EXPECT_EQ(w.box->props["alpha"], 1);
    w.step(16);
    EXPECT_EQ(w.box->props["alpha"], 0);
    EXPECT_EQ(log.calls, "sc");
}

TEST(Tweens, AListenerMayCancelItsOwnTweenWhileItRuns) {
    // The listener's own captures must outlive the cancel that releases the tween's listeners.
    for (const std::string which : {"onStart", "onRepeat", "onPause", "onResume"}) {
        SCOPED_TRACE(which);
        World w;
        // The listener needs the tween's handle before the tween exists, so both share a slot that
        // is filled once to() returns.
        auto handle = std::make_shared<platform::TweenPtr>();
        std::string seen;
        TweenParams p;
        p.time = 50;
        p.iterations = 3;
        p.set("x", 50);
        // Only the tween holds the listener, as when a caller writes it straight into the params.
        mv::Value& slot = which == "onStart"    ? p.onStart
                          : which == "onRepeat" ? p.onRepeat
                          : which == "onPause"  ? p.onPause
                                                : p.onResume;
        // Forty characters are more than common string implementations store inline, so the text
        // lives on the heap, and reading it after the cancel would touch freed memory if the
        // captures had gone.
        slot = [&w, &seen, handle, word = std::string(40, 'w')](mv::Args) {
            w.tweens.cancel(*handle);
            seen = word;
        };
        *handle = w.tweens.to(w.box, std::move(p));
        w.step(20);
        w.tweens.pause(*handle);
        w.tweens.resume(*handle);
        // Brings the running time to 60 ms, past the first run's end, which triggers onRepeat.
        // Three runs last 150 ms, so a tween that is inactive here was cancelled, not completed.
        w.step(40);
        EXPECT_EQ(seen, std::string(40, 'w'));
        EXPECT_FALSE((*handle)->active());
    }
}

// A listener that drives the service again from inside its frame changes nothing: the frame under way
// steps every tween once, at its own time.
TEST(Tweens, AnUpdateFromInsideAListenerDoesNothing) {
    World w;
    auto other = std::make_shared<Box>();
    TweenParams first;
    first.time = 100;
    first.set("alpha", 0);
    // Asks for a time 500 ms ahead. If this took effect, the other box's x would be 600 after the
    // first step instead of 100.
    first.onComplete = [&w](mv::Args) { w.tweens.update(w.clock.nowMs() + 500); };
    w.tweens.to(w.box, first);
    TweenParams second;
    second.time = 1000;
    second.set("x", 1000);
    w.tweens.to(other, second);

    w.step(100);
    EXPECT_EQ(w.box->props["alpha"], 0);
    EXPECT_DOUBLE_EQ(other->x(), 100);
    w.step(100);
    EXPECT_DOUBLE_EQ(other->x(), 200);
    EXPECT_EQ(w.tweens.activeCount(), 1u);
}

TEST(Tweens, ADissolveFadesOneTargetOutAndTheOtherInUnderOneHandle) {
    World w;
    auto destination = std::make_shared<Box>();
    // A value other than 1 shows that the fade starts from the alpha the box has.
    w.box->props["alpha"] = 0.8;
    auto handle = w.tweens.dissolve(w.box, destination, 1000, 500);
    EXPECT_DOUBLE_EQ((*destination)["alpha"], 0);  // hidden from the call on
    w.step(500);
    EXPECT_DOUBLE_EQ((*w.box)["alpha"], 0.8);  // the delay
    w.step(500);
    // 500 ms into the 1000 ms fade: 0.8 has halved to 0.4, while the destination has risen from 0
    // to half of its 1.
    EXPECT_DOUBLE_EQ((*w.box)["alpha"], 0.4);
    EXPECT_DOUBLE_EQ((*destination)["alpha"], 0.5);
    // One cancel also stops the destination's fade, which stays at 0.5 through the next second.
    w.tweens.cancel(handle);
    w.step(1000);
    EXPECT_DOUBLE_EQ((*destination)["alpha"], 0.5);
    EXPECT_FALSE(handle->active());
}

TEST(Tweens, ADissolveRunsToItsEnd) {
    World w;
    auto destination = std::make_shared<Box>();
    auto handle = w.tweens.dissolve(w.box, destination, 300);
    // No delay was given, so 400 ms passes the end of the 300 ms fade: both alphas land on their
    // end values and the handle turns inactive by itself.
    w.step(400);
    EXPECT_DOUBLE_EQ((*w.box)["alpha"], 0);
    EXPECT_DOUBLE_EQ((*destination)["alpha"], 1);
    EXPECT_FALSE(handle->active());
}
