/*
 * Checks a value bar made of one or more fill segments, on an engine whose frames the tests step
 * themselves. A fixture builds the option record, MVLifeBar::of(engine) gives the factory, and
 * newBar or newLabeled makes the bar and completes the record with defaults. setValue then moves
 * the segments in order, one step handing on to the next through a done callback, and the caller's
 * callback comes last. The built-in animations need frames to arrive, so tests read a fill's x or
 * xScale after counted frames, while a replaced animation function can finish within the call.
 */
#include "mvlibrary/ui/MVLifeBar.h"

#include "StyleRig.h"
#include "platform/display/DisplayFactory.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using mvlibrary::LifeBar;
using mvlibrary::MVLifeBar;

namespace {

class LifeBarTest : public StyleRig {
protected:
    // An ImageRef that makes a w × h rectangle.
    static mv::Value fill(double w, double h) {
        return mv::Value(
            [w, h](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(w, h)); });
    }
    // The hit-point bar of the run's screen, with fill images of the given count.
    mv::TablePtr options(int segments, double barValue) {
        // Keys run from 1, in segment order. With segments 0 the table stays empty, which the test
        // of the failure message uses.
        auto fills = mv::table();
        for (int i = 1; i <= segments; ++i)
            fills->set(static_cast<double>(i), fill(100, 10));
        // A mask of false asks for no mask, so no image file is needed. It differs from a missing
        // mask, for which a default file name is filled in.
        return mv::record({{"fillImages", fills},
                           {"mask", false},
                           {"barValue", barValue},
                           {"fillAnchorX", 0},
                           {"fillAnchorY", 0.5}});
    }
    void frames(int n) { engine.runFrames(n); }
};

// One row: a value, the worth of a segment, the number of segments, then the expected segment,
// counted from 1, and its filled share from 0 to 1.
struct SegmentCase {
    double value, barValue;
    std::size_t segments;
    int segment;
    double fraction;
};

TEST(LifeBarSegments, AValueFillsWholeSegmentsAndAFractionOfTheNext) {
    // 25 at 10 a segment fills two and leaves 5, so segment 3 is at 0.5. An exact 20 is segment 2
    // full, not segment 3 empty. Values beyond the ends are held: 45 gives the last segment full,
    // -3 the first one empty. A segment worth 0 also gives the first one empty.
    const SegmentCase cases[] = {
        {0, 1, 1, 1, 0},   {0.5, 1, 1, 1, 0.5}, {1.7, 1, 1, 1, 1}, {25, 10, 3, 3, 0.5}, {5, 10, 3, 1, 0.5},
        {20, 10, 3, 2, 1}, {30, 10, 3, 3, 1},   {45, 10, 3, 3, 1}, {-3, 10, 3, 1, 0},   {5, 0, 3, 1, 0},
    };
    for (const auto& c : cases) {
        const auto [s, f] = LifeBar::segmentFor(c.value, c.barValue, c.segments);
        EXPECT_EQ(s, c.segment) << c.value << "/" << c.barValue;
        EXPECT_DOUBLE_EQ(f, c.fraction) << c.value << "/" << c.barValue;
    }
}

TEST_F(LifeBarTest, ABarWithoutFillImagesStopsWhenItIsMade) {
    auto o = options(0, 1);
    EXPECT_EQ(failure([&] { (void)MVLifeBar::of(engine)->newBar(o); }),
              "ERROR : MVLifeBar : new - a bar needs at least one fill image");
}

TEST_F(LifeBarTest, OptionsAreCompletedInTheCallersRecord) {
    auto o = options(1, 1);
    auto bar = MVLifeBar::of(engine)->newBar(o);
    EXPECT_EQ(o->string("animation"), "kLifeBarAnimationMove");
    EXPECT_EQ(o->string("transition"), "linear");
    EXPECT_DOUBLE_EQ(o->number("speed"), 1);
    EXPECT_FALSE(o->get("mask").truthy());
    EXPECT_EQ(bar->fillGroup->mask, nullptr);
    // Options choose an animation by its text, so the constants must keep these exact strings.
    EXPECT_EQ(std::string(mvlibrary::kLifeBarAnimationScaleFill), "kLifeBarAnimationScaleFill");
    EXPECT_EQ(std::string(mvlibrary::kLifeBarAnimationMoveMask), "kLifeBarAnimationMoveMask");
}

