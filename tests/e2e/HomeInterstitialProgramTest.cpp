// The home screen's interstitial in the real program, headless: a served ads document names the
// HTML interstitial for the home screen, the page is asked for with the encoded query, shown in the
// web panel under the veil and close button, and the close button brings the home back.

#include "game/app/EntrySequence.h"
#include "game/menus/ScreenHome/ContentHome.h"
#include "game/menus/ScreenHome/ScreenHome.h"
#include "mvlibrary/ads/MVAds.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/device/NativeUI.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "support/LoopbackServer.h"
#include "support/Picture.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// The page files go to a temporary folder of the test's own.
struct OwnTemporaryFolder {
    std::optional<std::string> previous;
    explicit OwnTemporaryFolder(const std::string& path) {
        if (const char* p = std::getenv("TMPDIR")) previous = p;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~OwnTemporaryFolder() {
        if (previous) {
            setenv("TMPDIR", previous->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
};

std::string adsDocument(int port) {
    return R"({"networks": [{"name": "html_interstitial", "type": ["interstitial"], "enabled": true,
                "interstitialWeight": 100,
                "networkParams": {"requestUrl": "http://127.0.0.1:)" +
           std::to_string(port) + R"(/ad", "requestParams": {"q": "a b&c"}}}],
               "types": {"interstitials": {"HomeScreen": {"prob": 1, "networks": ["html_interstitial"]}}}})";
}

bool homeOnTop(platform::Engine& engine) {
    const auto scene = std::dynamic_pointer_cast<game::ScreenHome>(engine.scenes().currentScene());
    const auto stack = scene ? scene->contentStack : nullptr;
    return stack && std::dynamic_pointer_cast<game::ContentHome>(stack->peekContent(0)) != nullptr;
}

TEST(HomeInterstitialProgram, AServedDocumentsHtmlInterstitialShowsOverTheHomeAndItsCloseButtonReturns) {
    testing_support::LoopbackServer server;
    server.on("/ads/zavru-ads-and.json", {.status = 200, .body = adsDocument(server.port())});
    server.on("/ad", {.status = 200,
                      .body = "<html><body><a href=\"http://127.0.0.1/x\">ad</a></body></html>",
                      .contentType = "text/html"});
    const testing_support::TempDir dir, temporary;
    const OwnTemporaryFolder ownTemporary(temporary.path());
    const std::string documents = dir / "D";
    std::filesystem::create_directories(documents);
    // Not the first play: the home asks for its interstitial at once.
    ASSERT_TRUE(platform::files::write(documents + "/MVSettingsFile.json", R"({"firstPlay": false})").ok());

    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const std::vector<std::string_view> args = {
        "--headless", "--seconds", "6", "--documents", documents, "--size", "960x640", "--service-url", url};
    const auto parsed = platform::parseCommandLine(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    Printed printed;
    bool documentIn = false;
    bool panelShown = false, panelClosed = false, homeBack = false;
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        printed = capturePrints(engine);
        game::runEntrySequence(engine);
        // A quick network: the document is in before the home asks for its interstitial.
        const auto ads = engine.globals().get("MVAds").as<mvlibrary::ads::MVAds>();
        for (int i = 0; ads && !ads->documentHandled() && i < 250; ++i)
            engine.http().poll(20);
        documentIn = ads && ads->documentHandled();
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&, ads](double now) {
            // Headless frames do not wait for the network: until the panel shows, each frame gives the
            // loopback server real time to answer.
            std::int64_t panel = engine.nativeUI().topWebPanel();
            if (!panelShown && panel == 0 && now < 4000) {
                engine.http().poll(20);
                panel = engine.nativeUI().topWebPanel();
            }
            if (!panelShown && panel != 0 && now >= 3000) {
                panelShown = true;
                engine.screenshot(dir / "interstitial.png");
                const auto s = mvlibrary::screen::currentScreen(engine);
                // The button's corner that the panel (22 units inside the edges) leaves free.
                engine.input().touch("began", s.screenRight - 10, s.screenTop + 10);
                engine.input().touch("ended", s.screenRight - 10, s.screenTop + 10);
            } else if (panelShown && !panelClosed && now >= 3500) {
                panelClosed = panel == 0;
                homeBack = homeOnTop(engine);
                engine.screenshot(dir / "home.png");
            }
        });
    });
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(documentIn);

    std::string seen;
    for (const auto& r : server.requests())
        seen += r.method + " " + r.path + "?" + r.query + "\n";
    std::size_t pages = 0;
    for (const auto& r : server.requests()) {
        if (r.path != "/ad") continue;
        ++pages;
        EXPECT_EQ(r.method + " " + r.path + "?" + r.query, "GET /ad?q=a+b%26c&");
    }
    EXPECT_EQ(pages, 1u) << seen;
    std::string said;
    if (printed)
        for (const auto& line : *printed)
            said += line + "\n";
    ASSERT_TRUE(panelShown) << "no web panel opened\n" << said;
    EXPECT_TRUE(panelClosed);
    EXPECT_TRUE(homeBack);

    const testing_support::Picture shown(dir / "interstitial.png"), home(dir / "home.png");
    ASSERT_TRUE(shown.surface && home.surface);
    // The panel lies 22 units (44 pixels) inside the edges; the close button sits over the top-right
    // corner, where the home shows once it is gone.
    EXPECT_GT(shown.differences(home, 100, 100, 860, 540), 100000) << "the panel covers the home";
    EXPECT_GT(shown.differences(home, 900, 4, 956, 84), 500) << "the close button";
}

}  // namespace
