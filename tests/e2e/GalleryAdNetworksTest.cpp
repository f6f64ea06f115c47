// The gallery's ad-networks page over the real service host and its default documents: the
// native-module adapter ("applovin"), the client-library adapter ("revmob") and the plug-in adapter
// ("nativex") each show their served interstitial over the whole window through the desktop's ad
// network, and the two banners stand where they were asked. Content units are 2 pixels at 960 x 640.

#include "support/GalleryOutput.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

using testing_support::frameFile;
using testing_support::Picture;

struct Answer {
    int frame = 0;
    std::string network, answer;
};

bool near(SDL_Color c, int r, int g, int b) {
    return std::abs(c.r - r) < 20 && std::abs(c.g - g) < 20 && std::abs(c.b - b) < 20;
}

TEST(GalleryAdNetworks, EachAdapterShowsItsServedInterstitialAndTheBannersStandWhereAsked) {
    testing_support::TempDir dir;
    testing_support::ServiceHost host({"--root", ZAVRU_SOURCE_DIR "/services"});
    ASSERT_TRUE(host.started()) << host.output();
    const std::string frames = dir / "frames";
    std::string output;
    const int rc = testing_support::runProgram(
        kGallery,
        "--headless --page \"ad networks\" --service-url " + host.url() + " --documents " + (dir / "D") +
            " --input " ZAVRU_SOURCE_DIR "/docs/gallery/ad-networks.json --size 960x640"
            " --screenshot-every 30 " +
            frames,
        output, dir);
    ASSERT_EQ(rc, 0) << output;
    const auto answers = testing_support::readouts<Answer>(output, [](const std::string& line, Answer& a) {
        char network[16] = {}, answer[16] = {};
        if (std::sscanf(line.c_str(), "ad networks: frame %d %15s %15[a-z ]", &a.frame, network, answer) != 3)
            return false;
        a.network = network;
        a.answer = answer;
        return true;
    });
    std::vector<std::string> said;
    for (const Answer& a : answers)
        said.push_back(a.network + " " + a.answer);
    // The two banners are asked at once and answer in either order.
    if (said.size() == 5 && said[3] > said[4]) std::swap(said[3], said[4]);
    EXPECT_EQ(said, (std::vector<std::string>{"applovin interstitial", "revmob interstitial",
                                              "nativex interstitial", "applovin banner", "revmob banner"}))
        << output;

    // The script opens each interstitial 20 frames before these pictures and closes it after them.
    struct Shown {
        int frame;
        int r, g, b;
        const char* what;
    };
    const Shown shown[] = {{90, 20, 40, 110, "the house interstitial (applovin)"},
                           {150, 110, 30, 120, "the library's interstitial (revmob)"},
                           {210, 20, 120, 60, "the plug-in's interstitial (nativex)"}};
    for (const Shown& s : shown) {
        const Picture shot(frameFile(frames + "/frame-", s.frame));
        ASSERT_TRUE(shot.surface) << s.what;
        EXPECT_GT(shot.count(0, 0, 960, 640, [&](SDL_Color c) { return near(c, s.r, s.g, s.b); }), 300000)
            << s.what;
    }
    // The banners: 320 x 50 at (150, 5) and (150, 265), the house's orange and the library's purple.
    const Picture banners(frameFile(frames + "/frame-", 330));
    ASSERT_TRUE(banners.surface);
    EXPECT_GT(banners.count(300, 10, 940, 110, [](SDL_Color c) { return near(c, 240, 140, 20); }), 40000);
    EXPECT_GT(banners.count(300, 530, 940, 630, [](SDL_Color c) { return near(c, 110, 30, 120); }), 40000)
        << output;
    for (const char* path :
         {"GET /adnetwork/applovin/interstitial.json 200", "GET /adnetwork/revmob/interstitial.json 200",
          "GET /adnetwork/nativex/interstitial.json 200", "GET /adnetwork/revmob/banner.json 200"})
        EXPECT_NE(host.output().find(path), std::string::npos) << path << "\n" << host.output();
}

}  // namespace