TEST_F(LifeBarTest, ScaleFillGrowsAlongTheBarInFiveHundredMillisecondsThenCallsBack) {
    auto o = options(1, 1);
    o->set("animation", "kLifeBarAnimationScaleFill");
    // x is the scale of a full fill, so the value 0.5 must end at 12.875.
    o->set("fillScale", mv::record({{"x", 25.75}, {"y", 1}}));
    auto bar = MVLifeBar::of(engine)->newBar(o);
    const auto& image = bar->fillImages[0];
    EXPECT_DOUBLE_EQ(image->xScale, 0.00001);  // the initial 0, shown at once
    int calls = 0;
    bar->setValue(0.5, true, [&] { ++calls; });
    frames(29);
    EXPECT_LT(image->xScale, 12.875);
    EXPECT_EQ(calls, 0);
    frames(2);
    EXPECT_DOUBLE_EQ(image->xScale, 12.875);
    EXPECT_DOUBLE_EQ(image->yScale, 1);
    EXPECT_EQ(calls, 1);
    bar->setValue(0);
    EXPECT_DOUBLE_EQ(image->xScale, 0.00001);
    // The same value again goes the downward way and still completes.
    bar->setValue(0, true, [&] { ++calls; });
    frames(31);
    EXPECT_EQ(calls, 2);
}

