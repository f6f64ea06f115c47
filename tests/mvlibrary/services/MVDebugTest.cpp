/*
 * Checks the frame meter and its panel, and the helpers that query event listeners. The meter and
 * the text formatting are tested as plain values without an engine, the panel through the bounds
 * it takes on a rig's stage, and the listener queries on a bare dispatcher.
 */
#include "mvlibrary/services/MVDebug.h"

#include "mvlibrary/services/ServicesRig.h"
#include "platform/core/Events.h"

#include <gtest/gtest.h>

using mvlibrary::FpsMeter;
using mvlibrary::MVDebug;

namespace {

TEST(Debug, TheMeterSkipsFramesTheClockDidNotSeePassAndKeepsTheMinimum) {
    FpsMeter meter;
    // A frame of zero or negative length is refused, which also keeps it out of the division that
    // gives the rate.
    EXPECT_FALSE(meter.frame(0));
    EXPECT_FALSE(meter.frame(-3));
    EXPECT_TRUE(meter.frame(1000.0 / 60));
    EXPECT_TRUE(meter.frame(50));
    // 1000 / 50 ms gives 20, the latest frame and also the slowest so far.
    EXPECT_EQ(meter.fps(), 20);
    EXPECT_EQ(meter.min(), 20);
    // Thirty new frames push the 50 ms one out of the ring. 1000 / 16 is 62.5, and the fraction is
    // cut off.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(meter.frame(16));
    EXPECT_EQ(meter.min(), 62) << "the slow frame has left the ring of 30";
}

TEST(Debug, ThePanelTexts) {
    const auto r = mvlibrary::fpsReadings(59, 30, 1'234'567, 2048);
    EXPECT_EQ(r.fps, "FPS: 59 (min: 30)");
    // 1.234567 is shown as 1.24, so the second decimal goes up and not to the nearest.
    EXPECT_EQ(r.texture, "Tex: 1.24 mb");
    EXPECT_EQ(r.memory, "Mem: 2");
}

TEST(Debug, LeftWinsAndBottomPutsTheTopEdgeOnePanelAboveTheBottom) {
    struct Case {
        const char *pos1, *pos2;
        double x, y;
    };
    // The centres follow from a stage of 480 by 320 and a panel of 105 by 45, whose halves are
    // 52.5 and 22.5. Without a position the panel sits at the top, centred at 240.
    for (const Case& c : {Case{"right", "left", 52.5, 22.5}, Case{"right", "", 480 - 52.5, 22.5},
                          Case{"", "", 240, 22.5}, Case{"bottom", "", 240, 320 - 22.5}}) {
        testing_support::ServicesRig rig;
        const auto debug = MVDebug::of(rig.engine);
        ASSERT_NE(debug, nullptr);
        const auto panel = debug->showFPS(c.pos1, c.pos2);
        ASSERT_NE(panel, nullptr);
        const platform::Bounds b = panel->children()[0]->contentBounds();
        EXPECT_DOUBLE_EQ((b.xMin + b.xMax) / 2, c.x) << c.pos1 << " " << c.pos2;
        EXPECT_DOUBLE_EQ((b.yMin + b.yMax) / 2, c.y) << c.pos1 << " " << c.pos2;
        EXPECT_EQ(debug->showFPS(), panel) << "a second call makes no second panel";
    }
}

TEST(Debug, ListenerQueriesSeparateFunctionsFromRecordsAndLeaveRemovedOnesOut) {
    platform::EventDispatcher object;
    const mv::Value f([](mv::Args) {});
    // An empty table is enough to count as a listener.
    const mv::Value record(mv::table());
    object.addEventListener("tap", f);
    object.addEventListener("tap", record);
    EXPECT_TRUE(mvlibrary::hasListenerForEvent(object, "tap"));
    EXPECT_TRUE(mvlibrary::isListenerOnObject(object, "tap", f));
    EXPECT_TRUE(mvlibrary::isListenerOnObject(object, "tap", record));
    EXPECT_EQ(mvlibrary::getListenersForEvent(object, "tap"), (std::vector<mv::Value>{f, record}));
    object.removeEventListener("tap", f);
    object.removeEventListener("tap", record);
    EXPECT_FALSE(mvlibrary::hasListenerForEvent(object, "tap"));
    EXPECT_TRUE(mvlibrary::getListenersForEvent(object, "tap").empty());
}

}  // namespace
