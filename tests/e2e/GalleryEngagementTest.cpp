// The engagement page through its committed script: two achievements completed by one tap and shown
// one after the other, a level-up, the plus-one placeholder placed twice, the ads overlay and a push
// notification; once alone, once against a push service on this machine with credentials set.
// Content units are 2 pixels at 960 x 640; the script taps "Complete" at frame 30.

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/GalleryOutput.h"
#include "support/LoopbackServer.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

using testing_support::frameFile;
using testing_support::Picture;

std::string shots(const testing_support::TempDir& dir, std::string& output, const std::string& env,
                  const std::string& extra) {
    const std::string frames = dir / "frames";
    const int rc = testing_support::runProgram(env + " " + kGallery,
                                               "--headless --page engagement " + extra +
                                                   " --input " ZAVRU_SOURCE_DIR
                                                   "/docs/gallery/engagement.json --size 960x640"
                                                   " --screenshot-every 30 " +
                                                   frames,
                                               output, dir);
    EXPECT_EQ(rc, 0) << output;
    return frames + "/frame-";
}

bool boxBlue(SDL_Color c) {
    return c.b > 120 && c.r < 60 && c.g > 40 && c.g < 90;
}
bool red(SDL_Color c) {
    return c.r > 220 && c.g < 40 && c.b < 40;
}
bool light(SDL_Color c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

mv::TablePtr readJson(const std::string& path) {
    const auto text = platform::files::read(path);
    const auto value = text ? mv::json::decode(*text) : std::nullopt;
    return value ? value->tableOr(nullptr) : nullptr;
}

TEST(GalleryEngagement, OneTapShowsTwoBoxesInTurnAndThePageKeepsWhatItDid) {
    testing_support::TempDir dir;
    std::string output;
    const std::string documents = dir / "D";
    const std::string p = shots(dir, output, "", "--documents " + documents);
    const Picture first(frameFile(p, 90)), second(frameFile(p, 240)), gone(frameFile(p, 360)),
        placed(frameFile(p, 390)), overlay(frameFile(p, 420)), alert(frameFile(p, 450));
    ASSERT_TRUE(first.surface && second.surface && gone.surface && placed.surface && overlay.surface &&
                alert.surface)
        << output;

    // 1 s after the tap the first box rests 25 units below the top (200 x 50 around (240, 25)); 3.5 s
    // after it the second, with other texts; 5.5 s after it none.
    const int box[4] = {290, 10, 670, 90};
    EXPECT_GT(first.count(box[0], box[1], box[2], box[3], boxBlue), 20000);
    EXPECT_GT(second.count(box[0], box[1], box[2], box[3], boxBlue), 20000);
    EXPECT_GT(second.differences(first, 380, 20, 580, 80), 100) << "another achievement's texts";
    EXPECT_EQ(gone.count(0, 0, 960, 120, boxBlue), 0);

    const mv::TablePtr progress = readJson(documents + "/MVAchievementsManagerFile.json");
    ASSERT_TRUE(progress) << output;
    for (const char* id : {"1", "2"}) {
        ASSERT_TRUE(progress->table(id)) << id;
        EXPECT_TRUE(progress->table(id)->get("completed").truthy()) << id;
    }
    const mv::TablePtr settings = readJson(documents + "/MVSettingsFile.json");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->get("MVAchievementsManagerCurrentLevel"), mv::Value(1));

    // Placed twice, one rectangle of 38 x 24 units around (400, 120).
    EXPECT_EQ(placed.count(0, 0, 960, 640, red), 76 * 48);
    EXPECT_TRUE(red(placed.at(800, 240)));
    EXPECT_FALSE(red(placed.at(800 - 40, 240)));

    // The overlay: a dark veil over the page, the close button at the bottom right and "Remove Ads"
    // at the bottom left, both 5 units inside the corner.
    EXPECT_LT(overlay.at(480, 320).r + overlay.at(480, 320).g + overlay.at(480, 320).b,
              placed.at(480, 320).r + placed.at(480, 320).g + placed.at(480, 320).b);
    EXPECT_GT(overlay.differences(placed, 890, 570, 950, 630), 500) << "close button";
    EXPECT_GT(overlay.differences(placed, 10, 580, 210, 630), 500) << "remove-ads button";

    // A notification that arrives in front opens the alert; without credentials nothing was sent.
    EXPECT_EQ(overlay.count(300, 250, 660, 390, light), 0);
    EXPECT_GT(alert.count(300, 250, 660, 390, light), 10000);
    EXPECT_NE(output.find("MVPush :: Warning :: the device is not registered"), std::string::npos);
}

TEST(GalleryEngagement, TheTokenIsRegisteredOnceWithBasicAuthenticationAndTheSecretIsNeverPrinted) {
    testing_support::LoopbackServer server;
    testing_support::TempDir dir;
    std::string output;
    const std::string p = shots(dir, output, "ZAVRU_PUSH_APP_KEY=k ZAVRU_PUSH_APP_SECRET=s3cr3t",
                                "--documents " + dir / "D" +
                                    " --service-url http://127.0.0.1:" + std::to_string(server.port()));
    std::size_t puts = 0;
    for (const auto& r : server.requests()) {
        if (r.method != "PUT") continue;
        ++puts;
        EXPECT_EQ(r.path, "/api/device_tokens/ab12");
        EXPECT_EQ(r.header("Authorization"), "Basic azpzM2NyM3Q=");
        EXPECT_EQ(r.body, "");
    }
    EXPECT_EQ(puts, 1u);
    const Picture alert(frameFile(p, 450));
    ASSERT_TRUE(alert.surface) << output;
    EXPECT_GT(alert.count(300, 250, 660, 390, light), 10000) << "the push alert";
    EXPECT_EQ(output.find("s3cr3t"), std::string::npos) << output;
    EXPECT_EQ(output.find("azpzM2NyM3Q"), std::string::npos) << output;
    EXPECT_EQ(output.find("not registered"), std::string::npos) << output;
}

}  // namespace
