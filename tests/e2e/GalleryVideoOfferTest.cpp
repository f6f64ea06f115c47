// The shop's video-offer cell on the gallery's video-offer page, over the real ads facade, the
// desktop's ad network and the real service host with its default documents: WATCH once the host's
// video is in, the video played to its end buys the cell's product with its offer credit, one closed
// early buys nothing, and a host that is not running leaves the cell at LATER. Headless, and once in
// a window. Content units are 2 pixels at 960 x 640.

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/GalleryOutput.h"
#include "support/LoopbackServer.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";
const std::string kServices = ZAVRU_SOURCE_DIR "/services";

using testing_support::frameFile;
using testing_support::Picture;

struct Readout {
    int frame = 0;
    std::string state;
    int coins = 0, offers = 0;
};

std::vector<Readout> readouts(const std::string& output) {
    return testing_support::readouts<Readout>(output, [](const std::string& line, Readout& r) {
        char state[8] = {};
        return std::sscanf(line.c_str(), "video offer: frame %d %7s coins %d offers %d", &r.frame, state,
                           &r.coins, &r.offers) == 4 &&
               (r.state = state, true);
    });
}

// The last readout at or before `frame`.
Readout at(const std::vector<Readout>& all, int frame) {
    Readout last;
    for (const Readout& r : all)
        if (r.frame <= frame) last = r;
    return last;
}

std::string run(const std::string& env, const std::string& serviceUrl, const std::string& script,
                const std::string& extra, const testing_support::TempDir& dir, std::string& output) {
    const std::string frames = dir / "frames";
    const int rc = testing_support::runProgram(
        env + " " + kGallery,
        "--page \"video offer\" --service-url " + serviceUrl + " --documents " + (dir / "D") + " --input " +
            script + " --size 960x640 --screenshot-every 30 " + frames + " " + extra,
        output, dir);
    EXPECT_EQ(rc, 0) << output;
    return frames + "/frame-";
}

// The video's four pictures, one per second: red, green, blue, yellow pages.
bool red(SDL_Color c) {
    return c.r > 180 && c.g < 60 && c.b < 60;
}
bool green(SDL_Color c) {
    return c.g > 150 && c.r < 60 && c.b < 70;
}
bool blue(SDL_Color c) {
    return c.b > 180 && c.r < 60 && c.g < 90;
}
bool yellow(SDL_Color c) {
    return c.r > 210 && c.g > 180 && c.b < 50;
}

TEST(GalleryVideoOffer, AVideoWatchedToItsEndBuysTheOfferAndOneClosedEarlyBuysNothing) {
    testing_support::TempDir dir;
    testing_support::ServiceHost host({"--root", kServices});
    ASSERT_TRUE(host.started()) << host.output();
    std::string output;
    const std::string p =
        run("", host.url(), ZAVRU_SOURCE_DIR "/docs/gallery/video-offer.json", "--headless", dir, output);
    const std::vector<Readout> seen = readouts(output);
    ASSERT_FALSE(seen.empty()) << output;

    // The script taps WATCH at frame 150 and, after the first video, at frame 450, then the close box
    // at frame 510.
    const Readout before = at(seen, 149);
    EXPECT_EQ(before.state, "WATCH") << output;
    EXPECT_EQ(before.offers, 3);
    // 4 s of pictures, one per second, over the whole window.
    const std::pair<int, bool (*)(SDL_Color)> pictures[] = {
        {180, red}, {240, green}, {300, blue}, {360, yellow}};
    for (const auto& [frame, colour] : pictures) {
        const Picture shot(frameFile(p, frame));
        ASSERT_TRUE(shot.surface) << frame;
        EXPECT_GT(shot.count(0, 300, 960, 640, colour), 200000) << "frame " << frame;
    }
    const Readout afterFirst = at(seen, 449);
    EXPECT_EQ(afterFirst.state, "WATCH") << output;
    EXPECT_EQ(afterFirst.coins, before.coins + 500) << "bought with its offer credit";
    EXPECT_EQ(afterFirst.offers, 2);
    const Picture cutShort(frameFile(p, 480));
    ASSERT_TRUE(cutShort.surface);
    EXPECT_GT(cutShort.count(0, 300, 960, 640, red), 200000) << "the second video plays";
    const Readout last = seen.back();
    EXPECT_EQ(last.coins, before.coins + 500) << "closed early: nothing bought; " << output;
    EXPECT_EQ(last.offers, 2);
    EXPECT_NE(host.output().find("GET /adnetwork/applovin/video.json 200"), std::string::npos)
        << host.output();

    // What was bought is kept.
    const auto credits = platform::files::read(dir / "D/MVCreditsFile.json");
    ASSERT_TRUE(credits);
    const auto record = mv::json::decode(*credits);
    ASSERT_TRUE(record && record->isTable()) << *credits;
    EXPECT_EQ(record->table()->number("kCreditSoftCurrency"), before.coins + 500) << *credits;
    EXPECT_EQ(record->table()->number("kCreditVideoOffer"), 2) << *credits;
}

TEST(GalleryVideoOffer, AHostThatIsNotRunningLeavesTheCellAtLater) {
    testing_support::TempDir dir;
    std::string output;
    const std::string script = dir / "script.json";
    std::ofstream(script) << R"({"events": [{"frame": 90, "type": "system", "name": "applicationExit"}]})";
    run("", testing_support::LoopbackServer::refusedUrl(""), script, "--headless", dir, output);
    const std::vector<Readout> seen = readouts(output);
    ASSERT_FALSE(seen.empty()) << output;
    for (const Readout& r : seen)
        EXPECT_EQ(r.state, "LATER") << output;
}

TEST(GalleryVideoOffer, InAWindowTheVideoPlaysToItsEndInRealTime) {
    // A copy of the default documents whose video lasts one second.
    testing_support::TempDir dir;
    const std::string root = dir / "services";
    std::filesystem::copy(kServices, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "/adnetwork/applovin/video.json")
        << R"({"ad": "video", "seconds": 1, "images": ["adnetwork/media/video-1.png"]})";
    testing_support::ServiceHost host({"--root", root});
    ASSERT_TRUE(host.started()) << host.output();
    const std::string script = dir / "script.json";
    std::ofstream(script) << R"({"events": [
        {"frame": 40, "type": "touch", "phase": "began", "x": 360, "y": 140},
        {"frame": 42, "type": "touch", "phase": "ended", "x": 360, "y": 140},
        {"frame": 120, "type": "system", "name": "applicationExit"}]})";
    std::string output;
    // SDL's offscreen driver stands in for a display; its libraries keep allocations past unloading.
    run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0", host.url(), script, "",
        dir, output);
    const std::vector<Readout> seen = readouts(output);
    ASSERT_FALSE(seen.empty()) << output;
    EXPECT_EQ(at(seen, 39).state, "WATCH") << output;
    EXPECT_EQ(seen.back().coins, at(seen, 39).coins + 500) << output;
    EXPECT_EQ(seen.back().offers, 2) << output;
}

}  // namespace
