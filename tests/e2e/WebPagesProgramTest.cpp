// The web panels of the real program against the real service host, headless: the home's HTML
// interstitial and the more-games page show the pages the host serves (their known colour blocks in
// the screenshots), not an address.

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
#include "platform/device/PageLimits.h"
#include "platform/device/WebPages.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "platform/time/Clock.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The service host program on a free port, serving `root`, until the test ends.
struct ServiceHost {
    pid_t pid = -1;
    std::FILE* out = nullptr;
    std::string url;

    explicit ServiceHost(const std::string& root) {
        const std::string program = ZAVRU_BINARY_DIR "/apps/zavru-services/zavru-services";
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execl(program.c_str(), program.c_str(), "--port", "0", "--root", root.c_str(), nullptr);
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[1024];
        if (!out || !std::fgets(line, sizeof line, out)) return;
        const std::string first = line;
        const std::size_t at = first.find(" on http://");
        if (at != std::string::npos) url = first.substr(at + 4, first.find_last_not_of("\r\n") - at - 3);
    }
    ~ServiceHost() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out) std::fclose(out);
    }
};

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

// An ads document whose home-screen rule names the HTML interstitial on the host's own page (the host
// writes its own address for "{{serviceUrl}}").
std::string adsDocument() {
    return R"({"networks": [{"name": "html_interstitial", "type": ["interstitial"], "enabled": true,
                "interstitialWeight": 100, "networkParams": {"requestUrl": "{{serviceUrl}}/interstitial/index.html"}}],
               "types": {"interstitials": {"HomeScreen": {"prob": 1, "networks": ["html_interstitial"]}}}})";
}

// A copy of the committed service documents in `root`, every store's ads document being that one.
void serveCopyWithAdsDocument(const testing_support::TempDir& root) {
    std::filesystem::copy(ZAVRU_SOURCE_DIR "/services", root.path(),
                          std::filesystem::copy_options::recursive);
    for (const char* store : {"and", "ios", "amz"})
        ASSERT_TRUE(
            platform::files::write(root / ("ads/zavru-ads-" + std::string(store) + ".json"), adsDocument())
                .ok());
}

// A documents folder of a player past the first play (so the home asks for its interstitial at once),
// and the program's options for a headless run of 8 s on it against `url`.
std::string notFirstPlayDocuments(const testing_support::TempDir& dir) {
    const std::string documents = dir / "D";
    std::filesystem::create_directories(documents);
    EXPECT_TRUE(platform::files::write(documents + "/MVSettingsFile.json", R"({"firstPlay": false})").ok());
    return documents;
}

std::vector<std::string_view> eightSecondsOn(const std::string& documents, const std::string& url) {
    return {"--headless", "--seconds",     "8", "--documents", documents, "--size",
            "960x640",    "--service-url", url};
}

std::shared_ptr<game::ContentHome> home(platform::Engine& engine) {
    const auto scene = std::dynamic_pointer_cast<game::ScreenHome>(engine.scenes().currentScene());
    const auto stack = scene ? scene->contentStack : nullptr;
    return stack ? std::dynamic_pointer_cast<game::ContentHome>(stack->peekContent(0)) : nullptr;
}

bool near(SDL_Color c, int r, int g, int b) {
    return std::abs(c.r - r) <= 2 && std::abs(c.g - g) <= 2 && std::abs(c.b - b) <= 2;
}

