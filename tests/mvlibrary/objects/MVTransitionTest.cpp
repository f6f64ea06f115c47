/*
 * Checks tween controls of an owning object on a clock the tests move by hand. Tests start tweens
 * on a Box through an Owner, advance the TimerRig to a time or by a span, and read the box's x to
 * see how far the tween got. The owner needs the Transitions module before it can start a tween,
 * which SetUp takes care of. Progress is linear in the numbers used here, so an expected x is the
 * elapsed share of the way.
 */
#include "mvlibrary/objects/MVTransition.h"

#include "mvlibrary/TimerRig.h"

#include <gtest/gtest.h>

using mvlibrary::TransitionControls;
using mvlibrary::Transitions;

namespace {

struct Box : platform::PropertyTarget {
    double x = 0;
    bool getProperty(std::string_view name, double& out) const override {
        if (name != "x") return false;
        out = x;
        return true;
    }
    bool setProperty(std::string_view name, double value) override {
        if (name != "x") return false;
        x = value;
        return true;
    }
};

struct Owner : TransitionControls {};

class TransitionControlsTest : public ::testing::Test {
protected:
    TimerRig rig;
    std::shared_ptr<Transitions> transitions = std::make_shared<Transitions>(rig.tweenService);
    Owner owner;
    std::shared_ptr<Box> box = std::make_shared<Box>();
    void SetUp() override { owner.addTransitionControlsToTable(transitions); }
    // Time is in the unit of the rig's clock: with toX(100, 1000) a tween from 0 stands at 50
    // after runTo(500).
    static platform::TweenParams toX(double x, double time, mv::Value onCancel = {}) {
        platform::TweenParams p;
        p.time = time;
        p.set("x", x);
        p.onCancel = std::move(onCancel);
        return p;
    }
};

TEST_F(TransitionControlsTest, AnonymousIdsCountUpAndSkipNumbersInUse) {
    EXPECT_EQ(owner.transitionTo(box, toX(10, 100)), mv::Value(1));
    EXPECT_EQ(owner.transitionTo(box, toX(10, 100), 3), mv::Value(3));
    // 3 was taken by hand, so the counter gives 2 here and must step over 3 to 4 next.
    EXPECT_EQ(owner.transitionTo(box, toX(10, 100)), mv::Value(2));
    EXPECT_EQ(owner.transitionTo(box, toX(10, 100)), mv::Value(4));
}

TEST_F(TransitionControlsTest, StartingUnderAnIdInUseCancelsTheFirstTween) {
    int cancels = 0;
    auto first = owner.transitionTo(box, toX(100, 1000, mv::Value([&](mv::Args) { ++cancels; })), "slide");
    rig.runTo(500);
    EXPECT_DOUBLE_EQ(box->x, 50);
    auto second = owner.transitionTo(box, toX(-100, 100), "slide");
    EXPECT_EQ(first, mv::Value("slide"));
    EXPECT_EQ(second, mv::Value("slide"));
    EXPECT_EQ(cancels, 1);
    // The second tween ends at 600 and the first would have ended at 1000 with x at 100, so -100
    // at 2000 shows that the first one stopped.
    rig.runTo(2000);
    EXPECT_DOUBLE_EQ(box->x, -100);
}

TEST_F(TransitionControlsTest, PauseAllThenResumeAllGoOnFromWhereTheyStood) {
    auto other = std::make_shared<Box>();
    owner.transitionTo(box, toX(100, 1000));
    owner.transitionFrom(other, toX(100, 1000), "back");  // 100 -> 0
    rig.runTo(300);
    owner.pauseAllTransitions();
    rig.runTo(5000);
    // 300 of 1000 had passed at the pause, so one box went from 0 to 30 and the other from 100 to
    // 70; the paused 4700 adds nothing.
    EXPECT_DOUBLE_EQ(box->x, 30);
    EXPECT_DOUBLE_EQ(other->x, 70);
    owner.resumeAllTransitions();
    rig.run(350);
    // 30 plus 350/1000 of the way of 100; run adds a span, while runTo goes to an absolute time.
    EXPECT_DOUBLE_EQ(box->x, 65);
    rig.run(1000);
    EXPECT_DOUBLE_EQ(box->x, 100);
    EXPECT_DOUBLE_EQ(other->x, 0);
}

TEST_F(TransitionControlsTest, OneByIdAndMissingIdsDoNothing) {
    owner.transitionTo(box, toX(100, 1000), "a");
    owner.cancelTransition("missing");
    owner.pauseTransition("missing");
    owner.pauseTransition("a");
    rig.runTo(500);
    EXPECT_DOUBLE_EQ(box->x, 0);
    ASSERT_TRUE(owner.transition("a"));
    owner.resumeTransition("a");
    rig.run(100);
    // The tween was paused before any time passed, so only the 100 after the resume count.
    EXPECT_DOUBLE_EQ(box->x, 10);
    owner.cancelTransition("a");
    EXPECT_FALSE(owner.transition("a"));
    rig.run(2000);
    EXPECT_DOUBLE_EQ(box->x, 10);
}

TEST_F(TransitionControlsTest, CancelAllStopsEveryTweenAndBookedHandlesCount) {
    auto handle = transitions->to(box, toX(100, 1000));
    EXPECT_EQ(owner.addTransitionHandle(handle), mv::Value(1));
    owner.transitionTo(std::make_shared<Box>(), toX(5, 100), "b");
    owner.cancelAllTransitions();
    EXPECT_FALSE(handle->active());
    EXPECT_TRUE(owner.transition(1)) << "held by the caller, so still in the book";
    EXPECT_FALSE(owner.transition("b")) << "held by nobody: dropped out";
    rig.run(2000);
    EXPECT_DOUBLE_EQ(box->x, 0);
}

TEST_F(TransitionControlsTest, DestroyingTheOwnerEndsItsTweensWithoutCallingTheirListeners) {
    // The owner's own parts are gone by the time its book is closed: no listener may reach them.
    struct Keeper : TransitionControls {
        std::vector<int> seen;
    };
    int cancels = 0;
    {
        // The inner scope destroys the keeper halfway through the tween, while box and cancels
        // live on to be checked.
        Keeper keeper;
        keeper.addTransitionControlsToTable(transitions);
        keeper.transitionTo(box, toX(100, 1000, mv::Value([&](mv::Args) {
                                         ++cancels;
                                         keeper.seen.push_back(1);
                                     })));
        rig.runTo(500);
    }
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(rig.engineTweens.activeCount(), 0u);
    rig.runTo(2000);
    EXPECT_DOUBLE_EQ(box->x, 50) << "a tween of a destroyed owner went on";
}

TEST_F(TransitionControlsTest, ControlsNeedTheirModule) {
    Owner bare;
    EXPECT_THROW(bare.transitionTo(box, toX(1, 1)), mv::Error);
    bare.cancelAllTransitions();  // nothing booked: nothing to do
}

}  // namespace
