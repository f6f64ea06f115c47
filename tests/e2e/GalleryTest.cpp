#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    return testing_support::runProgram(kGallery, args, output, dir);
}

using testing_support::Picture;

bool black(SDL_Color c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool light(SDL_Color c) {
    return c.r > 150 && c.g > 150 && c.b > 150;
}

// The committed script opens page 2 with its number key; the picture is checked at chosen pixels
// (content units are 2 pixels at 960 × 640).
TEST(Gallery, TheTextsPageShowsItsTextsImagesTilesAndGradient) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "texts.png";
    const std::string frames = dir / "frames";
    ASSERT_EQ(run("--headless --input " ZAVRU_SOURCE_DIR
                  "/docs/gallery/texts.json --size 960x640 --screenshot " +
                      shot + " --screenshot-every 6 " + frames,
                  output, dir),
              0)
        << output;
    const Picture last(shot);
    ASSERT_NE(last.surface, nullptr) << output;

    // The title's black shadow lies 1 unit right of and below its white letters.
    int shadow = 0, behind = 0;
    for (int y = 30; y < 64; ++y)
        for (int x = 300; x < 660; ++x) {
            if (!black(last.at(x, y))) continue;
            ++shadow;
            behind += light(last.at(x - 2, y - 2));
        }
    EXPECT_GT(shadow, 100);
    EXPECT_GT(behind, shadow * 9 / 10);

    // The padlock is tinted red; the turned one keeps its gold.
    const SDL_Color padlock = last.at(690, 210), turned = last.at(800, 180);
    EXPECT_GT(padlock.r, 200);
    EXPECT_LT(padlock.g + padlock.b, 20);
    EXPECT_GT(turned.g, 120);
    // The tiled strip's green bars, and the gaps between them.
    EXPECT_GT(last.at(535, 320).g, 150);
    // The gradient's first row blends, its last row is solid.
    EXPECT_LT(last.at(660, 432).b + 40, last.at(660, 472).b);
    const SDL_Color sandTop = last.at(660, 530), sandBottom = last.at(660, 566);
    EXPECT_EQ(sandTop.r, sandBottom.r);
    EXPECT_GT(sandTop.r, 200);

    // The paragraph wraps at 120 units: light pixels up to its right edge at 300 px, none beyond.
    int rightmost = 0;
    for (int y = 232; y < 310; ++y)
        for (int x = 40; x < 480; ++x)
            if (light(last.at(x, y))) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 260);
    EXPECT_LE(rightmost, 302);

    // The counter: still counting in an early frame, at rest at its target in the last ones.
    const Picture counting(frames + "/frame-000030.png"), settled(frames + "/frame-000084.png");
    ASSERT_TRUE(counting.surface && settled.surface);
    EXPECT_TRUE(settled.same(last, 120, 130, 240, 170));
    EXPECT_FALSE(counting.same(last, 120, 130, 240, 170));
}

TEST(Gallery, APageIsOpenedByNumberOrNameAndAnUnknownOneIsRefused) {
    testing_support::TempDir dir;
    std::string output;
    const std::string byName = dir / "name.png", byNumber = dir / "number.png";
    ASSERT_EQ(run("--headless --frames 3 --page 'texts and images' --screenshot " + byName, output, dir), 0)
        << output;
    ASSERT_EQ(run("--headless --frames 3 --page 2 --screenshot " + byNumber, output, dir), 0) << output;
    const Picture a(byName), b(byNumber);
    ASSERT_TRUE(a.surface && b.surface);
    EXPECT_TRUE(a.same(b, 0, 0, a.surface->w, a.surface->h));
    EXPECT_GT(a.at(690, 210).r, 200) << "the red padlock of page 2";
    EXPECT_EQ(run("--headless --frames 3 --page 99", output, dir), 2);
    EXPECT_NE(output.find("no page 99"), std::string::npos) << output;
}

}  // namespace
