#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

// The gallery's pictures, and how much of a box is drawn over the page's dark background.
struct Shot : testing_support::Picture {
    using Picture::Picture;
    int drawn(int x0, int y0, int x1, int y1) const {
        return count(x0, y0, x1, y1, [](SDL_Color c) {
            return std::abs(c.r - 25) + std::abs(c.g - 30) + std::abs(c.b - 46) > 60;
        });
    }
};

int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    return testing_support::runProgram(kGallery, args, output, dir);
}

// The committed script opens page 3, presses and releases the green button, toggles the check box
// twice and raises the pips once. Content units are 2 pixels at 960 × 640.
TEST(GalleryButtons, TheButtonsPageAnswersItsScript) {
    testing_support::TempDir dir;
    std::string output;
    const std::string frames = dir / "frames";
    ASSERT_EQ(run("--headless --input " ZAVRU_SOURCE_DIR "/docs/gallery/buttons.json --size 960x640 "
                  "--screenshot-every 2 " +
                      frames,
                  output, dir),
              0)
        << output;
    EXPECT_EQ(output.find("'mvlibrary.controls' not found"), std::string::npos) << output;
    EXPECT_EQ(output.find("'mvlibrary.MVStateButton' not found"), std::string::npos) << output;

    const Shot rest(frames + "/frame-000048.png"), held(frames + "/frame-000054.png"),
        toggled(frames + "/frame-000074.png"), last(frames + "/frame-000110.png");
    ASSERT_TRUE(rest.surface && held.surface && toggled.surface && last.surface) << output;

    // The green button (centre 180, 140 px) shows its pressed frame while held, and its own again after.
    const int button[4] = {104, 112, 256, 168};
    EXPECT_GT(held.differences(rest, button[0], button[1], button[2], button[3]), 200);
    EXPECT_EQ(last.differences(rest, button[0], button[1], button[2], button[3]), 0);
    // The count below it changed from 0 to 1.
    EXPECT_GT(last.differences(rest, 150, 180, 210, 204), 10);
    // The check box (480, 132 px): off after the first toggle, on again after the second.
    EXPECT_GT(toggled.differences(rest, 460, 112, 500, 152), 20);
    EXPECT_EQ(last.differences(rest, 460, 112, 500, 152), 0);
    // Pips (one every 32 px from 716): the fourth is lit only at the end, the fifth never.
    EXPECT_GT(last.at(812, 392).g, rest.at(812, 392).g + 60);
    EXPECT_LT(last.at(844, 392).g, last.at(812, 392).g - 60);
    EXPECT_EQ(last.at(780, 392).g, rest.at(780, 392).g);
    // The nine-slice box, the label-only text and the shape are drawn.
    EXPECT_GT(last.drawn(664, 100, 896, 276), 20000);
    EXPECT_GT(last.drawn(410, 214, 550, 242), 100);
    const SDL_Color shape = last.at(400, 324);
    EXPECT_GT(shape.b, 150);
    EXPECT_LT(shape.r, 100);
}

}  // namespace
