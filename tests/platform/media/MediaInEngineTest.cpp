// Timers and tweens driven by the engine's frame loop, on real display objects.

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <gtest/gtest.h>

using platform::Engine;
using platform::FramePhase;

namespace {

struct Wired {
    Engine engine;
    // Both services are built on the engine's clock, so the engine is declared first and destroyed
    // last.
    platform::TimerService timers{engine.clock()};
    platform::TweenService tweens{engine.clock()};
    Wired() {
        // The steps capture `this`, so a Wired must stay where it was made.
        engine.addFrameStep(FramePhase::Timers, [this](double now) { timers.update(now); });
        engine.addFrameStep(FramePhase::Tweens, [this](double now) { tweens.update(now); });
    }
};

}  // namespace

TEST(MediaInEngine, AZeroTimerStartedByAnEnterFrameListenerFiresOnTheNextFrame) {
    Wired w;
    std::uint64_t startedIn = 0, firedIn = 0;
    mv::Value once;
    once = [&](mv::Args) {
        // The event comes every frame. Only the first one starts a timer.
        if (startedIn != 0) return;
        startedIn = w.engine.frameCount();
        w.timers.start(0, [&](mv::Args) { firedIn = w.engine.frameCount(); });
    };
    w.engine.runtime().addEventListener("enterFrame", once);
    w.engine.runFrames(3);
    // Guards the next check, which would otherwise count from a frame that never was.
    ASSERT_NE(startedIn, 0u);
    EXPECT_EQ(firedIn, startedIn + 1);
}

TEST(MediaInEngine, TweensMoveDisplayObjectsAndEndWhenTheyAreRemoved) {
    Wired w;
    auto rect = w.engine.display().newRect(0, 0, 10, 10);
    mv::Value completedWith;
    platform::TweenParams p;
    p.time = 100;
    p.set("x", 60).set("alpha", 0);
    p.onComplete = [&](mv::Args a) { completedWith = mv::arg(a, 0); };
    w.tweens.to(rect, p);
    // Half of the 100 ms: x is halfway from 0 to 60 and alpha halfway from 1 to 0.
    w.engine.runFrames(3);  // 50 ms
    EXPECT_NEAR(rect->x, 30, 1e-9);
    EXPECT_NEAR(rect->alpha, 0.5, 1e-9);
    w.engine.runFrames(3);
    EXPECT_EQ(rect->x, 60);
    EXPECT_EQ(completedWith, mv::Value(rect)) << "listeners get the display object";

    auto other = w.engine.display().newRect(0, 0, 10, 10);
    // The parameters are used again, so the listener from the first tween is cleared.
    p.onComplete = {};
    auto t = w.tweens.to(other, p);
    w.engine.runFrame();
    other->removeSelf();
    // The tween ends in the update after the removal, long before its 100 ms are over.
    w.engine.runFrame();
    EXPECT_FALSE(t->active());
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}
