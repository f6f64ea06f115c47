/*
 * Checks how a touch lock, an unseen rectangle laid over a group's children, is measured, placed
 * and removed. The geometry is first tested as plain arithmetic. The fixture then builds a real
 * engine with a wide window, locks a group through the locker and sends touches, taps and keys
 * through the engine's input. Counters on the rectangles under test show what got past the lock. A
 * group has at most one recorded lock, and both unlocking and locking again act on that record.
 */
#include "mvlibrary/ui/MVTouchLocker.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::LockGeometry;
using mvlibrary::MVTouchLocker;

namespace {

struct GeometryCase {
    const char* what;
    double margin, baseWidth, baseHeight, left, top;
    LockGeometry expected;
};

// Each corner is rounded first and the margin taken off after: 20.6 becomes 21, then 21 - 8 = 13.
// The size is not rounded, so 568.89 with margin 8 gives 584.89. Halves go up even below zero
// (-1.5 gives -1), and the step to the next unit already happens somewhere between .4999 and
// .49999.
TEST(TouchLockGeometry, SizeGrowsByTwoMarginsAndTheCornerIsBroughtToWholeUnits) {
    const GeometryCase cases[] = {
        {"screen, no margin", 0, 480, 320, 0, 0, {0, 0, 480, 320}},
        {"screen, margin 8", 8, 480, 320, 0, 0, {-8, -8, 496, 336}},
        {"corner 10.4, 20.6", 0, 50, 60, 10.4, 20.6, {10, 21, 50, 60}},
        {"corner 10.4, 20.6, margin 8", 8, 50, 60, 10.4, 20.6, {2, 13, 66, 76}},
        {".49999 above goes up", 0, 10, 10, 0.49999, 3.49999, {1, 4, 10, 10}},
        {".4999 above stays", 0, 10, 10, 0.4999, 3.4999, {0, 3, 10, 10}},
        {"letterbox corner", 8, 568.89, 320, -44.44, 0, {-52, -8, 584.89, 336}},
        {"half below zero", 0, 10, 10, -0.5, -1.5, {0, -1, 10, 10}},
    };
    for (const auto& c : cases) {
        const LockGeometry g = mvlibrary::lockGeometry(c.margin, c.baseWidth, c.baseHeight, c.left, c.top);
        EXPECT_DOUBLE_EQ(g.x, c.expected.x) << c.what;
        EXPECT_DOUBLE_EQ(g.y, c.expected.y) << c.what;
        EXPECT_DOUBLE_EQ(g.width, c.expected.width) << c.what;
        EXPECT_DOUBLE_EQ(g.height, c.expected.height) << c.what;
    }
}

class TouchLocker : public ::testing::Test {
protected:
    // A wide window: the screen reaches beyond the 480 × 320 content area left and right.
    static platform::EngineOptions wide() {
        // 720 / 320 = 2.25 pixels per unit, so 1280 pixels span 568.89 units and the screen starts
        // at (480 - 568.89) / 2 = -44.44.
        platform::EngineOptions o;
        o.pixelWidth = 1280;
        o.pixelHeight = 720;
        return o;
    }

    // A rectangle under test in `group` that counts the touches and taps it gets.
    std::shared_ptr<platform::Rect> target(platform::Group& group, double x, double y) {
        auto r = engine.display().newRect(x, y, 40, 40, &group);
        r->addEventListener("touch", [this](mv::Args) {
            ++touches;
            // Answering true takes the touch, so it does not travel on to the runtime's listeners.
            return true;
        });
        r->addEventListener("tap", [this](mv::Args) {
            ++taps;
            return true;
        });
        return r;
    }
    // One call that reaches a target adds two to touches, for the two phases, and one to taps.
    void tapAt(double x, double y) {
        engine.input().touch("began", x, y);
        engine.input().touch("ended", x, y);
    }

