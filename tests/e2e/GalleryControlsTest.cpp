// The controls page played by its committed script: tilt to the right, a drag in the field, a
// two-finger swipe up, a flick left on the card, the power bar's button, and a finger on the
// direction pad sliding from up to right and held there.

#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

using testing_support::Picture;

bool red(SDL_Color c) {
    return c.r > 180 && c.g < 80 && c.b < 80;
}
// The pad's pressed key (gold) and its resting key (steel).
bool gold(SDL_Color c) {
    return c.r > 200 && c.g > 140 && c.g < 200 && c.b < 60;
}
bool steel(SDL_Color c) {
    return c.r > 90 && c.r < 120 && c.g > 100 && c.g < 130 && c.b > 115 && c.b < 145;
}
bool yellow(SDL_Color c) {
    return c.r > 220 && c.g > 180 && c.b < 90;
}

// Content units are 2 pixels at 960 x 640.
TEST(GalleryControls, TiltAndTouchSteerTheChopperAndTheBarComesToRestOn70) {
    testing_support::TempDir dir;
    std::string output;
    const std::string frames = dir / "frames";
    ASSERT_EQ(testing_support::runProgram(
                  kGallery,
                  "--headless --page 13 --input " ZAVRU_SOURCE_DIR
                  "/docs/gallery/input-controls.json --size 960x640 --screenshot-every 30 " +
                      frames,
                  output, dir),
              0)
        << output;
    const Picture start(frames + "/frame-000030.png"), dragged(frames + "/frame-000060.png"),
        held(frames + "/frame-000180.png"), last(frames + "/frame-000300.png");
    ASSERT_TRUE(start.surface && dragged.surface && held.surface && last.surface);
    // Tilted right: the chopper near the field's right edge, the middle empty.
    EXPECT_TRUE(red(start.at(436, 260)));
    EXPECT_FALSE(red(start.at(260, 260)));
    // Then under the finger, which ended at (100, 160).
    EXPECT_TRUE(red(dragged.at(200, 320)));
    EXPECT_FALSE(red(dragged.at(436, 260)));
    // The marker rests at 70 of the track (from y 170 to y 290): y 254.
    EXPECT_TRUE(yellow(last.at(640, 508)));
    EXPECT_FALSE(yellow(last.at(640, 340)));
    // The pad (centre 70, 272): held on the right key after sliding off the up key, then let go.
    const int upKey[2] = {128, 508}, rightKey[2] = {176, 556};
    EXPECT_TRUE(gold(held.at(rightKey[0], rightKey[1])));
    EXPECT_TRUE(steel(held.at(upKey[0], upKey[1])));
    EXPECT_TRUE(steel(last.at(rightKey[0], rightKey[1])));
}

// A window that loses a finger's release delivers its next touch as a second beginning: the page's
// touch control takes it and the one release that follows.
TEST(GalleryControls, AFingerThatBeginsTwiceEndsOnce) {
    testing_support::TempDir dir;
    const std::string script = dir / "twice.json";
    std::ofstream(script) << R"([
        {"frame": 30, "type": "touch", "phase": "began", "x": 130, "y": 130, "id": 0},
        {"frame": 32, "type": "touch", "phase": "began", "x": 130, "y": 130, "id": 0},
        {"frame": 34, "type": "touch", "phase": "ended", "x": 130, "y": 130, "id": 0}])";
    std::string output;
    EXPECT_EQ(testing_support::runProgram(kGallery, "--headless --page 13 --frames 60 --input " + script,
                                          output, dir),
              0)
        << output;
}

}  // namespace