TEST(WebPagesProgram, TheHomesHtmlInterstitialAndTheMoreGamesPageShowTheServedPages) {
    const testing_support::TempDir dir, temporary, root;
    serveCopyWithAdsDocument(root);
    const ServiceHost host(root.path());
    ASSERT_FALSE(host.url.empty()) << "the service host did not start";
    const OwnTemporaryFolder ownTemporary(temporary.path());
    const std::string documents = notFirstPlayDocuments(dir);
    const std::vector<std::string_view> args = eightSecondsOn(documents, host.url);
    const auto parsed = platform::parseCommandLine(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    enum class Step { Interstitial, Closing, MoreGames, Done } step = Step::Interstitial;
    // A page that is ready is drawn by the alert panel after this frame's steps: the picture is taken
    // one frame later.
    bool drawn = false;
    std::size_t interstitialImages = 99, moreGamesImages = 0;
    std::string moreGamesAddress;
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        const auto ads = engine.globals().get("MVAds").as<mvlibrary::ads::MVAds>();
        for (int i = 0; ads && !ads->documentHandled() && i < 250; ++i)
            engine.http().poll(20);
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            const std::int64_t panel = engine.nativeUI().topWebPanel();
            const platform::WebPages::Page* page = panel ? engine.webPages().page(panel) : nullptr;
            const auto s = mvlibrary::screen::currentScreen(engine);
            // Until the page in question is in, each frame gives the host real time to answer.
            if (!page && step != Step::Done) engine.http().poll(20);
            const bool show = page && drawn;
            drawn = page != nullptr;
            if (step == Step::Interstitial && show) {
                interstitialImages = page->pictures.size();
                engine.screenshot(dir / "interstitial.png");
                engine.input().touch("began", s.screenRight - 10, s.screenTop + 10);
                engine.input().touch("ended", s.screenRight - 10, s.screenTop + 10);
                step = Step::Closing;
            } else if (step == Step::Closing && panel == 0) {
                if (const auto content = home(engine); content && content->moreGamesButton) {
                    const auto b = content->moreGamesButton->contentBounds();
                    engine.input().touch("began", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
                    engine.input().touch("ended", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
                    step = Step::MoreGames;
                }
            } else if (step == Step::MoreGames && show) {
                moreGamesImages = page->pictures.size();
                moreGamesAddress = page->address;
                engine.screenshot(dir / "moregames.png");
                step = Step::Done;
            }
        });
    });
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(step, Step::Done) << "the pages did not both show";
    EXPECT_EQ(interstitialImages, 0u);
    EXPECT_EQ(moreGamesImages, 2u) << "the page's two pictures came from the host";
    EXPECT_EQ(moreGamesAddress, host.url + "/moregames/?from=zavru");

    // 960 x 640 pixels for 480 x 320 units: two pixels a unit, the screen's corner at (0, 0).
    const testing_support::Picture interstitial(dir / "interstitial.png"), moreGames(dir / "moregames.png");
    ASSERT_TRUE(interstitial.surface && moreGames.surface);
    // The interstitial's page lies 22 units inside the edges; its top 24 CSS pixels are green.
    const int green = interstitial.count(2 * 30, 2 * 24, 2 * 450, 2 * 44,
                                         [](SDL_Color c) { return near(c, 0x2e, 0xc2, 0x7e); });
    EXPECT_EQ(green, 2 * 420 * 2 * 20) << "the served page's green block";
    EXPECT_GT(interstitial.count(2 * 30, 2 * 60, 2 * 450, 2 * 280,
                                 [](SDL_Color c) { return near(c, 0x14, 0x20, 0x2e); }),
              50000)
        << "its dark background";
    // The more-games web view starts 44 units below the top; the page's first 16 CSS pixels are amber.
    const int amber =
        moreGames.count(0, 2 * 45, 960, 2 * 59, [](SDL_Color c) { return near(c, 0xe8, 0xa3, 0x3d); });
    EXPECT_EQ(amber, 960 * 2 * 14) << "the served more-games page's amber stripe";
    // The ZAVRU tile's sky.
    EXPECT_GT(moreGames.count(0, 2 * 60, 960, 640, [](SDL_Color c) { return near(c, 120, 180, 230); }), 1000)
        << "the page's picture";
}