TEST_F(LifeBarTest, ANonAnimatedChangeCompletesWithinTheCall) {
    auto o = options(3, 10);
    auto bar = MVLifeBar::of(engine)->newBar(o);
    int calls = 0;
    bar->setValue(25, false, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    // Move: a full fill stands at 0, an empty one a fill width back.
    EXPECT_DOUBLE_EQ(bar->fillImages[0]->x, 0);
    EXPECT_DOUBLE_EQ(bar->fillImages[1]->x, 0);
    // 25 at 10 a segment leaves the third one half full: half of its 100 width is still to travel,
    // so x is -50.
    EXPECT_DOUBLE_EQ(bar->fillImages[2]->x, -50);
}

using Steps = std::vector<std::string>;

TEST_F(LifeBarTest, SegmentsFillAndEmptyOneAfterAnotherInOrder) {
    struct ChainCase {
        double from, to;
        Steps atOnce, chained;
    };
    // The chain runs from the old segment to the new one, and a segment outside that way is set at
    // once. 5 to 15 sets segment 3 empty and animates 1 and 2; 25 to 15 sets 1 full and animates 3
    // and 2.
    const ChainCase cases[] = {
        {25, 5, {}, {"3->0", "2->0", "1->0.5"}},
        {5, 25, {}, {"1->1", "2->1", "3->0.5"}},
        {5, 15, {"3->0"}, {"1->1", "2->0.5"}},
        {25, 15, {"1->1"}, {"3->0", "2->0.5"}},
    };
    for (const auto& c : cases) {
        auto bar = MVLifeBar::of(engine)->newBar(options(3, 10));
        // The start value is set before the recorder goes in, so its steps are not recorded.
        bar->setValue(c.from);
        Steps atOnce, chained;
        std::vector<std::function<void()>> pending;
        // Replaces the bar's animation with a recorder. An animated step leaves its done callback
        // in pending, so the test decides when the step arrives. An unanimated one must finish at
        // once and may come without a callback.
        bar->animation = [&](LifeBar&, int segment, double fraction, bool animated,
                             std::function<void()> done) {
            std::ostringstream step;
            step << segment << "->" << fraction;
            if (!animated) {
                atOnce.push_back(step.str());
                if (done) done();
                return;
            }
            chained.push_back(step.str());
            pending.push_back(std::move(done));
        };
        int completed = 0;
        bar->setValue(c.to, true, [&] { ++completed; });
        EXPECT_EQ(atOnce, c.atOnce) << c.from << "->" << c.to;
        // One step at a time: the next starts only when the one before arrives.
        for (std::size_t i = 0; i < c.chained.size(); ++i) {
            ASSERT_EQ(chained.size(), i + 1) << c.from << "->" << c.to;
            EXPECT_EQ(completed, 0);
            // Moved out before the call, because done starts the next step, which appends to
            // pending and may move its elements while the function is still running.
            auto done = std::move(pending.back());
            done();
        }
        EXPECT_EQ(chained, c.chained) << c.from << "->" << c.to;
        EXPECT_EQ(completed, 1);
        bar->removeSelf();
    }
}

struct MoveTimeCase {
    double speed, distance, ms;
};

TEST_F(LifeBarTest, AMoveTakesItsDistanceOverTheSpeedOrAFixedTimeWithoutSpeed) {
    // Distance over speed gives milliseconds: 30 at 0.5 takes 60. Speed 0 means a fixed 200 ms and
    // not a division, and no distance takes no time in either case.
    const MoveTimeCase cases[] = {{2, 100, 50}, {0, 100, 200}, {1, 0, 0}, {0, 0, 0}, {0.5, 30, 60}};
    for (const auto& c : cases) {
        auto o = options(1, 1);
        o->set("speed", c.speed);
        auto bar = MVLifeBar::of(engine)->newBar(o);
        EXPECT_DOUBLE_EQ(bar->moveDuration(c.distance), c.ms) << c.speed << " " << c.distance;
        bar->removeSelf();
    }
    // On the clock: 100 units at speed 2 arrive after 50 ms.
    auto o = options(1, 1);
    o->set("speed", 2);
    auto bar = MVLifeBar::of(engine)->newBar(o);
    const auto& image = bar->fillImages[0];
    ASSERT_DOUBLE_EQ(image->x, -100);
    int calls = 0;
    bar->setValue(1, true, [&] { ++calls; });
    frames(2);
    EXPECT_LT(image->x, 0);
    frames(2);
    EXPECT_DOUBLE_EQ(image->x, 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(LifeBarTest, StopCancelsWithoutTheCallbackAndTheNextValueGoesOnFromThere) {
    auto o = options(1, 1);
    o->set("speed", 0.5);  // 100 units in 200 ms
    auto bar = MVLifeBar::of(engine)->newBar(o);
    const auto& image = bar->fillImages[0];
    int calls = 0;
    bar->setValue(1, true, [&] { ++calls; });
    frames(6);
    bar->stop();
    const double stoppedAt = image->x;
    EXPECT_GT(stoppedAt, -100);
    EXPECT_LT(stoppedAt, 0);
    frames(20);
    EXPECT_DOUBLE_EQ(image->x, stoppedAt);
    EXPECT_EQ(calls, 0);
    // From where it stood: the rest of the way at the same speed.
    bar->setValue(1, true, [&] { ++calls; });
    // The fill still has -stoppedAt units to go; at 0.5 units a millisecond that gives a time,
    // then frames, rounded up. From -50 it would be 100 ms, or 6 frames. One more frame allows for
    // rounding.
    const int left = static_cast<int>(std::ceil(-stoppedAt / 0.5 / platform::kFrameMs));
    frames(left + 1);
    EXPECT_DOUBLE_EQ(image->x, 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(LifeBarTest, ARecordAnimationFunctionStandsInForTheBuiltInOnes) {
    auto o = options(2, 10);
    std::vector<double> seen;
    // The function gets the bar, the segment, the fraction and, at index 4, the callback that ends
    // the step. Calling it at once lets the whole chain finish inside setValue; without it the
    // second segment would not be reached.
    o->set("animation", mv::Value([&](mv::Args a) -> mv::Value {
               EXPECT_TRUE(mv::arg(a, 0).as<LifeBar>() != nullptr);
               seen.push_back(mv::arg(a, 1).number());
               seen.push_back(mv::arg(a, 2).number());
               mv::arg(a, 4)();
               return {};
           }));
    auto bar = MVLifeBar::of(engine)->newBar(o);
    // Drops what was recorded while the bar was being made, so that seen holds just the steps of
    // setValue.
    seen.clear();
    int calls = 0;
    bar->setValue(15, true, [&] { ++calls; });
    EXPECT_EQ(seen, (std::vector<double>{1, 1, 2, 0.5}));
    EXPECT_EQ(calls, 1);
}

class LabeledBarTest : public LifeBarTest {
protected:
    // A segment worth 100 and a fill 100 wide make one point of value equal to one unit of travel.
    mv::TablePtr labeled() {
        auto o = options(1, 100);
        o->set("totalValue", 100);
        o->set("labelStyle", mv::record({{"size", 8}, {"color", mv::list({1, 1, 1, 1})}}));
        return o;
    }
};

TEST_F(LabeledBarTest, TheLabelReadsTheValueOverTheTotal) {
    auto o = labeled();
    auto bar = MVLifeBar::of(engine)->newLabeled(o);
    EXPECT_EQ(bar->label->text(), "0/100");
    EXPECT_EQ(bar->labelFormat, "%s/%s");
    // string gives its second argument here because mask holds false, which is no string; a
    // default file name written into the record would show up instead.
    EXPECT_EQ(o->string("mask", "?"), "?") << "the caller's false stays";
    bar->setValue(42);
    EXPECT_EQ(bar->label->text(), "42/100");
    // The label is on top of everything in the bar.
    EXPECT_EQ(bar->children().back(), bar->label);
}

TEST_F(LabeledBarTest, TheLabelCountsInTheTimeTheFillTravels) {
    auto o = labeled();
    auto bar = MVLifeBar::of(engine)->newLabeled(o);
    // A travel of 100 units for a bar value of 100, speed 1: 50 units in 50 / 1.5 ms.
    EXPECT_DOUBLE_EQ(bar->countTime(50), 50 / 1.5);
    // speed is read when the time is worked out, so a change after the bar is made counts. Without
    // speed the label takes the same fixed 200 ms as a move.
    bar->speed = 0;
    EXPECT_DOUBLE_EQ(bar->countTime(50), 200);
    bar->speed = 1;
    bar->setValue(50, true);
    EXPECT_NE(bar->label->text(), "50/100");
    frames(25);
    EXPECT_EQ(bar->label->text(), "50/100");
}

TEST_F(LabeledBarTest, AReferencePointAnchorsTheLabel) {
    auto o = labeled();
    o->set("labelReferencePoint", "topLeft");
    auto bar = MVLifeBar::of(engine)->newLabeled(o);
    EXPECT_DOUBLE_EQ(bar->label->anchorX, 0);
    EXPECT_DOUBLE_EQ(bar->label->anchorY, 0);
    auto plain = MVLifeBar::of(engine)->newLabeled(labeled());
    EXPECT_DOUBLE_EQ(plain->label->anchorX, 0.5);
}

TEST_F(LifeBarTest, AMaskNamedWithoutAnExtensionIsFoundAsAPng) {
    std::filesystem::create_directories(std::filesystem::path(resources.path()) / "bars");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    IMG_SavePNG(s, (std::filesystem::path(resources.path()) / "bars" / "mask_life_bar.png").string().c_str());
    SDL_FreeSurface(s);
    engine.globals().set("generalResourcesFolder", "bars/");
    auto o = options(1, 1);
    // nil replaces the false from options(), so newBar fills in the default name, made of the
    // folder and mask_life_bar without an extension. The folder global has to be set before that.
    o->set("mask", mv::Value());
    auto bar = MVLifeBar::of(engine)->newBar(o);
    ASSERT_NE(bar->fillGroup->mask, nullptr);
    EXPECT_EQ(bar->fillGroup->mask->width(), 8);
    EXPECT_EQ(o->string("mask"), "bars/mask_life_bar");
}

}  // namespace

namespace {

TEST(LifeBarMasks, TheDefaultMasksOfTheGeneralResourcesAreFound) {
    platform::EngineOptions o;
    o.resourceDir = ZAVRU_RESOURCE_DIR;
    platform::Engine engine(o);
    engine.globals().set("print", mv::Value([](mv::Args) { return mv::Value(); }));
    engine.globals().set("generalResourcesFolder", "assets/General/");
    auto fill =
        mv::Value([](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(100, 10)); });
    auto plain = MVLifeBar::of(engine)->newBar(mv::record({{"fillImages", mv::list({fill})}}));
    ASSERT_NE(plain->fillGroup->mask, nullptr);
    // No mask was given, so a default one is loaded. The widths 140 and 160 show that the plain
    // and the labelled bar use different files.
    EXPECT_EQ(plain->fillGroup->mask->width(), 140);
    auto labeled = MVLifeBar::of(engine)->newLabeled(
        mv::record({{"fillImages", mv::list({fill})},
                    {"labelStyle", mv::record({{"size", 8}, {"color", mv::list({1, 1, 1, 1})}})}}));
    ASSERT_NE(labeled->fillGroup->mask, nullptr);
    EXPECT_EQ(labeled->fillGroup->mask->width(), 160);
}

}  // namespace
