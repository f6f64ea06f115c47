// The older factory's page played by its committed script: the nine reference points on their
// crosses, a button of numbered frames that counts a holder up, a box with an inset border, a level
// bar that levels up, a header, a scroll view on its colour and the corner of older versions; then
// page 2 as usual.

#include "platform/core/Modules.h"
#include "platform/io/Database.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

using testing_support::Picture;

bool white(SDL_Color c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
bool yellow(SDL_Color c) {
    return c.r > 200 && c.g > 150 && c.b < 90;
}
bool blue(SDL_Color c) {
    return c.b > 120 && c.r < 80;
}
bool green(SDL_Color c) {
    return c.g > 180 && c.r < 170 && c.b < 130;
}

struct Cross {
    const char* point;
    double ax, ay;
};

// The crosses lie on a grid 60 x 40 content units apart from (40, 70): 2 pixels a unit.
const Cross kCrosses[] = {{"topLeft", 0, 0},      {"topCenter", 0.5, 0},    {"topRight", 1, 0},
                          {"centerLeft", 0, 0.5}, {"center", 0.5, 0.5},     {"centerRight", 1, 0.5},
                          {"bottomLeft", 0, 1},   {"bottomCenter", 0.5, 1}, {"bottomRight", 1, 1}};

class GalleryOlder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testing_support::TempDir;
        status =
            testing_support::runProgram(kGallery,
                                        "--headless --page 14 --documents " + (*dir / "D") +
                                            " --input " ZAVRU_SOURCE_DIR
                                            "/docs/gallery/older.json --size 960x640 --screenshot-every 10 " +
                                            (*dir / "shots"),
                                        output, *dir);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static Picture shot(int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        return Picture(*dir / "shots" + name);
    }
    static inline testing_support::TempDir* dir = nullptr;
    static inline std::string output;
    static inline int status = -1;
};

TEST_F(GalleryOlder, EachTextTouchesItsCrossAtItsReferencePoint) {
    ASSERT_EQ(status, 0) << output;
    const Picture p = shot(30);
    ASSERT_TRUE(p.surface);
    for (int i = 0; i < 9; ++i) {
        const Cross& c = kCrosses[i];
        const int x = 80 + 120 * (i % 3), y = 140 + 80 * (i / 3);
        // A band of 5 pixels around the cross is left out: glyphs may reach a pixel or three past
        // their text's box. 30 pixels to either side hold part of any text there and none of the
        // level bar's label beside the last cross.
        const bool left = p.count(x - 30, y - 36, x - 5, y + 36, white) > 0;
        const bool right = p.count(x + 5, y - 36, x + 30, y + 36, white) > 0;
        const bool above = p.count(x - 30, y - 36, x + 30, y - 5, white) > 0;
        const bool below = p.count(x - 30, y + 5, x + 30, y + 36, white) > 0;
        EXPECT_EQ(left, c.ax > 0) << c.point;
        EXPECT_EQ(right, c.ax < 1) << c.point;
        EXPECT_EQ(above, c.ay > 0) << c.point;
        EXPECT_EQ(below, c.ay < 1) << c.point;
    }
}

TEST_F(GalleryOlder, TheButtonShowsItsPressedFrameWhileHeldAndItsReleaseCountsTheHolderUp) {
    ASSERT_EQ(status, 0) << output;
    const Picture before = shot(30), held = shot(50), after = shot(110);
    ASSERT_TRUE(before.surface && held.surface && after.surface);
    EXPECT_TRUE(before.same(after, 450, 120, 590, 165));
    EXPECT_GT(held.differences(before, 450, 120, 590, 165), 200);
    // The counter's text grows leftwards from a fixed right edge.
    auto edges = [](const Picture& p) {
        int lo = 10000, hi = -1;
        for (int x = 612; x < 760; ++x)
            if (p.count(x, 118, x + 1, 162, white) > 0) lo = std::min(lo, x), hi = std::max(hi, x);
        return std::make_pair(lo, hi);
    };
    const auto nine = edges(before), ten = edges(after);
    ASSERT_GE(nine.second, 0);
    EXPECT_NEAR(ten.second, nine.second, 1);
    EXPECT_LT(ten.first, nine.first - 8);
}

TEST_F(GalleryOlder, TheBoxBorderIsInsetAndTheLevelBarFillsThenStartsTheNextLevel) {
    ASSERT_EQ(status, 0) << output;
    const Picture start = shot(30), rising = shot(80), done = shot(140);
    ASSERT_TRUE(start.surface && rising.surface && done.surface);
    EXPECT_TRUE(yellow(start.at(200, 392)));
    EXPECT_FALSE(yellow(start.at(55, 392)));  // the corner is left free by the insets
    EXPECT_TRUE(blue(start.at(200, 470)));
    EXPECT_FALSE(blue(start.at(64, 470)));  // the filling is inset too
    const int at20 = start.count(440, 285, 760, 315, green), atRise = rising.count(440, 285, 760, 315, green);
    EXPECT_GT(at20, 0);
    EXPECT_GT(atRise, at20 * 2);
    EXPECT_EQ(done.count(440, 285, 760, 315, green), 0);
    EXPECT_GT(done.differences(start, 355, 292, 438, 314), 10);  // LEVEL 01 became LEVEL 02
    // The header and the scroll view on its colour.
    const SDL_Color header = start.at(480, 40), rose = start.at(400, 420);
    EXPECT_TRUE(header.b > 150 && header.g < 120) << int(header.r) << "," << int(header.g);
    EXPECT_TRUE(rose.r > 180 && rose.g < 120 && rose.b > 100);
}

TEST_F(GalleryOlder, TheCornerMarksEveryOlderVersionTheLoaderAnswered) {
    ASSERT_EQ(status, 0) << output;
    const Picture p = shot(30);
    ASSERT_TRUE(p.surface);
    const char* names[] = {"MVStyle-v1",      "controls-v1",        "MVAnalytics-v1", "MVProductsDB-v1",
                           "MVTransition-v1", "MVTrialsManager-v1", "MVFB-v1",        "MVFB-v2"};
    for (int i = 0; i < 8; ++i) {
        const bool present =
            platform::ModuleRegistry::builtin().find(std::string("mvlibrary.old.") + names[i]);
        const int y = 390 + 26 * i;
        EXPECT_EQ(p.count(896, y - 9, 950, y + 9, green) > 10, present) << names[i];
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.find("not found") != std::string::npos &&
                         line.find(names[i]) != std::string::npos)
                << line;
    }
    std::size_t announced = 0;
    for (auto at = output.find("Using old analytics !!!"); at != std::string::npos;
         at = output.find("Using old analytics !!!", at + 1))
        ++announced;
    EXPECT_EQ(announced, 1u);
    const auto db = platform::Database::openReadOnly(*dir / "D" + "/data.db");
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->query("PRAGMA table_info(product)").size(), 6u);
}

TEST_F(GalleryOlder, PageTwoOpensNextAndDrawsAsUsual) {
    ASSERT_EQ(status, 0) << output;
    const Picture p = shot(200);
    ASSERT_TRUE(p.surface);
    EXPECT_GT(p.at(660, 450).b, 150);                  // its gradient
    EXPECT_GT(p.count(330, 30, 610, 62, white), 100);  // its title
}

}  // namespace
