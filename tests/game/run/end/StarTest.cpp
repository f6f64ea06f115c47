/*
 * Follows a star of the results screen from its making through its delay, its lighting or fading
 * in, and its stop. The fixture builds it through its module's new function, gives it signal names
 * of its own and puts it on the stage. The tests then start it with isActive and a delay in
 * milliseconds, let the rig's time run and read the image's state, alpha, scale and rotation.
 */
#include "game/run/end/Star.h"

#include "EndRig.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using game::run::Star;

class StarTest : public ::testing::Test {
protected:
    // Gives null when the module or the star is not as expected; the tests assert on that, because
    // a fatal assertion cannot be used in a function that returns a value.
    std::shared_ptr<Star> make() {
        const mv::Value module = mvlibrary::require(rig.engine, std::string(game::run::kStarModule));
        const mv::TablePtr record = module.tableOr(nullptr);
        EXPECT_TRUE(record && record->get("new").isFunction());
        if (!record) return nullptr;
        // The names belong to these tests, so signals of the game itself do not reach the star.
        const auto signals = mv::record(
            {{"pause", "kStarTestPause"}, {"resume", "kStarTestResume"}, {"stop", "kStarTestStop"}});
        auto star = record->get("new")(mv::record({{"gameObjectNotifications", signals}})).as<Star>();
        if (star) rig.engine.stage()->insert(star);
        return star;
    }
    void post(const char* signal) {
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(signal);
    }
    // A state that is not a string reads as "?", which matches neither "on" nor "off".
    static std::string state(const Star& s) { return s.image->imageState.stringOr("?"); }

    end_rig::EndRig rig;
};

TEST_F(StarTest, MadeDimAndInvisibleFromTheResultsSheet) {
    const auto star = make();
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(state(*star), "off");
    EXPECT_DOUBLE_EQ(star->image->alpha, 0);
    EXPECT_FALSE(star->gameObject_isAlive());
    EXPECT_GT(star->image->contentWidth(), 0) << "its frames are in the sheet";
}

TEST_F(StarTest, AnActiveStarWaitsItsDelayThenLightsPopsAndTurnsWithoutEnd) {
    const auto star = make();
    ASSERT_NE(star, nullptr);
    star->gameObject_start(mv::record({{"isActive", true}, {"delay", 300}}));
    rig.wait(250);
    EXPECT_EQ(state(*star), "off");
    EXPECT_DOUBLE_EQ(star->image->alpha, 0);
    int frames = 0;
    // Goes on frame by frame to catch the star just as it lights, while its scale is still near 2.
    // The bound of 10 makes a star that never lights fail instead of looping forever.
    while (state(*star) != "on" && frames < 10) {
        rig.frames(1);
        ++frames;
    }
    EXPECT_EQ(state(*star), "on");
    EXPECT_LE(frames, 4) << "lit once its 300 ms have passed";
    EXPECT_GT(star->image->xScale, 1.5) << "popping down from 2";
    rig.wait(250);
    EXPECT_DOUBLE_EQ(star->image->alpha, 1);
    EXPECT_DOUBLE_EQ(star->image->xScale, 1);
    EXPECT_DOUBLE_EQ(star->image->yScale, 1);
    const double early = star->image->rotation;
    EXPECT_GT(early, 0);
    rig.wait(2500);
    // 2.5 s of a 5 s turn is 180 degrees; the margin of 8 is about 110 ms of turning.
    EXPECT_NEAR(star->image->rotation, early + 180, 8) << "a steady turn: 360 degrees in 5 s";
    // Now more than 7.5 s in, past the end of a single turn.
    rig.wait(5000);
    EXPECT_TRUE(star->transition("kStarRotateAnimation")) << "it turns without end";
    star->gameObject_stop();
    const double stopped = star->image->rotation;
    rig.wait(500);
    // Stopping leaves the star at the angle it had reached.
    EXPECT_DOUBLE_EQ(star->image->rotation, stopped);
}

TEST_F(StarTest, AnInactiveStarStaysDimAndFadesInOverASecond) {
    const auto star = make();
    ASSERT_NE(star, nullptr);
    star->gameObject_start(mv::record({{"isActive", false}, {"delay", 0}}));
    rig.wait(500);
    EXPECT_EQ(state(*star), "off");
    // Halfway through the second, alpha should be near 0.5; the wide band leaves room for frame
    // timing.
    EXPECT_GT(star->image->alpha, 0.3);
    EXPECT_LT(star->image->alpha, 0.7);
    rig.wait(600);
    EXPECT_DOUBLE_EQ(star->image->alpha, 1);
    EXPECT_DOUBLE_EQ(star->image->xScale, 1) << "no pop";
    EXPECT_DOUBLE_EQ(star->image->rotation, 0) << "no turn";
}

TEST_F(StarTest, ItsPauseSignalHoldsTheDelay) {
    const auto star = make();
    ASSERT_NE(star, nullptr);
    star->gameObject_start(mv::record({{"isActive", true}, {"delay", 300}}));
    rig.wait(100);
    post("kStarTestPause");
    // Longer than the whole delay, so a wait that ran on would have lit the star by now.
    rig.wait(1000);
    EXPECT_EQ(state(*star), "off");
    EXPECT_DOUBLE_EQ(star->image->alpha, 0);
    post("kStarTestResume");
    rig.wait(150);
    EXPECT_EQ(state(*star), "off") << "about 200 ms of the wait were left";
    // 100 ms before the pause and 250 after it make 350, past the 300.
    rig.wait(100);
    EXPECT_EQ(state(*star), "on");
}

}  // namespace
