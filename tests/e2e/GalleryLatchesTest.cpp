// The latches page played by its committed script: piece 1 goes onto slot 2 and piece 2 onto slot 1;
// piece 2 let go over the full slot 3 goes back to slot 1; piece 1 let go over slot 1, which piece 2
// holds, and then in the open, goes back to slot 2 each time. The page prints its readout whenever it
// changes ("latches: frame N p1 X Y on S p2 X Y on S latch L did D hover H"). The slots stand at
// (120, 110), (240, 110) and (360, 110) of the 480 × 320 content.

#include "support/GalleryOutput.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

struct Piece {
    double x, y;
    int slot;
};
struct Readout {
    int frame;
    Piece p[2];
    int latches, arrivals, hovers;
};

std::vector<Readout> readouts(const std::string& output) {
    return testing_support::readouts<Readout>(output, [](const std::string& line, Readout& r) {
        return std::sscanf(line.c_str(),
                           "latches: frame %d p1 %lf %lf on %d p2 %lf %lf on %d latch %d did %d hover %d",
                           &r.frame, &r.p[0].x, &r.p[0].y, &r.p[0].slot, &r.p[1].x, &r.p[1].y, &r.p[1].slot,
                           &r.latches, &r.arrivals, &r.hovers) == 10;
    });
}

bool near(const Piece& p, double x, double y, double within) {
    return std::abs(p.x - x) <= within && std::abs(p.y - y) <= within;
}

TEST(GalleryLatches, PiecesSnapToFreeSlotsAndTheFullOnesAreRefused) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shots = dir / "shots";
    ASSERT_EQ(testing_support::runProgram(kGallery,
                                          "--headless --page 11 --input " ZAVRU_SOURCE_DIR
                                          "/docs/gallery/latches.json --size 960x640 --screenshot-every 30 " +
                                              shots,
                                          output, dir),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(shots + "/frame-000300.png"));
    const auto r = readouts(output);
    ASSERT_FALSE(r.empty()) << output;

    // Piece 2 was over the full slot 3 and piece 1 over slot 1 while piece 2 held it.
    bool overFull = false, overHeld = false, inTheOpen = false;
    for (const auto& e : r) {
        overFull = overFull || near(e.p[1], 360, 110, 12);
        overHeld = overHeld || (near(e.p[0], 120, 110, 12) && e.p[1].slot == 1);
        inTheOpen = inTheOpen || (e.p[0].y > 180 && e.p[0].slot == 2);
        EXPECT_NE(e.p[1].slot, 3) << "frame " << e.frame;
        EXPECT_NE(e.p[0].slot, 1) << "frame " << e.frame;
    }
    EXPECT_TRUE(overFull);
    EXPECT_TRUE(overHeld);
    EXPECT_TRUE(inTheOpen);

    const Readout& end = r.back();
    EXPECT_EQ(end.p[0].slot, 2);
    EXPECT_TRUE(near(end.p[0], 240, 110, 0.5)) << end.p[0].x << ", " << end.p[0].y << ": centred on slot 2";
    EXPECT_EQ(end.p[1].slot, 1);
    EXPECT_TRUE(near(end.p[1], 120, 110, 0.5)) << end.p[1].x << ", " << end.p[1].y;
    EXPECT_EQ(end.latches, 5) << "five drops, each a travel";
    EXPECT_EQ(end.arrivals, 5) << "and each travel ended";
}

}  // namespace
