/*
 * Checks how a content area is fitted into a window: one scale for both axes, with the spare room
 * split evenly on both sides.
 */
#include "platform/display/Renderer.h"

#include <gtest/gtest.h>

using platform::ScreenMetrics;

TEST(ScreenMetrics, LetterboxCentresTheContentArea) {
    struct Case {
        int pw, ph;
        double cw, ch;
        double originX, originY, width, height, scale;
    };
    // The smaller ratio wins. For the tablet, 2048/480 is about 4.27 and 1536/320 is 4.8, so 4.27
    // is used. The screen is then 1536/4.27 = 360 units high, and the origin is (320 - 360)/2 =
    // -20.
    const Case cases[] = {
        {320, 568, 320, 480, 0, -44, 320, 568, 1},               // a taller phone, portrait
        {568, 320, 480, 320, -44, 0, 568, 320, 1},               // the same in landscape
        {960, 640, 480, 320, 0, 0, 480, 320, 2},                 // an exact double
        {2048, 1536, 480, 320, 0, -20, 480, 360, 2048.0 / 480},  // 4:3 tablet
    };
    for (const auto& c : cases) {
        const auto m = ScreenMetrics::fit(c.pw, c.ph, c.cw, c.ch);
        EXPECT_DOUBLE_EQ(m.originX, c.originX) << c.pw << "x" << c.ph;
        EXPECT_DOUBLE_EQ(m.originY, c.originY) << c.pw << "x" << c.ph;
        EXPECT_DOUBLE_EQ(m.screenWidth(), c.width) << c.pw << "x" << c.ph;
        EXPECT_DOUBLE_EQ(m.screenHeight(), c.height) << c.pw << "x" << c.ph;
        EXPECT_DOUBLE_EQ(m.scale, c.scale) << c.pw << "x" << c.ph;
        const auto corner = m.pixelToContent(0, 0);
        EXPECT_DOUBLE_EQ(corner.x, c.originX);
    }
}
