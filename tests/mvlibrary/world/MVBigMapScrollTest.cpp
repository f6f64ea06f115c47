/*
 * Drives an MVBigMapScroll by hand-made touch events and frame times and checks where the map ends
 * up. make() builds a map, puts it on the stage and attaches scrolling with a 480 × 320 view;
 * events then go straight to hitAreaTouch, so a drag is a began, some moved and an ended with
 * increasing ids or times as the test needs. Results are read from the map's content bounds and
 * scale, from the fling state and from what the hooks were given.
 */
#include "mvlibrary/world/MVBigMapScroll.h"

#include "mvlibrary/world/MVGroupManager.h"
#include "mvlibrary/world/MapScrollRig.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>

using mvlibrary::BigMapHooks;
using mvlibrary::MapBorders;
using mvlibrary::MVBigMapScroll;

namespace {

// A 960 × 640 map, its origin at its top-left corner, seen through the 480 × 320 screen.
class BigMap : public ::testing::Test {
protected:
    // The zoom switch is set on the class, not on one scroller, so it would outlive the fixture;
    // it is turned on again after each test.
    ~BigMap() override { MVBigMapScroll::canZoom(true); }
    // Each call replaces the fixture's map, so a test that calls this twice reads the newest map
    // afterwards. The default map is twice the view in both directions, which leaves room to pan
    // 480 across and 320 down.
    std::shared_ptr<MVBigMapScroll> make(BigMapHooks hooks = {}, std::optional<double> max = 2,
                                         double w = 960, double h = 640) {
        map = testing_support::rectangleMap(w, h);
        engine.stage()->insert(map);
        return MVBigMapScroll::addMapScrolling(engine, map, MapBorders{0, 0, 480, 320},
                                               mvlibrary::MapBarParams::fromRecord(mv::table()), std::nullopt,
                                               max, hooks);
    }
    static mv::TablePtr touch(const char* phase, double x, double y, double time, int id = 1, double xs = 0,
                              double ys = 0) {
        return testing_support::touchEvent(phase, x, y, time, id, xs, ys);
    }
    void frame(double time) { testing_support::enterFrame(engine, time); }
    // Builds a hook that gives a fixed answer. The counter is held by pointer and must outlive the
    // hook; with null the calls are simply not counted.
    static mv::Value answering(mv::Value answer, int* calls = nullptr) {
        return mv::Value([answer, calls](mv::Args) -> mv::Value {
            if (calls) ++*calls;
            return answer;
        });
    }
    platform::Engine engine;
    std::shared_ptr<platform::Group> map;
};

TEST_F(BigMap, HooksAreCheckedInTheirOrderWithExactMessages) {
    struct Case {
        BigMapHooks hooks;
        const char* message;
    };
    const mv::Value f = answering(true), t = mv::Value(mv::table());
    // The six values are the start hook, the moving hook and the stop hook, each followed by its
    // params. Several cases hold more than one wrong value to pin the order of the checks: in the
    // third, the moving hook is 1 and the stop hook is 2, and the stop hook is the one reported,
    // so it is checked before the moving hook.
    const Case cases[] = {
        {{mv::Value(3), t, mv::Value(1), t, mv::Value(2), t}, "onStartMoving must be a function"},
        {{f, mv::Value(), mv::Value(1), t, f, t}, "onStartMovingParams must be a table"},
        {{f, t, mv::Value(1), t, mv::Value(2), t}, "onStopMoving must be a function"},
        {{f, t, f, t, f, mv::Value()}, "onStopMovingParams must be a table"},
        {{f, t, mv::Value(2), t, f, t}, "onMoving must be a function"},
        {{f, t, f, mv::Value(), f, t}, "onMovingParams must be a table"},
    };
    for (const auto& c : cases) {
        try {
            make(c.hooks);
            // Reached only when make() did not throw; the failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const mv::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(BigMap, AnOnMovingHookThatAnswersNothingFreezesTheMap) {
    int calls = 0;
    auto params = mv::table();
    auto s = make(BigMapHooks{{}, {}, answering(mv::Value(), &calls), mv::Value(params), {}, {}});
    s->hitAreaTouch(touch("began", 300, 100, 0, 1, 300, 100));
    s->hitAreaTouch(touch("moved", 250, 90, 100, 1, 300, 100));
    EXPECT_EQ(calls, 1);
    // The deltas are written into the caller's own table before the hook's answer is used: 250 -
    // 300 = -50 and 90 - 100 = -10. The map's left edge still stays at 0, because the hook
    // answered nothing.
    EXPECT_DOUBLE_EQ(params->number("deltaX"), -50);
    EXPECT_DOUBLE_EQ(params->number("deltaY"), -10);
    EXPECT_DOUBLE_EQ(map->contentBounds().xMin, 0);
}

TEST_F(BigMap, AnyTouchLongerThanZeroFlingsAndTheStopHookCanKeepItGoing) {
    int stops = 0;
    auto s = make(BigMapHooks{{}, {}, {}, {}, answering(false, &stops), mv::Value(mv::table())});
    s->hitAreaTouch(touch("began", 300, 100, 0, 1, 300, 100));
    s->hitAreaTouch(touch("moved", 200, 100, 1000, 1, 300, 100));
    s->hitAreaTouch(touch("moved", 100, 100, 2000, 1, 300, 100));
    s->hitAreaTouch(touch("ended", 100, 100, 2000, 1, 300, 100));
    ASSERT_TRUE(s->flinging());
    // The drag runs from 300 to 100 while the time goes from 0 to 2000, so the speed is -200 /
    // 2000 = -0.1 units per millisecond.
    EXPECT_DOUBLE_EQ(s->speedX(), -0.1) << "200 units in two seconds";
    // A new touch would normally end the fling, but it asks the stop hook first, and false keeps
    // the map moving.
    s->hitAreaTouch(touch("began", 100, 100, 2100, 2));
    EXPECT_TRUE(s->flinging()) << "the hook refused the end";
    EXPECT_GE(stops, 3);
    s->hitAreaTouch(touch("ended", 100, 100, 2100, 2));
}

TEST_F(BigMap, ZoomReachesItsMaximumExactlyAndZoomOutStopsAtCover) {
    auto s = make();
    map->xScale = map->yScale = 1.9;
    s->zoom(1.05);
    EXPECT_DOUBLE_EQ(map->xScale, 1.9 * 1.05);
    // 1.9 × 1.05 = 1.995 is still below the maximum; another 1.05 would give about 2.095, so the
    // scale is set to 2 itself and not left at 1.995.
    s->zoom(1.05);
    EXPECT_DOUBLE_EQ(map->xScale, 2);
    auto covering = make({}, 2, 480, 320);
    covering->zoom(0.95);
    EXPECT_DOUBLE_EQ(map->xScale, 1) << "a map that just covers the view stays";
    // A 240 × 320 map needs scale 480 / 240 = 2 to cover the width and 1 to cover the height, and
    // the larger wins, even though the factor asked for is below 1. The maximum is 4 here so that
    // it can't be what sets the result.
    auto small = make({}, 4, 240, 320);
    small->zoom(0.95);
    EXPECT_DOUBLE_EQ(map->xScale, 2) << "a smaller map grows until it covers the view";
}

TEST_F(BigMap, CentringClampsThePointAndPlacingKeepsObjectsOnTheMap) {
    auto s = make();
    try {
        s->setNewCenterPoint(mv::record({{"x", 1}}));
        ADD_FAILURE();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "x and y must be present");
    }
    // The view is 480 × 320, so its centre can come no closer to the map's corner than half of
    // that, (240, 160).
    const auto p = s->setNewCenterPoint(mv::record({{"x", 0}, {"y", 0}}));
    EXPECT_DOUBLE_EQ(p->number("x"), 240);
    EXPECT_DOUBLE_EQ(p->number("y"), 160);
    auto thing = std::make_shared<platform::Rect>(40, 20);
    // A 40-wide object centred at 950 would reach 970, past the map's 960, so it is moved to 940;
    // vertically it spans 90 to 110 and stays.
    s->insertObjectAt(thing, {950, 100});
    EXPECT_DOUBLE_EQ(thing->x, 960 - 20) << "its right edge on the map's";
    EXPECT_DOUBLE_EQ(thing->y, 100);
}

TEST_F(BigMap, ACancelledTouchIsForgottenAndARemovedMapEndsItsFling) {
    auto s = make();
    s->hitAreaTouch(touch("began", 300, 100, 0, 1));
    s->hitAreaTouch(touch("cancelled", 300, 100, 10, 1));
    EXPECT_EQ(s->numTouches, 0);
    // Reuses id 1 after the cancel. Had the first touch stayed counted, this one would not be a
    // lone finger, and the pan of 280 - 300 = -20 below would not be certain.
    s->hitAreaTouch(touch("began", 300, 100, 20, 1, 300, 100));
    s->hitAreaTouch(touch("moved", 280, 100, 30, 1, 300, 100));
    EXPECT_DOUBLE_EQ(map->contentBounds().xMin, -20) << "the next single touch pans";
    s->hitAreaTouch(touch("ended", 280, 100, 40, 1, 300, 100));
    ASSERT_TRUE(s->flinging());
    // The fling notices the missing map on the next frame, hence the frame before the check;
    // cleaning up afterwards must still work with the map gone.
    map->removeSelf();
    frame(100);
    EXPECT_FALSE(s->flinging());
    s->cleanMapScrolling();
}

TEST_F(BigMap, AMapMadeBeforeItsPageIsOnTheStagePlacesItsSlidersAndMoves) {
    auto page = std::make_shared<platform::Group>();
    map = testing_support::rectangleMap();
    page->insert(map);
    // The page is not on the stage yet, so the sliders are placed while the map has no stage above
    // it.
    auto s = MVBigMapScroll::addMapScrolling(engine, map, MapBorders{0, 0, 480, 320},
                                             mvlibrary::MapBarParams::fromRecord(mv::table()), std::nullopt,
                                             2, {});
    engine.stage()->insert(page);
    // The view starts at the map's corner, so the sliders lie a quarter of the view before its
    // centre: 240 - 120 = 120 and 160 - 80 = 80.
    EXPECT_DOUBLE_EQ(s->bottomSlider->x, 240 - 0.25 * 480)
        << "where the view lies on the map, not its middle";
    EXPECT_DOUBLE_EQ(s->sideSlider->y, 160 - 0.25 * 320);
    s->moveGroup(-48, 0);
    EXPECT_DOUBLE_EQ(map->contentBounds().xMin, -48);
    s->cleanMapScrolling();
}

TEST_F(BigMap, TheMapsOwnTouchSeesEveryEventFirst) {
    auto manager = mvlibrary::MVGroupManager::create(engine, mv::record({{"elements", mv::table()}}));
    engine.stage()->insert(manager);
    int seen = 0;
    // Holds the counter by reference and answers nothing, which is why hitAreaTouch returns false
    // below; began and ended make two calls.
    manager->touch = mv::Value([&](mv::Args) -> mv::Value {
        ++seen;
        return {};
    });
    auto s =
        MVBigMapScroll::addMapScrolling(engine, manager, MapBorders{0, 0, 480, 320},
                                        mvlibrary::MapBarParams::fromRecord(mv::table()), std::nullopt, 2);
    EXPECT_FALSE(s->hitAreaTouch(touch("began", 10, 10, 0))) << "the hit area claims nothing";
    s->hitAreaTouch(touch("ended", 10, 10, 0));
    EXPECT_EQ(seen, 2);
}

}  // namespace
