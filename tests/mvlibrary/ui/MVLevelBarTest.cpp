// The style factory's level bar on the virtual clock: its label, its fill's tweens, its queue of
// calls, level-ups and the bar sound in the engine's audio log.

#include "mvlibrary/AudioRig.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleIndicators.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using mvlibrary::LevelBar;

namespace {

// Fixture with an engine on a virtual clock and the style factory made from it. A frame lasts 1/60
// s, so the tests turn durations into frame counts.
class LevelBarTest : public ::testing::Test {
protected:
    LevelBarTest() {
        // The global is set before MVStyle::of is called on the same engine. Its two tables are
        // empty, so a test's own settings come in through the record that bar() passes.
        rig.engine.globals().set("configMVStyle",
                                 mv::record({{"text", mv::table()}, {"levelBar", mv::table()}}));
        style = mvlibrary::MVStyle::of(rig.engine);
    }
    // Gives a function instead of a finished rectangle: a call makes a new Rect, so background and
    // fill are separate objects even at equal size. The sizes are captured by copy because the
    // function outlives this call.
    static mv::Value rect(double w, double h) {
        return mv::Value(
            [w, h](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(w, h)); });
    }
    // A bar whose fill goes from x −100 at 0 % to 0 at 100 %.
    std::shared_ptr<LevelBar> bar(double initialPercent = 0, double minX = -100, double maxX = 0) {
        auto barStyle = mv::record({{"text", mv::record({{"size", 10}, {"color", mv::list({1, 1, 1, 1})}})},
                                    {"background", rect(100, 10)},
                                    {"fill", rect(100, 10)},
                                    {"mask", ""}});
        // Places between the two ends are linear in the percent: with the defaults, a bar at 20 %
        // has its fill at -80.
        return style->newLevelBar(mv::record(
            {{"style", barStyle}, {"initialPercent", initialPercent}, {"minX", minX}, {"maxX", maxX}}));
    }
    void frames(int n) { rig.engine.runFrames(n); }

    testing_support::AudioRig rig;
    std::shared_ptr<mvlibrary::MVStyle> style;
};

TEST_F(LevelBarTest, ANewBarShowsLevelOneWithItsFillAtTheStartAndTheLabelAnchoredAtItsRightEdge) {
    auto b = bar(0, -100, 0);
    EXPECT_EQ(b->levelTextLabel->text(), "LEVEL 01");
    EXPECT_DOUBLE_EQ(b->levelTextLabel->anchorX, 1);
    EXPECT_DOUBLE_EQ(b->levelTextLabel->anchorY, 0.5);
    EXPECT_DOUBLE_EQ(b->fill->x, -100);
    EXPECT_FALSE(b->isBusy);
    // The background starts xOffset (5) right of the label's right edge and yOffset (−3) below.
    EXPECT_DOUBLE_EQ(b->background->x, 55);
    EXPECT_DOUBLE_EQ(b->background->y, -3);
    // 55 is the label's right edge at 0, plus the offset 5, plus half of the 100 wide rectangle,
    // since x is its centre. The fill's group shares that place.
    EXPECT_DOUBLE_EQ(b->fillGroup->x, 55);
    b->setLevelString(7);
    EXPECT_EQ(b->levelTextLabel->text(), "LEVEL 07");
    EXPECT_DOUBLE_EQ(b->levelTextLabel->x, 0) << "keeps its place";

    // With minX = maxX = 0 the fill never moves.
    auto still = bar(0, 0, 0);
    still->setPercentComplete(50);
    frames(40);
    EXPECT_DOUBLE_EQ(still->fill->x, 0);
}

TEST_F(LevelBarTest, RisingTakesTwelveMillisecondsAPointAndFallingJumpsOnTheNextFrame) {
    auto b = bar(20);
    b->setPercentComplete(70);  // 600 ms: 36 frames
    EXPECT_TRUE(b->isBusy);
    frames(18);
    // Half of the 600 ms has passed, so the fill is halfway between -80 (20 %) and -30 (70 %).
    EXPECT_NEAR(b->fill->x, -55, 1);
    // 35 frames are about 583 ms, just short of the end; two more pass it.
    frames(17);
    EXPECT_TRUE(b->isBusy);
    frames(2);
    EXPECT_FALSE(b->isBusy);
    EXPECT_DOUBLE_EQ(b->fill->x, -30);
    EXPECT_DOUBLE_EQ(*b->currentPercent, 70);

    b->setPercentComplete(10);
    EXPECT_DOUBLE_EQ(b->fill->x, -30);
    frames(1);
    EXPECT_DOUBLE_EQ(b->fill->x, -90);
    EXPECT_FALSE(b->isBusy);
}

