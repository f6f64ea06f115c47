// The maps page played by its committed script: a slow drag pans the map by 120 units, a quick swipe
// glides on after the finger lifts, a pinch zooms, a tap on the map's button counts without moving
// the map, and the sliders fade out soon after the last move. The page prints its readout whenever
// it changes ("maps: frame N x X y Y scale S taps T bars A").

#include "support/GalleryOutput.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

struct Readout {
    int frame;
    double x, y, scale;
    int taps;
    double bars;
};

std::vector<Readout> readouts(const std::string& output) {
    return testing_support::readouts<Readout>(output, [](const std::string& line, Readout& r) {
        return std::sscanf(line.c_str(), "maps: frame %d x %lf y %lf scale %lf taps %d bars %lf", &r.frame,
                           &r.x, &r.y, &r.scale, &r.taps, &r.bars) == 6;
    });
}

TEST(GalleryMaps, PanGlidePinchTapAndFadingBars) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shots = dir / "shots";
    ASSERT_EQ(testing_support::runProgram(kGallery,
                                          "--headless --input " ZAVRU_SOURCE_DIR
                                          "/docs/gallery/maps.json --size 960x640 --screenshot-every 6 " +
                                              shots,
                                          output, dir),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(shots + "/frame-000120.png"));

    // Before the first touch (1 s): the map shows only through its view, 20 to 450 by 24 to 296 units
    // (2 pixels a unit), and the sliders, just outside it, show too.
    {
        const testing_support::Picture before(shots + "/frame-000054.png");
        ASSERT_TRUE(before.surface);
        const auto dark = [](SDL_Color c) { return c.r < 40 && c.g < 40 && c.b < 40; };
        for (const auto& [px, py] : {std::pair{20, 300}, std::pair{940, 300}, std::pair{600, 625}})
            EXPECT_TRUE(dark(before.at(px, py))) << "the page, not the map, at pixel " << px << ", " << py;
        EXPECT_FALSE(dark(before.at(100, 300))) << "the map inside its view";
        const SDL_Color slider = before.at(180, 601);
        EXPECT_NEAR(slider.r, 175, 12) << "the bottom slider, grey 175";
        EXPECT_NEAR(slider.g, 175, 12);
        EXPECT_NEAR(slider.b, 175, 12);
    }
    const auto r = readouts(output);
    ASSERT_FALSE(r.empty()) << output;

    // The drag (its finger lifts at 1.4 s, frame 84): 120 units, and no glide after so slow a touch.
    const Readout* pan = nullptr;
    for (const auto& e : r)
        if (e.frame <= 100) pan = &e;
    ASSERT_TRUE(pan);
    EXPECT_DOUBLE_EQ(pan->x, -120);
    EXPECT_DOUBLE_EQ(pan->y, 0);

    // The tap on the button: counted, the map where the drag left it.
    const Readout* tap = nullptr;
    for (const auto& e : r)
        if (e.taps == 1 && !tap) tap = &e;
    ASSERT_TRUE(tap);
    EXPECT_DOUBLE_EQ(tap->x, -120);

    // The swipe lifts at 2.1 s (frame 126); the map goes on moving for frames after it.
    int glideFrames = 0;
    for (const auto& e : r)
        if (e.frame > 127 && e.frame < 200 && e.x < -160) ++glideFrames;
    EXPECT_GE(glideFrames, 5);

    // The pinch.
    double scale = 0;
    for (const auto& e : r)
        scale = std::max(scale, e.scale);
    EXPECT_GE(scale, 1.05);
    EXPECT_LE(scale, 2);

    // After every move the sliders are gone within 1.1 s (66 frames).
    int lastMove = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].x != r[i - 1].x || r[i].y != r[i - 1].y || r[i].scale != r[i - 1].scale)
            lastMove = r[i].frame;
    bool faded = false;
    for (const auto& e : r)
        if (e.frame > lastMove && e.frame <= lastMove + 66 && e.bars == 0) faded = true;
    EXPECT_TRUE(faded) << "last move at frame " << lastMove;
}

}  // namespace