// Presses the home's more-games button; false while the home is not there.
bool pressMoreGames(platform::Engine& engine) {
    const auto content = home(engine);
    if (!content || !content->moreGamesButton) return false;
    const auto b = content->moreGamesButton->contentBounds();
    engine.input().touch("began", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    engine.input().touch("ended", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(WebPagesProgram, HostilePagesFailTheirLoadsAndTheGameRunsOn) {
    const testing_support::TempDir dir, temporary, root;
    serveCopyWithAdsDocument(root);
    // The home's interstitial would exhaust the layout engine's stack; the more-games page would hold
    // it for minutes (a long descendant selector over deep elements).
    ASSERT_TRUE(platform::files::write(root / "interstitial/index.html",
                                       "<body>" + repeat("<table><tr><td>", 10000) + "</body>")
                    .ok());
    ASSERT_TRUE(platform::files::write(root / "moregames/index.html", "<style>" + repeat("div ", 40) +
                                                                          "{color:red}</style><body>" +
                                                                          repeat("<div>", 50) + "x</body>")
                    .ok());
    const ServiceHost host(root.path());
    ASSERT_FALSE(host.url.empty()) << "the service host did not start";
    const OwnTemporaryFolder ownTemporary(temporary.path());
    const std::string documents = notFirstPlayDocuments(dir);
    const std::vector<std::string_view> args = eightSecondsOn(documents, host.url);
    const auto parsed = platform::parseCommandLine(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    enum class Step { Interstitial, Closing, MoreGames, Done } step = Step::Interstitial;
    int shownFrames = 0;
    bool anyPage = false, alert = false;
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        // The stalling page meets its deadline soon; the deep one reaches the layout engine, in the
        // renderer process.
        platform::PageLimits limits = engine.webPages().limits();
        limits.timeMs = 300;
        limits.maxDepth = limits.maxTableDepth = 1 << 30;
        engine.webPages().setLimits(limits);
        game::runEntrySequence(engine);
        const auto ads = engine.globals().get("MVAds").as<mvlibrary::ads::MVAds>();
        for (int i = 0; ads && !ads->documentHandled() && i < 250; ++i)
            engine.http().poll(20);
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            const std::int64_t panel = engine.nativeUI().topWebPanel();
            if (panel && engine.webPages().page(panel)) anyPage = true;
            if (engine.nativeUI().currentAlert()) alert = true;
            if (step != Step::Done) engine.http().poll(20);
            const auto s = mvlibrary::screen::currentScreen(engine);
            // The interstitial's panel stays without a page until its close button is pressed.
            if (step == Step::Interstitial && panel && ++shownFrames == 30) {
                engine.input().touch("began", s.screenRight - 10, s.screenTop + 10);
                engine.input().touch("ended", s.screenRight - 10, s.screenTop + 10);
                step = Step::Closing;
            } else if (step == Step::Closing && panel == 0 && pressMoreGames(engine)) {
                step = Step::MoreGames;
                shownFrames = 0;
            } else if (step == Step::MoreGames && panel) {
                shownFrames = 1;
            } else if (step == Step::MoreGames && shownFrames && panel == 0) {
                // The more-games page closed itself after its failed load.
                step = Step::Done;
            }
        });
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(step, Step::Done);
    EXPECT_FALSE(anyPage) << "neither page was shown";
    EXPECT_FALSE(alert) << "a page beyond its limits is no lost connection";
}

TEST(WebPagesProgram, MoreGamesWithoutAServiceHostShowsTheConnectionErrorAndCloses) {
    const testing_support::TempDir dir;
    const std::string documents = dir / "D";
    std::filesystem::create_directories(documents);
    const std::vector<std::string_view> args = {"--headless", "--seconds", "4", "--documents", documents};
    const auto parsed = platform::parseCommandLine(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    std::optional<platform::Alert> alert;
    double openedMs = -1, closedMs = -1;
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            const std::int64_t panel = engine.nativeUI().topWebPanel();
            if (openedMs < 0) {
                if (panel)
                    openedMs = engine.clock().nowMs();
                else
                    pressMoreGames(engine);
            } else if (closedMs < 0 && panel == 0) {
                closedMs = engine.clock().nowMs();
            }
            if (const platform::Alert* a = engine.nativeUI().currentAlert(); a && !alert) alert = *a;
        });
    });
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(alert) << "no alert";
    EXPECT_EQ(alert->title, "Error");
    EXPECT_FALSE(alert->message.empty());
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"Ok"});
    ASSERT_GE(openedMs, 0);
    ASSERT_GE(closedMs, 0) << "the page stayed open";
    EXPECT_NEAR(closedMs - openedMs, 1000, 100);
}

}  // namespace
