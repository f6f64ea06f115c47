// The lists-and-bars page played by its committed script: a swipe on the carousel, a tap on a card's
// button, the hit-point bar set to 30 %.

#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

using testing_support::Picture;

int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    return testing_support::runProgram(kGallery, args, output, dir);
}

bool black(SDL_Color c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool red(SDL_Color c) {
    return c.r > 150 && c.g < 110 && c.b < 110;
}

// Content units are 2 pixels at 960 × 640.
TEST(GalleryLists, TheCarouselFollowsTheFingerSnapsToTheNextCardAndTheBarEmptiesToAThird) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "last.png", frames = dir / "frames";
    ASSERT_EQ(run("--headless --input " ZAVRU_SOURCE_DIR
                  "/docs/gallery/lists.json --size 960x640 --screenshot " +
                      shot + " --screenshot-every 6 " + frames,
                  output, dir),
              0)
        << output;
    const Picture last(shot), atRest(frames + "/frame-000054.png"), dragged(frames + "/frame-000066.png"),
        beforeTap(frames + "/frame-000090.png"), fullBar(frames + "/frame-000114.png");
    ASSERT_TRUE(last.surface && atRest.surface && dragged.surface && beforeTap.surface && fullBar.surface);

    // At rest card 1 spans 155 to 325 and the gap before it is empty; while dragged the card covers it.
    EXPECT_TRUE(black(atRest.at(300, 150)));
    EXPECT_FALSE(black(dragged.at(300, 150)));
    // In the end card 2 is centred at 240: gaps at 150 and 330, the card between.
    EXPECT_TRUE(black(last.at(300, 150)));
    EXPECT_TRUE(black(last.at(660, 150)));
    EXPECT_FALSE(black(last.at(480, 150)));
    // The tap on its button changed its count, and nothing else of the carousel moved.
    EXPECT_FALSE(beforeTap.same(last, 540, 176, 640, 204));
    EXPECT_TRUE(beforeTap.same(last, 320, 40, 540, 170));

    // The bar was full; set to 0.3 its fill reaches about a third of the way.
    EXPECT_TRUE(red(fullBar.at(500, 300)));
    EXPECT_TRUE(red(last.at(300, 300)));
    EXPECT_FALSE(red(last.at(360, 300)));

    // The box: its fill inside, its frame around it.
    const SDL_Color fill = last.at(768, 500);
    EXPECT_NEAR(fill.r, 65, 8);
    int framePixels = 0;
    for (int x = 588; x < 608; ++x)
        framePixels += last.at(x, 452).r > 120;
    EXPECT_GT(framePixels, 0);
}

}  // namespace