    // The engine has to stay the first member: the initialisers of locker and group below use it,
    // and members are built in declaration order.
    platform::Engine engine{wide()};
    std::shared_ptr<MVTouchLocker> locker = MVTouchLocker::of(engine);
    std::shared_ptr<platform::Group> group = engine.display().newGroup();
    int touches = 0, taps = 0;
};

TEST_F(TouchLocker, AGlobalLockCoversTheScreenAndTheMarginBeyondIt) {
    ASSERT_TRUE(locker);
    const auto screen = mvlibrary::screen::currentScreen(engine);
    ASSERT_LT(screen.screenLeft, -40);  // the wide window's screen begins left of the content area

    for (double margin : {0.0, 8.0}) {
        // The second pass locks a group that is still locked, so the bounds read below must be
        // those of the new lock with margin 8.
        locker->lockGlobalTouch(*group, margin);
        const auto lock = locker->touchLock(*group);
        ASSERT_TRUE(lock);
        const platform::Bounds b = lock->contentBounds();
        EXPECT_DOUBLE_EQ(b.xMin, mvlibrary::toWholeUnits(screen.screenLeft) - margin) << margin;
        EXPECT_DOUBLE_EQ(b.yMin, mvlibrary::toWholeUnits(screen.screenTop) - margin) << margin;
        EXPECT_DOUBLE_EQ(b.width(), screen.screenWidth + 2 * margin) << margin;
        EXPECT_DOUBLE_EQ(b.height(), screen.screenHeight + 2 * margin) << margin;
        EXPECT_FALSE(lock->isVisible);
        // An object that is not visible gets touches only when it is marked hit testable; without
        // this flag the lock would block nothing.
        EXPECT_TRUE(lock->isHitTestable);
    }
}

TEST_F(TouchLocker, ALocalLockCoversTheGroupsBoundsFromItsWholeCorner) {
    auto child = std::make_shared<platform::Rect>(30, 40);
    // With the anchor at 0 the child's x and y are its top left corner, so the group's own bounds
    // start at exactly (10.4, 20.6).
    child->anchorX = child->anchorY = 0;
    child->x = 10.4;
    child->y = 20.6;
    group->insert(child);
    group->x = 100;  // the corner is brought into the group's own coordinates
    group->y = 50;

    locker->lockLocalTouch(*group, 8);
    const auto lock = locker->touchLock(*group);
    ASSERT_TRUE(lock);
    EXPECT_DOUBLE_EQ(lock->x, 10 - 8);
    EXPECT_DOUBLE_EQ(lock->y, 21 - 8);
    EXPECT_DOUBLE_EQ(lock->width(), 30 + 16);
    EXPECT_DOUBLE_EQ(lock->height(), 40 + 16);
    EXPECT_EQ(group->child(group->numChildren() - 1), lock);  // on top
}

TEST_F(TouchLocker, LockingTwiceLeavesTheSecondLockAndOneUnlockFreesTheGroup) {
    target(*group, 240, 160);
    locker->lockGlobalTouch(*group, 8);
    // Holding the pointer keeps the replaced lock alive, so the two can be compared and the first
    // asked whether it was removed.
    const auto first = locker->touchLock(*group);
    locker->lockGlobalTouch(*group, 8);
    const auto second = locker->touchLock(*group);

    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->removed());
    EXPECT_EQ(group->numChildren(), 2u);  // the target and one lock

    locker->unlockTouch(*group);
    EXPECT_FALSE(locker->touchLock(*group));
    EXPECT_TRUE(second->removed());
    EXPECT_EQ(group->numChildren(), 1u);
    tapAt(240, 160);
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(taps, 1);
}

TEST_F(TouchLocker, UnlockingAGroupThatWasNeverLockedChangesNothing) {
    auto child = target(*group, 240, 160);
    locker->unlockTouch(*group);
    EXPECT_EQ(group->numChildren(), 1u);
    EXPECT_FALSE(child->removed());
}

TEST_F(TouchLocker, ALockSwallowsTouchesAndTapsButKeysPass) {
    target(*group, 240, 160);
    int keys = 0, runtimeTouches = 0;
    engine.runtime().addEventListener("key", [&](mv::Args) { ++keys; });
    engine.runtime().addEventListener("touch", [&](mv::Args) { ++runtimeTouches; });
    locker->lockGlobalTouch(*group, 8);

    tapAt(240, 160);
    // The lock starts at -44 - 8 = -52 and at -8, so this point is left of the screen's edge at
    // -44.44 but still on the lock.
    tapAt(-50, -5);  // beyond the content area, inside the margin
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(runtimeTouches, 0);  // taken by the lock, not left to the program
    engine.input().key("down", "back");
    engine.input().key("up", "back");
    EXPECT_EQ(keys, 2);
}

TEST_F(TouchLocker, ChildrenInsertedAfterTheLockLieAboveItAndTakeTouches) {
    target(*group, 100, 100);
    locker->lockGlobalTouch(*group, 8);
    // Later children lie above earlier ones, and the lock is not moved back to the top when
    // something is inserted after it.
    target(*group, 300, 200);

    tapAt(100, 100);
    EXPECT_EQ(touches, 0);
    tapAt(300, 200);
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(taps, 1);
}

TEST_F(TouchLocker, FreeStandingLockersAreNeitherInsertedNorRecorded) {
    const auto global = locker->newGlobalLocker(8);
    const auto local = MVTouchLocker::newLocalLocker(*group, 8);
    EXPECT_EQ(global->parent(), nullptr);
    EXPECT_EQ(local->parent(), nullptr);
    // Inserting by hand makes the rectangle a child but not the group's recorded lock, which is
    // what touchLock and unlockTouch look up.
    group->insert(global);
    EXPECT_FALSE(locker->touchLock(*group));
    locker->unlockTouch(*group);  // not the group's recorded lock: it stays
    EXPECT_FALSE(global->removed());
}

}  // namespace
