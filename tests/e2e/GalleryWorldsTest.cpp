// The headers-and-worlds page played by its committed script: the parallax moves its layers by their
// shares every frame, the level bar fills and levels up, a swipe moves the table view and its page
// marker to the second page, and a tap flips the state image.

#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

using testing_support::Picture;

// The horizontal shift (pixels, towards the left) that best maps the strip of `before` onto `after`:
// the one with the smallest mean difference over the columns both show.
int leftShift(const Picture& before, const Picture& after, int y0, int y1, int maxShift) {
    int best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (int s = 0; s <= maxShift; ++s) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = 0; x + s < 960; x += 2) {
                const SDL_Color a = before.at(x + s, y), b = after.at(x, y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                ++n;
            }
        if (n > 0 && sum / n < bestScore) {
            bestScore = sum / n;
            best = s;
        }
    }
    return best;
}

bool bright(SDL_Color c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// The last column of the box that holds a bright pixel; -1 for none.
int rightmostBright(const Picture& p, int x0, int y0, int x1, int y1) {
    for (int x = x1 - 1; x >= x0; --x)
        for (int y = y0; y < y1; ++y)
            if (bright(p.at(x, y))) return x;
    return -1;
}

bool green(SDL_Color c) {
    return c.g > 150 && c.r < 150 && c.b < 120;
}
bool white(SDL_Color c) {
    return c.r > 230 && c.g > 230 && c.b > 230;
}

// Content units are 2 pixels at 960 × 640.
TEST(GalleryWorlds, LayersMoveByTheirSharesTheBarLevelsUpTheMarkerFollowsTheSwipeAndATapFlipsTheImage) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "last.png", frames = dir / "frames";
    ASSERT_EQ(testing_support::runProgram(kGallery,
                                          "--headless --input " ZAVRU_SOURCE_DIR
                                          "/docs/gallery/worlds.json --size 960x640 --screenshot " +
                                              shot + " --screenshot-every 30 " + frames,
                                          output, dir),
              0)
        << output;
    const Picture filling(frames + "/frame-000060.png"), beforeTap(frames + "/frame-000090.png"),
        a(frames + "/frame-000120.png"), b(frames + "/frame-000150.png"), last(shot);
    ASSERT_TRUE(filling.surface && beforeTap.surface && a.surface && b.surface && last.surface);

    // 30 frames apart: the near layer (factor 1) 30 units left, the far one (0.5) 15.
    EXPECT_EQ(leftShift(a, b, 540, 600, 100), 60) << "near layer";
    EXPECT_EQ(leftShift(a, b, 412, 470, 100), 30) << "far layer";

    // The bar was filling at LEVEL 01; in the end it reads another level and its fill is back at the left.
    EXPECT_GT(filling.count(330, 96, 630, 112, green), 100);
    EXPECT_EQ(last.count(330, 96, 630, 112, green), 0);
    EXPECT_FALSE(filling.same(last, 230, 98, 318, 118)) << "the level's text changed";
    // The pixel font's digits are all as wide, but the ink of a "1" ends one font pixel (2 screen
    // pixels) before that of a "2": the label's edge is where its ink ends, to within that pixel.
    EXPECT_NEAR(rightmostBright(filling, 200, 98, 318, 118), rightmostBright(last, 200, 98, 318, 118), 2)
        << "the label keeps its right edge";

    // The swipe brought the second card to the centre and the marker's dot to the second page.
    EXPECT_TRUE(white(filling.at(452, 400)));
    EXPECT_FALSE(white(last.at(452, 400)));
    EXPECT_TRUE(white(last.at(480, 400)));

    // The tap flipped the star to the padlock.
    EXPECT_TRUE(filling.same(beforeTap, 780, 60, 860, 150));
    EXPECT_FALSE(beforeTap.same(last, 780, 60, 860, 150));
}

}  // namespace
