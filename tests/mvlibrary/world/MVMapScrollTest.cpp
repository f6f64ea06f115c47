/*
 * Drives map scrolling through touch events, direct calls and frames, and checks where the map,
 * its sliders and its touch count end up. Two clocks are in use: touch() and frame() carry times
 * chosen by the test, which makes fling speeds exact, while engine.runFrames advances the timers
 * behind the bars' fade and the focus glide. The fixture's map is replaced by each make(), and
 * bounds() reads the latest one, so an expectation concerns the scroller made last. A gesture
 * needs its order: after a finger joins or leaves, the next move sets the reference, and the one
 * after it has an effect.
 */
#include "mvlibrary/world/MVMapScroll.h"

#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/world/MapScrollRig.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>

using mvlibrary::MapBorders;
using mvlibrary::MapZoomParams;
using mvlibrary::MVMapScroll;

namespace {

// A 960 × 640 map seen through the whole 480 × 320 screen, its top-left corner on the view's.
class MapScroll : public ::testing::Test {
protected:
    // The view is half the map in both directions, so at scale 1 xMin can range from -480 to 0 and
    // yMin from -320 to 0.
    std::shared_ptr<MVMapScroll> make(MapZoomParams zoom = MapZoomParams::maximum(2), bool overlay = false,
                                      std::optional<mvlibrary::MapBarParams> bars = std::nullopt) {
        map = testing_support::rectangleMap();
        engine.stage()->insert(map);
        return MVMapScroll::addMapScrolling(engine, map, MapBorders{0, 0, 480, 320}, bars, std::nullopt, zoom,
                                            overlay);
    }
    // xs and ys are where the touch started, which a fling is measured from; tests that do not
    // fling leave them at 0.
    static mv::TablePtr touch(const char* phase, double x, double y, double time, int id = 1, double xs = 0,
                              double ys = 0) {
        return testing_support::touchEvent(phase, x, y, time, id, xs, ys);
    }
    // Sends one enterFrame event with the given time, so a step can be exactly 10 ms instead of
    // the engine's sixtieth of a second.
    void frame(double time) { testing_support::enterFrame(engine, time); }
    platform::Bounds bounds() const { return map->contentBounds(); }

