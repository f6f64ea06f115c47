// The game against the real service host, headless: a served home-screen interstitial shows on the
// first home of a launch, and two runs of the committed loop script give the same files and picture,
// byte for byte, because every answer reaches the game at a frame fixed by its request.

#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace {

using testing_support::ServiceHost;
using testing_support::TempDir;

const std::string kGame = ZAVRU_BINARY_DIR "/apps/zavru/zavru";
constexpr const char* kLoop = ZAVRU_SOURCE_DIR "/tests/e2e/scripts/loop.json";

// The committed documents, with the Google Play store's ads document replaced by `ads`.
std::string servedRoot(const TempDir& dir, const std::string& ads) {
    const std::string root = dir / "root";
    std::filesystem::copy(ZAVRU_SOURCE_DIR "/services", root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "/ads/zavru-ads-and.json", std::ios::trunc) << ads;
    return root;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under `folder`, by its path inside it.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[std::filesystem::relative(e.path(), folder).string()] = fileText(e.path());
    return out;
}

TEST(ServiceHostRuns, TheFirstHomeOfALaunchShowsTheServedHomeScreenInterstitial) {
    const TempDir dir;
    const std::string root = servedRoot(dir, R"({"configs": {},
        "networks": [{"name": "dummyInterstitial", "type": ["interstitial"], "enabled": true,
                      "interstitialWeight": 100}],
        "types": {"interstitials": {"HomeScreen": {"prob": 1, "networks": ["dummyInterstitial"]}}}})");
    ServiceHost host({"--root", root});
    ASSERT_TRUE(host.started()) << host.output();
    // The placeholder's grey layer over the whole window, or the home without it.
    const auto greyShare = [&](const std::string& name, const std::string& serviceUrl) {
        const std::string documents = dir / name;
        std::filesystem::create_directories(documents);
        // Not the first play: the home asks for its interstitial as it starts.
        std::ofstream(documents + "/MVSettingsFile.json") << R"({"firstPlay": false})";
        std::string output;
        EXPECT_EQ(testing_support::runProgram(kGame,
                                              "--headless --seconds 4 --size 960x640 --documents " +
                                                  documents + " --screenshot " + documents + "/end.png" +
                                                  serviceUrl,
                                              output, dir),
                  0)
            << output;
        // Served, the home finds the document; alone, its default rules may draw a network it lacks.
        if (!serviceUrl.empty()) {
            EXPECT_EQ(output.find("Trying to display interstitial with no network enabled"),
                      std::string::npos)
                << output;
        }
        const testing_support::Picture picture(documents + "/end.png");
        EXPECT_NE(picture.surface, nullptr);
        if (!picture.surface) return 0.0;
        const int grey =
            picture.count(0, 0, 960, 640, [](SDL_Color c) { return c.r == 128 && c.g == 128 && c.b == 128; });
        return grey / (960.0 * 640.0);
    };
    EXPECT_GT(greyShare("served", " --service-url " + host.url()), 0.5);
    EXPECT_TRUE(host.waitForLine("GET /ads/zavru-ads-and.json 200")) << host.output();
    EXPECT_LT(greyShare("alone", ""), 0.05) << "without the host the home shows no interstitial";
}

TEST(ServiceHostRuns, TwoRunsOfTheLoopScriptGiveTheSameFilesAndLastPicture) {
    const TempDir dir;
    // A home-screen HTML interstitial whose page is the host's own: its veil takes touches, so an
    // answer a frame late would send the script elsewhere.
    const std::string root = servedRoot(dir, R"({"configs": {},
        "networks": [{"name": "html_interstitial", "type": ["interstitial"], "enabled": true,
                      "interstitialWeight": 100,
                      "networkParams": {"requestUrl": "{{serviceUrl}}/house/page.html"}}],
        "types": {"interstitials": {"HomeScreen": {"prob": 1, "networks": ["html_interstitial"]}}}})");
    std::filesystem::create_directories(root + "/house");
    std::ofstream(root + "/house/page.html")
        << "<html><body style=\"background:#00c000\">House</body></html>";
    ServiceHost host({"--root", root});
    ASSERT_TRUE(host.started()) << host.output();

    // Both at once: the host serves them side by side, and the test takes the time of one. The script
    // ends at frame 4222 by going back to the home screen, which then asks for its interstitial.
    std::string outputs[2];
    int codes[2] = {-1, -1};
    const auto run = [&](int i) {
        const std::string run = dir / ("run" + std::to_string(i));
        codes[i] = testing_support::runProgram(
            kGame,
            "--headless --seed 1 --clock 2026-06-01T12:00:00 --size 960x640 --frames 4400 --input " +
                std::string(kLoop) + " --documents " + run + "/D --analytics-log " + run +
                "/hits.jsonl --screenshot " + run + "/end.png --service-url " + host.url(),
            outputs[i], dir);
    };
    std::thread first(run, 0);
    run(1);
    first.join();
    ASSERT_EQ(codes[0], 0) << outputs[0];
    ASSERT_EQ(codes[1], 0) << outputs[1];

    const auto a = filesUnder(dir / "run0"), b = filesUnder(dir / "run1");
    ASSERT_GT(a.size(), 5u);
    EXPECT_TRUE(a.count("end.png") && a.count("hits.jsonl") && a.count("D/MVCreditsFile.json"));
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, text] : a) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(b.count(name));
        EXPECT_TRUE(text == b.at(name)) << "differs between the runs";
    }
    // Both runs were served the documents and the page.
    host.stop();
    int pages = 0, ads = 0;
    for (const auto& line : host.lines()) {
        pages += line.rfind("GET /house/page.html 200 ", 0) == 0;
        ads += line.rfind("GET /ads/zavru-ads-and.json 200 ", 0) == 0;
    }
    EXPECT_EQ(ads, 2) << host.output();
    EXPECT_EQ(pages, 2) << host.output();
}

}  // namespace
