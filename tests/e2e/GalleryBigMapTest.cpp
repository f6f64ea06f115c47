// The big-map page played by its committed script: drags and flings move the streamed map of 1000
// frames, and never more than 192 of them (16 × 12 within reach of a 480 × 320 screen) are alive in
// any frame. The page prints its readout whenever it changes ("bigmap: frame N x X y Y scale S live L of
// 1000").

#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

TEST(GalleryBigMap, TheStreamedMapKeepsOnlyTheFramesWithinReachAlive) {
    testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(testing_support::runProgram(kGallery,
                                          "--headless --page 10 --input " ZAVRU_SOURCE_DIR
                                          "/docs/gallery/bigmap.json --size 960x640",
                                          output, dir),
              0)
        << output;
    std::istringstream in(output);
    std::string line;
    int lines = 0, most = 0;
    double leftMost = 0, topMost = 0;
    while (std::getline(in, line)) {
        int frame = 0, live = 0;
        double x = 0, y = 0, scale = 0;
        if (std::sscanf(line.c_str(), "bigmap: frame %d x %lf y %lf scale %lf live %d", &frame, &x, &y,
                        &scale, &live) != 5)
            continue;
        ++lines;
        most = std::max(most, live);
        leftMost = std::min(leftMost, x);
        topMost = std::min(topMost, y);
    }
    ASSERT_GT(lines, 10) << output;
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 192);
    EXPECT_LT(leftMost, -300) << "the drags and flings moved the map";
    EXPECT_LT(topMost, -150);
}

}  // namespace
