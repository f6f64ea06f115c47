// The effects page played by its committed script: the hero skeleton walks (its front arm swings and
// its "step" events count), both emitters draw particles, a tap on "NEXT LEVEL" saves level 2 in the
// settings file of the documents folder, and three taps on "LOSE LIFE" end the lives. The page prints
// its readout whenever it changes ("effects: frame N level L lives V (phase) steps S ticks T
// particles P strip K arm A").

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/GalleryOutput.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

struct Readout {
    int frame, level, lives;
    std::string phase;
    int steps, ticks, particles, strip, arm;
};

std::vector<Readout> readouts(const std::string& output) {
    return testing_support::readouts<Readout>(output, [](const std::string& line, Readout& r) {
        char phase[32] = {};
        if (std::sscanf(line.c_str(),
                        "effects: frame %d level %d lives %d (%31[a-z]) steps %d ticks %d particles %d strip "
                        "%d arm %d",
                        &r.frame, &r.level, &r.lives, phase, &r.steps, &r.ticks, &r.particles, &r.strip,
                        &r.arm) != 9)
            return false;
        r.phase = phase;
        return true;
    });
}

TEST(GalleryEffects, TheSkeletonWalksParticlesDrawAndTheLevelIsSaved) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shots = dir / "shots";
    ASSERT_EQ(testing_support::runProgram(kGallery,
                                          "--headless --page 12 --input " ZAVRU_SOURCE_DIR
                                          "/docs/gallery/effects.json --size 960x640 --documents " +
                                              dir / "D" + " --screenshot-every 60 " + shots,
                                          output, dir),
              0)
        << output;
    const auto r = readouts(output);
    ASSERT_GT(r.size(), 100u) << output;

    std::set<int> angles;
    int particles = 0;
    for (const auto& e : r) {
        angles.insert(e.arm);
        particles = std::max(particles, e.particles);
    }
    EXPECT_GT(angles.size(), 20u) << "the front arm swings through many angles";
    EXPECT_LT(*angles.begin(), -15);
    EXPECT_GT(*angles.rbegin(), 15);
    EXPECT_GT(particles, 50);
    const Readout& last = r.back();
    EXPECT_GE(last.steps, 4) << "a step lands every 0.4 s";
    EXPECT_GE(last.ticks, 6) << "the entity's timer ticks every 0.5 s";
    EXPECT_GT(last.strip, 0);
    EXPECT_EQ(last.level, 2);
    EXPECT_EQ(last.lives, 0);
    EXPECT_EQ(last.phase, "ended");

    // Drawn, not only counted: the fires light up the bottom right of the picture.
    const testing_support::Picture picture(shots + "/frame-000180.png");
    const int bright = picture.count(600, 380, 900, 620, [](SDL_Color c) { return c.r > 200 && c.g > 120; });
    EXPECT_GT(bright, 200);

    const auto saved = platform::files::read(dir / "D/MVSettingsFile.json");
    ASSERT_TRUE(saved);
    const auto settings = mv::json::decode(*saved);
    ASSERT_TRUE(settings && settings->isTable()) << *saved;
    const auto levels = settings->table()->table("MVGameLevelsManager");
    ASSERT_TRUE(levels) << *saved;
    EXPECT_EQ(levels->number("currentLevel"), 2);
}

}  // namespace