    platform::Engine engine;
    std::shared_ptr<platform::Group> map;
};

TEST_F(MapScroll, TheMapKeepsItsPlaceAndNoEdgeEntersTheView) {
    auto s = make();
    EXPECT_DOUBLE_EQ(bounds().xMin, 0);
    EXPECT_DOUBLE_EQ(map->x, 480) << "anchored at its centre";
    EXPECT_TRUE(s->hitAreaTouch(touch("began", 100, 100, 0)));
    // Moving 50 to the right would open a gap at the left edge, so the map stays at 0.
    s->hitAreaTouch(touch("moved", 150, 100, 10));
    EXPECT_DOUBLE_EQ(bounds().xMin, 0) << "a drag right at the left edge moves it by 0";
    // The step runs from the last touch point, 150 to 30, giving -120, although the move before it
    // was held back. Measured from the start at 100 it would be -70.
    s->hitAreaTouch(touch("moved", 30, 60, 20));
    EXPECT_DOUBLE_EQ(bounds().xMin, -120);
    EXPECT_DOUBLE_EQ(bounds().yMin, -40);
    EXPECT_DOUBLE_EQ(s->xOffset, -120);
    s->hitAreaTouch(touch("moved", -1000, -1000, 30));
    EXPECT_DOUBLE_EQ(bounds().xMax, 480);
    EXPECT_DOUBLE_EQ(bounds().yMax, 320);
}

TEST_F(MapScroll, OnlyTouchesShorterThan250MsFling) {
    struct Case {
        double end;
        bool flings;
    };
    // The limit itself does not fling, and neither does a touch of 0 ms, for which there is no
    // time to divide the distance by.
    for (const Case c : {Case{249, true}, Case{250, false}, Case{0, false}}) {
        auto s = make();
        s->hitAreaTouch(touch("began", 300, 100, 0, 1, 300, 100));
        s->hitAreaTouch(touch("moved", 250, 100, c.end / 2, 1, 300, 100));
        s->hitAreaTouch(touch("ended", 200, 100, c.end, 1, 300, 100));
        EXPECT_EQ(s->flinging(), c.flings) << c.end;
        EXPECT_EQ(s->numTouches, 0);
        map->parent()->removeSelf();
    }
}

TEST_F(MapScroll, AFlingSlowsByFrictionPerFrameAndStopsBelowTheStopSpeed) {
    auto s = make();
    s->hitAreaTouch(touch("began", 300, 100, 1000, 1, 300, 100));
    // The finger went 100 units left in 100 ms, a speed of -1 unit per ms.
    s->hitAreaTouch(touch("ended", 200, 100, 1100, 1, 300, 100));
    ASSERT_TRUE(s->flinging());
    EXPECT_DOUBLE_EQ(s->speedX(), -1);
    frame(2000);  // only notes the time
    EXPECT_DOUBLE_EQ(bounds().xMin, 0);
    int frames = 0;
    double t = 2000;
    // The cap ends the loop should the fling never stop; the count below then fails instead of the
    // test hanging.
    while (s->flinging() && frames < 100) {
        t += 10;
        frame(t);
        ++frames;
    }
    // 0.9^13 is about 0.254 and 0.9^14 about 0.229, so the speed passes the limit in the
    // fourteenth frame.
    EXPECT_EQ(frames, 14) << "0.9^14 is the first power below 0.25";
    // Each frame moved by the speed before its friction: 10 ms × (1 + 0.9 + ... + 0.9^13).
    EXPECT_NEAR(bounds().xMin, -10 * (1 - std::pow(0.9, 14)) / 0.1, 1e-9);
}

TEST_F(MapScroll, APinchZoomsInExactStepsOnSquaredDistances) {
    auto s = make();
    s->hitAreaTouch(touch("began", 200, 160, 0, 1));
    s->hitAreaTouch(touch("began", 280, 160, 0, 2));
    s->hitAreaTouch(touch("moved", 280, 160, 5, 2));  // baseline 80²
    EXPECT_DOUBLE_EQ(map->xScale, 1);
    // 83² is 6889 and the threshold 1.1 × 6400 = 7040, so nothing happens and the baseline stays
    // at 80².
    s->hitAreaTouch(touch("moved", 283, 160, 6, 2));  // 83² < 1.1 × 80²
    EXPECT_DOUBLE_EQ(map->xScale, 1);
    // 85² is 7225, above 7040. Had the previous move become the baseline, the threshold would be
    // about 7578 and this move would not zoom.
    s->hitAreaTouch(touch("moved", 285, 160, 7, 2));  // 85² > 1.1 × 80²
    EXPECT_DOUBLE_EQ(map->xScale, 1.05);
    s->hitAreaTouch(touch("moved", 276, 160, 8, 2));  // 1.1 × 76² < 85²
    EXPECT_DOUBLE_EQ(map->xScale, 1.05 * 0.95);
    // Lifting one finger leaves the other panning with a fresh anchor.
    s->hitAreaTouch(touch("ended", 276, 160, 9, 2));
    EXPECT_EQ(s->numTouches, 1);
    const double x = bounds().xMin;
    // Sets the new anchor at 190 without moving the map; the next move to 180 then gives -10.
    // Without it the map would jump by the distance from an old point.
    s->hitAreaTouch(touch("moved", 190, 160, 10, 1));
    s->hitAreaTouch(touch("moved", 180, 160, 11, 1));
    EXPECT_DOUBLE_EQ(bounds().xMin, x - 10);
}

TEST_F(MapScroll, ZoomStaysWithinItsLimitsAndCoversTheView) {
    auto s = make(MapZoomParams{2, 0.2, false});
    // 1.05^14 is about 1.98 and the fifteenth step would pass 2, so that step is cut to land
    // exactly on the maximum.
    for (int i = 0; i < 30; ++i)
        s->zoom(1.05);
    EXPECT_DOUBLE_EQ(map->xScale, 2);
    s->zoom(1.05);
    EXPECT_DOUBLE_EQ(map->xScale, 2) << "at the maximum it stays";
    // From 2 down to 0.5 takes 28 steps of 0.95; the rest push against the floor. That floor is
    // 480 / 960, and 320 / 640 gives the same.
    for (int i = 0; i < 60; ++i)
        s->zoom(0.95);
    EXPECT_NEAR(map->xScale, 0.5, 1e-9) << "the fill floor: the map just covers the view";
    EXPECT_NEAR(bounds().xMin, 0, 1e-9);
    EXPECT_NEAR(bounds().yMin, 0, 1e-9);
    // This replaces the fixture's map, so the scale read below belongs to the new one, which
    // starts at 1.
    auto t = make(MapZoomParams{std::nullopt, 0.8, false});
    for (int i = 0; i < 60; ++i)
        t->zoom(0.95);
    EXPECT_DOUBLE_EQ(map->xScale, 0.8) << "a larger minimum wins over the fill floor";
}

TEST_F(MapScroll, ACancelWithNothingCountedLeavesTheCountAtZero) {
    auto s = make();
    // Touch 5 never began. Were the count to drop to -1, the two fingers that follow would add up
    // to 1 and pan instead of pinching.
    s->hitAreaTouch(touch("cancelled", 10, 10, 0, 5));
    EXPECT_EQ(s->numTouches, 0);
    s->hitAreaTouch(touch("began", 200, 160, 1, 1));
    s->hitAreaTouch(touch("began", 280, 160, 1, 2));
    s->hitAreaTouch(touch("moved", 280, 160, 2, 2));
    // 100² is far above 1.1 × 80², yet one move makes one step of 1.05, however wide the spread.
    s->hitAreaTouch(touch("moved", 300, 160, 3, 2));
    EXPECT_DOUBLE_EQ(map->xScale, 1.05) << "two fingers still pinch";
}

TEST_F(MapScroll, WithZoomOffAMovingSecondFingerLeavesTheCount) {
    auto s = make();
    s->canZoom(false);
    s->hitAreaTouch(touch("began", 200, 160, 0, 1));
    s->hitAreaTouch(touch("began", 280, 160, 0, 2));
    // With zoom off the second finger has no use, so its first move takes it out of the count and
    // leaves the first one free to pan.
    s->hitAreaTouch(touch("moved", 300, 160, 1, 2));
    EXPECT_EQ(s->numTouches, 1);
    // Sets the anchor, so the map moves by 170 - 190 = -20 and not by the -30 from where the
    // finger began.
    s->hitAreaTouch(touch("moved", 190, 160, 2, 1));
    s->hitAreaTouch(touch("moved", 170, 160, 3, 1));
    EXPECT_DOUBLE_EQ(bounds().xMin, -20);
    EXPECT_DOUBLE_EQ(map->xScale, 1);
}

TEST_F(MapScroll, AProgramWidePauseHoldsTheBarsFadeUntilTheResume) {
    auto s = make();
    (void)s->moveGroup(-48, 0);
    engine.runFrames(12);  // 200 ms of the 500 ms wait
    ASSERT_DOUBLE_EQ(s->barGroup->alpha, 1);
    const auto timers = mvlibrary::timersOf(engine);
    ASSERT_NE(timers, nullptr);
    timers->pausable().pauseAllTimers();
    engine.runFrames(120);  // 2 s
    EXPECT_DOUBLE_EQ(s->barGroup->alpha, 1) << "the fade waits while every timer is paused";
    timers->pausable().resumeAllTimers();
    // Only 400 ms of the wait have now run, 200 before the pause and 200 after it, so the bars
    // must still be fully visible.
    engine.runFrames(12);  // 200 ms: 100 ms of the wait are still to come
    EXPECT_DOUBLE_EQ(s->barGroup->alpha, 1);
    // 800 ms cover the remaining 100 ms and the fade of 500 ms with some to spare.
    engine.runFrames(48);  // the rest of the wait and the 500 ms fade
    EXPECT_DOUBLE_EQ(s->barGroup->alpha, 0);
}

TEST_F(MapScroll, DefaultSlidersShowTheViewsShareAndFadeAfterTheLastMove) {
    auto s = make();
    EXPECT_FALSE(s->bottomBar->isVisible) << "a default bar only places its slider";
    EXPECT_DOUBLE_EQ(s->bottomSlider->width(), 240) << "half the bar for a map twice as wide";
    EXPECT_DOUBLE_EQ(s->bottomSlider->height(), 5);
    EXPECT_FLOAT_EQ(s->bottomSlider->fillColor.r, 175.f / 255);
    // The slider's centre is at 120, which puts its left end at the start of the bar for a map at
    // its left edge.
    EXPECT_DOUBLE_EQ(s->bottomSlider->x, 240 - 0.25 * 480);
    engine.runFrames(120);
    EXPECT_DOUBLE_EQ(s->barGroup->alpha, 1) << "a map that never moved keeps its bars";
    (void)s->moveGroup(-48, 0);
    // The slider goes the opposite way at half the distance: 48 × 480 / 960 = 24.
    EXPECT_DOUBLE_EQ(s->bottomSlider->x, 120 + 24);
    // The wait and the fade take 500 ms each, so 1.1 s covers both.
    engine.runFrames(66);  // 1.1 s
    EXPECT_DOUBLE_EQ(s->barGroup->alpha, 0);
    (void)s->moveGroup(0, 0);
    // 200 ms is past the 150 ms fade-in and short of the 500 ms wait before the next fade-out.
    engine.runFrames(12);
    EXPECT_DOUBLE_EQ(s->barGroup->alpha, 1) << "a move of 0 brings them back in 150 ms";
    // An empty record is not the same as no bars argument: these bars do not fade and their
    // sliders are 10 high instead of 5.
    auto noFade = make(MapZoomParams::maximum(2), false, mvlibrary::MapBarParams::fromRecord(mv::table()));
    (void)noFade->moveGroup(-10, 0);
    engine.runFrames(120);
    EXPECT_DOUBLE_EQ(noFade->barGroup->alpha, 1);
    EXPECT_DOUBLE_EQ(noFade->bottomSlider->height(), 10);
}

TEST_F(MapScroll, SlidersAreRebuiltHiddenAfterAZoomWhileTheBarsAreHidden) {
    auto s = make();
    s->hideBars();
    // The scale changes the slider's length, so a new one is built, and it has to take over the
    // hidden state.
    s->zoom(1.05);
    EXPECT_FALSE(s->bottomSlider->isVisible);
    s->showBars();
    EXPECT_TRUE(s->sideSlider->isVisible);
    EXPECT_FALSE(s->sideBar->isVisible) << "never a default bar";
}

TEST_F(MapScroll, AFocusGlidesInTwentyFiveEqualStepsAndASecondOneCutsTheFirst) {
    auto s = make();
    (void)s->moveGroup(-400, 0);
    // Picks the map point now shown at (-10, 160), 250 units left of the view's centre, so the
    // focus has to move the map by exactly +250, or 10 a frame. The map goes from -400 to -150 and
    // meets no edge.
    const auto local = map->contentToLocal(240 - 250, 160);
    // Switched on beforehand so that the test can see the focus give it back afterwards.
    s->enableBarControl();
    std::vector<bool> results;
    s->focusOnPoint(local.x, local.y, [&](bool cancelled) { results.push_back(cancelled); });
    EXPECT_FALSE(s->mapControl);
    const double start = bounds().xMin;
    for (int i = 1; i <= 25; ++i) {
        engine.runFrames(1);
        ASSERT_NEAR(bounds().xMin, start + 10 * i, 1e-9) << i;
    }
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(s->mapControl);
    EXPECT_TRUE(s->barControl);
    // Further frames must not move the map past its target.
    engine.runFrames(3);
    EXPECT_NEAR(bounds().xMin, start + 250, 1e-9);

    bool controlsAtCut = false;
    s->focusOnPoint(0, 0, [&](bool cancelled) {
        results.push_back(cancelled);
        // Has to be read inside the callback: by the time focusOnPoint returns, the second move
        // has switched the controls off again.
        controlsAtCut = s->mapControl && s->barControl;
    });
    engine.runFrames(2);
    s->focusOnPoint(10, 10);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_TRUE(controlsAtCut) << "the cut move restores the controls first";
    EXPECT_FALSE(s->mapControl) << "before the second move switches them off";
}

TEST_F(MapScroll, TheOverlayHandsASecondFingerToThePinchAndDropsTouchesAtItsEdge) {
    auto s = make(MapZoomParams::maximum(2), true);
    // The return value tells whether the touch was taken. A lone finger is remembered but not
    // taken, so numTouches stays at 0.
    EXPECT_FALSE(s->overlayTouch(touch("began", 100, 100, 0, 1)))
        << "a single touch goes on to the map's items";
    EXPECT_EQ(s->numTouches, 0);
    EXPECT_TRUE(s->overlayTouch(touch("began", 200, 100, 0, 2)));
    EXPECT_EQ(s->numTouches, 2) << "the remembered first touch and this one";
    EXPECT_EQ(s->overlayTouches, 2);
    s->resetMapScrollTouches();
    // A finger that slides in without a "began" counts for the overlay as well.
    EXPECT_FALSE(s->overlayTouch(touch("moved", 100, 100, 1, 3)));
    EXPECT_EQ(s->overlayTouches, 1);
    // 476 lies beyond 480 - 5 = 475, so the touch is forgotten as if lifted; a finger that leaves
    // the view there may never send its end.
    EXPECT_FALSE(s->overlayTouch(touch("moved", 476, 100, 2, 3)));
    EXPECT_EQ(s->overlayTouches, 0) << "within 5 units of the edge";
    EXPECT_FALSE(s->firstTouch);
}

TEST_F(MapScroll, AMapMadeBeforeItsPageIsOnTheStageHasItsSliders) {
    auto page = std::make_shared<platform::Group>();
    map = testing_support::rectangleMap();
    page->insert(map);
    // The page is not on the stage yet, so the sliders must get their sizes without waiting for
    // it.
    auto s = MVMapScroll::addMapScrolling(engine, map, MapBorders{0, 0, 480, 320}, std::nullopt, std::nullopt,
                                          MapZoomParams::maximum(2));
    engine.stage()->insert(page);
    ASSERT_TRUE(s->bottomSlider);
    ASSERT_TRUE(s->sideSlider);
    EXPECT_DOUBLE_EQ(s->bottomSlider->width(), 240);
    // The side slider follows the same rule as the bottom one: 320 × 320 / 640 = 160.
    EXPECT_DOUBLE_EQ(s->sideSlider->height(), 160);
    EXPECT_TRUE(s->bottomSlider->isVisible);
    EXPECT_EQ(s->bottomSlider->parent(), s->barGroup.get());
    EXPECT_TRUE(s->moveGroup(-48, 0));
    EXPECT_DOUBLE_EQ(s->bottomSlider->x, 120 + 24);
}

TEST_F(MapScroll, ARemovedMapEndsItsFlingAndItsFocusAtTheNextFrame) {
    auto s = make();
    s->hitAreaTouch(touch("began", 300, 100, 0, 1, 300, 100));
    s->hitAreaTouch(touch("ended", 200, 100, 100, 1, 300, 100));
    // Leaves a fling and a focus pending together, so one removal has to end both.
    s->focusOnPoint(700, 400);
    map->removeSelf();
    frame(200);
    frame(216);
    EXPECT_FALSE(s->flinging());
    EXPECT_FALSE(s->focusMoving());
    // A removed map reports false instead of moving, where a live one returns true.
    EXPECT_FALSE(s->moveGroup(5, 5));
}

}  // namespace