TEST_F(LevelBarTest, ACallMadeWhileBusyWaitsAndRunsWhenTheFirstEndsWithoutACallbackOfItsOwn) {
    auto b = bar(0);
    std::vector<std::string> done;
    b->setPercentComplete(10);
    b->setPercentComplete(mv::Value(mv::record({{"percent", 30}})), mv::Value([&](mv::Args) -> mv::Value {
                              done.push_back("second");
                              return {};
                          }));
    EXPECT_EQ(b->actionBuffer.size(), 1u);
    frames(8);  // 120 ms
    // 10 points take 120 ms, which end in the 8th frame. The second tween starts in that frame and
    // has not moved the fill yet, so the value is exact.
    EXPECT_DOUBLE_EQ(b->fill->x, -90);
    EXPECT_TRUE(b->isBusy) << "the waiting call has started";
    EXPECT_TRUE(b->actionBuffer.empty());
    frames(16);  // 240 ms more
    EXPECT_DOUBLE_EQ(b->fill->x, -70);
    EXPECT_EQ(done, std::vector<std::string>{"second"});
    EXPECT_FALSE(b->isBusy);
}

TEST_F(LevelBarTest, LevelUpFillsShowsTheLevelReturnsToZeroAndThenRunsAWaitingLevelUp) {
    auto b = bar(50);
    std::vector<std::string> seen;
    std::vector<double> fillAt;
    b->levelUp(5, mv::Value([&](mv::Args) -> mv::Value {
                   // Right after the return to 0 % was started: full, LEVEL 05, the next level-up waiting.
                   seen.push_back(b->levelTextLabel->text() + (b->isBusy ? " busy " : " idle ") +
                                  std::to_string(b->actionBuffer.size()));
                   fillAt.push_back(b->fill->x);
                   return {};
               }));
    b->levelUp(6);
    EXPECT_EQ(b->actionBuffer.size(), 1u);
    frames(30);
    EXPECT_TRUE(seen.empty()) << "600 ms to 100 %";
    frames(10);
    EXPECT_EQ(seen, std::vector<std::string>{"LEVEL 05 busy 1"});
    EXPECT_EQ(fillAt, std::vector<double>{0});
    EXPECT_TRUE(b->actionBuffer.empty()) << "the return to 0 % has run the waiting level-up";
    EXPECT_TRUE(b->isBusy);
    // 100 points take 1200 ms, about 1.4 units a frame, so a few frames after its start the second
    // level-up is still near -100.
    EXPECT_LT(b->fill->x, -80) << "filling again from 0 %";
    frames(100);  // 1200 ms more
    EXPECT_EQ(b->levelTextLabel->text(), "LEVEL 06");
    EXPECT_DOUBLE_EQ(b->fill->x, -100);
    EXPECT_FALSE(b->isBusy);
}

TEST_F(LevelBarTest, TheBarSoundPlaysAtItsVolumeWhileTheBarFillsAndStopsAtOneHundredPercent) {
    auto barSound = rig.sound("bar.wav");
    auto b = bar(0);
    (void)rig.calls();
    b->levelUp(mv::Value(mv::record({{"level", 2}, {"barSound", barSound}, {"barSoundVolume", 0.5}})));
    const auto started = rig.calls({"play", "setVolume", "stop"});
    ASSERT_EQ(started.size(), 2u);
    // rfind with position 0 tests whether the line begins with the text. The play must come before
    // the volume, and a stop would have made a third entry.
    EXPECT_EQ(started[0].rfind("play bar.wav", 0), 0u) << started[0];
    EXPECT_NE(started[1].find(" 0.5"), std::string::npos) << started[1];
    ASSERT_EQ(b->sounds.size(), 1u);
    // The rise takes 1200 ms, or 72 frames: 60 frames stay inside it and 62 more go past its end.
    frames(60);
    EXPECT_TRUE(rig.calls({"stop"}).empty()) << "still filling";
    frames(62);
    const auto stopped = rig.calls({"stop"});
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(b->levelTextLabel->text(), "LEVEL 02");
}

TEST_F(LevelBarTest, AfterStopNothingMovesAndCallsWaitForEver) {
    auto b = bar(0);
    b->setPercentComplete(50);
    frames(10);
    const double at = b->fill->x;
    b->stop();
    frames(60);
    EXPECT_DOUBLE_EQ(b->fill->x, at);
    b->setPercentComplete(90);
    b->levelUp(3);
    // The fill stopped near 14 %. A running rise to 90 % would take under a second and 200 frames
    // are over three, so the calls are held back and not just slow.
    frames(200);
    EXPECT_DOUBLE_EQ(b->fill->x, at);
    EXPECT_EQ(b->actionBuffer.size(), 2u);
    EXPECT_EQ(b->levelTextLabel->text(), "LEVEL 01");
}

}  // namespace

namespace {

TEST_F(LevelBarTest, TheBarIsCentredOnItsLabelAndBackgroundAndStaysThereWhileItsFillSlides) {
    auto b = bar(0, -100, 0);
    const platform::Bounds before = b->background->contentBounds();
    const double left = b->levelTextLabel->contentBounds().xMin;
    // The label's left edge and the background's right edge are the ends of the bar, and their
    // midpoint must be the bar's own x.
    EXPECT_NEAR((left + before.xMax) / 2, b->x, 1e-9);
    b->setPercentComplete(100);
    // 80 frames cover the 1200 ms rise, in which the fill slides 100 units. Unchanged background
    // bounds show that the moving fill does not shift the centring.
    frames(80);
    const platform::Bounds after = b->background->contentBounds();
    EXPECT_DOUBLE_EQ(after.xMin, before.xMin);
    EXPECT_DOUBLE_EQ(after.yMin, before.yMin);
}

}  // namespace
