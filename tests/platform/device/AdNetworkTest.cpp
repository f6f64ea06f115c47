// The desktop's ad network over a scripted host: rewarded videos that play to their end or are cut
// short, interstitials and banners under the native modules' answer shapes, the advertising plug-in
// and the client library, and every way a host can fail to serve an ad.

#include "platform/device/AdNetwork.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeModules.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using testing_support::LoopbackServer;

std::string picture(const char* name) {
    // The path starts at the source directory fixed at build time, and the result is dereferenced
    // unchecked, so the source tree with these pictures must be present when the tests run.
    return *files::read(std::string(ZAVRU_SOURCE_DIR "/services/adnetwork/media/") + name);
}

// Sets up one engine with its own server, folders and logs. The server, the folder and the printed
// lines are declared before the engine, so they are destroyed after it and outlive anything it
// still does while closing. The callbacks keep a pointer to the Rig, so it must stay where it was
// built.
struct Rig {
    LoopbackServer server;
    testing_support::TempDir dir;
    std::vector<std::string> printed;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> log;  // what the natives reported, in order

    explicit Rig(bool withHost = true, double timeoutSeconds = AdNetwork::kTimeoutSeconds) {
        EngineOptions o;
        // Without a host the engine gets no address, yet the server still runs, so a test can
        // check that nothing was asked of it.
        o.serviceUrl = withHost ? server.url("") : "";
        o.documentsDir = dir / "D";
        o.temporaryDir = dir / "T";
        engine = std::make_unique<Engine>(o);
        // Load failures are reported through the script's print function, so replacing it lets
        // tests read the reason for each failure.
        engine->globals().set(
            "print", mv::Value([this](mv::Args a) { printed.push_back(mv::arg(a, 0).stringOr("")); }));
        installAdNetwork(*engine, timeoutSeconds);
        server.on("/m/a.png", {.body = picture("video-1.png"), .contentType = "image/png"});
        server.on("/m/b.png", {.body = picture("video-2.png"), .contentType = "image/png"});
        // A small file that claims 60000 x 60000 pixels (14.4 GB decoded).
        std::string huge = picture("video-1.png");
        // 0xEA60 is 60000. A PNG header holds width and height as big-endian 32-bit numbers in
        // bytes 16 to 23, so these eight bytes change the claimed size while the file stays small.
        const unsigned char side[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};
        huge.replace(16, 8, reinterpret_cast<const char*>(side), 8);
        server.on("/m/huge.png", {.body = huge, .contentType = "image/png"});
        // Only one pixel high, so it holds very little data and can be turned down for its width
        // alone.
        server.on("/m/wide.png", {.body = testing_support::pngOf(4097, 1), .contentType = "image/png"});
    }
    void serve(const std::string& network, const std::string& kind, const std::string& body,
               int status = 200) {
        // The address follows from network and kind: "vungle" and "video" give
        // /adnetwork/vungle/video.json. A test has to script it before the native starts loading.
        server.on("/adnetwork/" + network + "/" + kind + ".json",
                  {.status = status, .body = body, .contentType = "application/json"});
    }
    mv::TablePtr native(const std::string& name) { return engine->nativeModules().load(name).table(); }
    // A function that logs "<what> <its arguments>".
    mv::Value recorder(const std::string& what) {
        // Tests compare whole lines, so the number and order of the arguments are checked along
        // with the fact of the call. A callback given true after "closed" logs "closed true".
        return mv::Value([this, what](mv::Args a) {
            std::string line = what;
            for (const mv::Value& v : a) {
                if (!v.isTable()) {
                    line += " " + v.toString();
                    continue;
                }
                // A listener's event: its type, else the placement it is about.
                const mv::TablePtr e = v.table();
                line += " " + e->get("type").stringOr(e->get("response").stringOr("?"));
                // Marks a failed event, so that it cannot match the line expected for a successful
                // one.
                if (e->get("isError").truthy()) line += " error";
            }
            log.push_back(line);
        });
    }
    // Frames until `done`, waiting a little for the host between them.
    template <class F>
    bool until(F done, int frames = 2000) {
        // The condition is checked before each frame, so one that already holds costs no frame.
        // The 2000 default frames sleep for at least one second in total, which bounds the wait
        // when the host never delivers.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine->runFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    bool fullScreenUp() const {
        // Looks only at the last child of the stage, the topmost one, and takes a Group there for
        // a full-screen ad. A test that puts its own Group on top would get true as well.
        const auto& children = engine->stage()->children();
        return !children.empty() && std::dynamic_pointer_cast<Group>(children.back()) != nullptr;
    }
    void tap(double x, double y) {
        // Both halves of the touch are sent without a frame between them, and tests run at least
        // one frame before they look for the effect.
        engine->input().touch("began", x, y);
        engine->input().touch("ended", x, y);
    }
};

// One picture address is relative and the other starts with a slash. Both have to resolve to the
// host's root, where the Rig serves /m/a.png and /m/b.png.
constexpr const char* kVideo = R"({"ad": "video", "seconds": 2, "images": ["m/a.png", "/m/b.png"]})";
constexpr const char* kInterstitial = R"({"ad": "interstitial", "images": ["m/a.png"]})";
constexpr const char* kBanner = R"({"ad": "banner", "images": ["m/b.png"], "width": 300, "height": 40})";
// The close box in the top-right corner of a 480 x 320 screen.
constexpr double kCloseX = 462, kCloseY = 18;

mv::Value call(const mv::TablePtr& native, const char* op, std::vector<mv::Value> args = {}) {
    // The function is called without the module table as a first argument. The vector owns the
    // arguments until the call returns.
    return native->get(op).call(mv::Args(args.data(), args.size()));
}

TEST(AdNetworkVideos, AVideoPlaysForItsLengthThenStopsAndGrantsItsReward) {
    Rig rig;
    rig.serve("applovin", "video", kVideo);
    const auto applovin = rig.native("MVNAppLovin");
    call(applovin, "registerIncentivizedClosedCallback", {rig.recorder("closed")});
    call(applovin, "registerVideoCallbacks", {rig.recorder("start"), rig.recorder("stop")});
    EXPECT_FALSE(call(applovin, "hasOfferAvailable").truthy());
    // The ad file was already being served when the check above answered false, so it is init that
    // starts the loading.
    call(applovin, "init");
    ASSERT_TRUE(rig.until([&] { return call(applovin, "hasOfferAvailable").truthy(); }))
        << rig.printed.size();
    EXPECT_TRUE(std::filesystem::is_empty(rig.dir / "T/adnetwork")) << "pictures are kept read, not as files";

    // The argument says whether the video may be closed early; false leaves out the close box.
    call(applovin, "showIncentivizedInterstitial", {false});
    EXPECT_TRUE(rig.log.empty()) << "answered later, not inside the call";
    EXPECT_FALSE(call(applovin, "hasOfferAvailable").truthy()) << "the video is on screen";
    rig.engine->runFrame();
    EXPECT_EQ(rig.log, std::vector<std::string>{"start"});
    ASSERT_TRUE(rig.fullScreenUp());
    rig.tap(kCloseX, kCloseY);  // no close box was allowed: the touch is only taken
    rig.engine->runFrames(60);
    EXPECT_TRUE(rig.fullScreenUp()) << "1 s into a 2 s video";
    // At 60 frames a second a 2 s video needs 120 frames. With the 1 and 60 already run, these 65
    // make 126, a little past the end.
    rig.engine->runFrames(65);
    EXPECT_FALSE(rig.fullScreenUp());
    // The reward is reported last, after the stop, and its true comes from the video having played
    // to its end.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"start", "stop", "closed true"}));
    // The next video is loaded at once.
    EXPECT_TRUE(rig.until([&] { return call(applovin, "hasOfferAvailable").truthy(); }));
}

TEST(AdNetworkVideos, ClosingEarlyStopsTheVideoAndGrantsNothing) {
    Rig rig;
    rig.serve("chartboost", "video", kVideo);
    const auto chartboost = rig.native("MVNChartboost");
    // Registered so that two functions could answer; the log then tells which of them was chosen.
    call(chartboost, "registerIncentivizedVideoCallback", {rig.recorder("registered")});
    call(chartboost, "setupIncentivizedVideo");
    ASSERT_TRUE(rig.until([&] { return call(chartboost, "hasOfferAvailable").truthy(); }));
    // The function of the request is the one answered.
    call(chartboost, "showIncentivizedInterstitial", {rig.recorder("requested"), true});
    rig.engine->runFrames(30);
    // Half a second into the two, with the close box allowed this time, the same tap that was
    // ignored in the test above ends the video.
    rig.tap(kCloseX, kCloseY);
    rig.engine->runFrames(2);
    EXPECT_FALSE(rig.fullScreenUp());
    EXPECT_EQ(rig.log, std::vector<std::string>{"requested false"});
    // Asked again while nothing is loaded yet: it closes at once, unrewarded.
    call(chartboost, "showIncentivizedInterstitial", {true});
    // A single frame is enough: with no video loaded, the request is answered without waiting for
    // the host.
    rig.engine->runFrame();
    EXPECT_EQ(rig.log.back(), "registered false");
}

TEST(AdNetworkFailures, EveryWayAHostFailsIsAFailedLoadWithItsReason) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* reason;
    };
    // Only the 404 counts as "no fill". Whatever arrives with status 200 but cannot be used is
    // "not an ad", and one bad picture is enough to turn down the whole ad. The case that names
    // the ad's own JSON as a picture gives a file that exists but does not decode.
    const Case cases[] = {
        {"no fill", 404, "none", "no fill"},
        {"not json", 200, "<html>", "not an ad"},
        {"another kind", 200, kInterstitial, "not an ad"},
        {"no pictures", 200, R"({"ad": "video", "seconds": 2, "images": []})", "not an ad"},
        {"no length", 200, R"({"ad": "video", "images": ["m/a.png"]})", "not an ad"},
        {"a missing picture", 200, R"({"ad": "video", "seconds": 2, "images": ["m/gone.png"]})", "not an ad"},
        {"a picture that is not one", 200,
         R"({"ad": "video", "seconds": 2, "images": ["adnetwork/vungle/video.json"]})", "not an ad"},
        {"another host", 200, R"({"ad": "video", "seconds": 2, "images": ["http://example.org/a.png"]})",
         "not an ad"},
        {"outside the host's paths", 200, R"({"ad": "video", "seconds": 2, "images": ["../a.png"]})",
         "not an ad"},
        {"a picture that claims a huge size", 200,
         R"({"ad": "video", "seconds": 2, "images": ["m/huge.png"]})", "not an ad"},
        {"a picture wider than a page's", 200, R"({"ad": "video", "seconds": 2, "images": ["m/wide.png"]})",
         "not an ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Rig for each case starts with no printed lines and no recorded requests, which the
        // exact comparisons below rely on.
        Rig rig;
        rig.serve("vungle", "video", c.body, c.status);
        const auto vungle = rig.native("MVNVungle");
        call(vungle, "init", {"app"});
        const std::string line = std::string("AdNetwork: vungle video: ") + c.reason;
        ASSERT_TRUE(rig.until([&] { return !rig.printed.empty(); })) << c.name;
        // Compares the whole list, so a failed load has to be reported once and not on every
        // frame.
        EXPECT_EQ(rig.printed, std::vector<std::string>{line});
        EXPECT_FALSE(call(vungle, "hasOfferAvailable").truthy());
        // Only the ad file and pictures under /m/ may have been requested. For "../a.png" this
        // shows the address is refused before it is fetched, not merely after a failed answer.
        for (const auto& r : rig.server.requests())
            EXPECT_TRUE(r.path == "/adnetwork/vungle/video.json" || r.path.rfind("/m/", 0) == 0) << r.path;
    }
}

TEST(AdNetworkFailures, AHostThatDoesNotAnswerInTimeAndNoHostAtAllFailTheLoad) {
    {
        Rig rig(true, 0.3);
        // The answer takes 3 s against a limit of 0.3 s, a gap of ten times, so a slow machine
        // does not change the outcome.
        rig.server.on("/adnetwork/applovin/interstitial.json", {.body = kInterstitial, .delayMs = 3000});
        const auto applovin = rig.native("MVNAppLovin");
        call(applovin, "registerAdsLoadedCallback", {rig.recorder("loaded")});
        call(applovin, "showInterstitial");
        ASSERT_TRUE(rig.until([&] { return !rig.log.empty(); }));
        EXPECT_EQ(rig.log, std::vector<std::string>{"loaded false interstitial"});
        ASSERT_EQ(rig.printed.size(), 1u);
        // Finding the text at position 0 makes this a prefix check, leaving open whatever detail
        // follows "no answer".
        EXPECT_EQ(rig.printed[0].rfind("AdNetwork: applovin interstitial: no answer", 0), 0u)
            << rig.printed[0];
    }
    Rig rig(false);
    const auto applovin = rig.native("MVNAppLovin");
    call(applovin, "registerAdsLoadedCallback", {rig.recorder("loaded")});
    call(applovin, "showInterstitial");
    // Even when the failure is known at once it is not reported inside the call. Callers can
    // finish their own work first and get the callback in the next frame.
    EXPECT_TRUE(rig.log.empty());
    rig.engine->runFrame();
    EXPECT_EQ(rig.log, std::vector<std::string>{"loaded false interstitial"});
    EXPECT_EQ(rig.printed, std::vector<std::string>{"AdNetwork: applovin interstitial: no service host"});
    // The server was up all the time, so an empty list shows that the load failed without trying
    // any address.
    EXPECT_TRUE(rig.server.requests().empty());
}

TEST(AdNetworkInterstitials, EachNativeAnswersInItsOwnShapeAndAClickIsReportedBeforeTheClose) {
    Rig rig;
    rig.serve("applovin", "interstitial", kInterstitial);
    rig.serve("vungle", "interstitial", kInterstitial);
    const auto applovin = rig.native("MVNAppLovin"), vungle = rig.native("MVNVungle");
    // Both natives get the same three callbacks, prefixed with their names, so the shared log also
    // shows that neither reports through the other.
    for (const auto& [native, name] : {std::pair{applovin, "applovin"}, std::pair{vungle, "vungle"}}) {
        call(native, "registerAdsLoadedCallback", {rig.recorder(std::string(name) + " loaded")});
        call(native, "registerDidClickCallback", {rig.recorder(std::string(name) + " click")});
        call(native, "registerDidCloseCallback", {rig.recorder(std::string(name) + " close")});
    }
    call(applovin, "registerWillBlockUICallback", {rig.recorder("applovin will block")});
    call(applovin, "showInterstitial");
    ASSERT_TRUE(rig.until([&] { return !rig.log.empty(); }));
    // The warning that the screen will be blocked has to come before the loaded report. This
    // native adds the kind of ad after the result.
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"applovin will block", "applovin loaded true interstitial"}));
    ASSERT_TRUE(rig.fullScreenUp());
    // A tap on the picture counts as a click and closes the ad too, with both reports made in the
    // same frame.
    rig.tap(200, 200);  // on the picture
    rig.engine->runFrame();
    EXPECT_FALSE(rig.fullScreenUp());
    EXPECT_EQ(rig.log, (std::vector<std::string>{"applovin will block", "applovin loaded true interstitial",
                                                 "applovin click", "applovin close"}));

    rig.log.clear();
    call(vungle, "interstitialEnabled", {false});
    call(vungle, "showInterstitial", {"HomeScreen"});
    ASSERT_TRUE(rig.until([&] { return !rig.log.empty(); }));
    // The load has finished by now, but the answer is false because nothing was shown. Unlike the
    // other native, this one gives no kind after the result.
    EXPECT_EQ(rig.log, std::vector<std::string>{"vungle loaded false"}) << "showing is off";
    EXPECT_FALSE(rig.fullScreenUp());
    call(vungle, "interstitialEnabled", {true});
    call(vungle, "showInterstitial", {"HomeScreen"});
    // One frame is enough here, where a load from the host would need until(): the ad fetched
    // while showing was off is still held.
    rig.engine->runFrame();
    EXPECT_EQ(rig.log.back(), "vungle loaded true") << "the ad kept from before";
    rig.tap(kCloseX, kCloseY);
    rig.engine->runFrame();
    // The close box ends the ad as the picture does, but the last report must be the close.
    EXPECT_EQ(rig.log.back(), "vungle close");
    EXPECT_FALSE(rig.fullScreenUp());
}

TEST(AdNetworkBanners, ABannerShowsWhereItIsAskedUntilItIsHidden) {
    Rig rig;
    rig.serve("mobclix", "banner", kBanner);
    const auto mobclix = rig.native("MVNMobclix");
    call(mobclix, "registerAdsLoadedCallback", {rig.recorder("shown")});
    // Counted before the request, so the test does not depend on what else the engine keeps on the
    // stage.
    const std::size_t before = rig.engine->stage()->children().size();
    call(mobclix, "showBanner", {10, 260});
    ASSERT_TRUE(rig.until([&] { return !rig.log.empty(); }));
    EXPECT_EQ(rig.log, std::vector<std::string>{"shown true"});
    ASSERT_EQ(rig.engine->stage()->children().size(), before + 1);
    // The position comes from the call and the size from the ad's own JSON, 300 by 40. Here the
    // two numbers are the left and top edges.
    const Bounds b = rig.engine->stage()->children().back()->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 10);
    EXPECT_DOUBLE_EQ(b.yMin, 260);
    EXPECT_DOUBLE_EQ(b.width(), 300);
    EXPECT_DOUBLE_EQ(b.height(), 40);
    call(mobclix, "hideBanner");
    // Checked with no frame in between: hiding takes the banner off the stage inside the call.
    EXPECT_EQ(rig.engine->stage()->children().size(), before);
}

TEST(AdNetworkPlugin, AFetchedPlacementIsShownAndDismissed) {
    Rig rig;
    rig.serve("nativex", "interstitial", kInterstitial);
    const auto plugin = rig.native("ads");
    // The listener is a table with one function for each event. The events carry no type, so the
    // recorder logs the placement they are about.
    const mv::TablePtr listener = mv::record({{"adloaded", rig.recorder("adloaded")},
                                              {"adshown", rig.recorder("adshown")},
                                              {"addismissed", rig.recorder("addismissed")}});
    call(plugin, "init", {"nativex", "app", listener});
    call(plugin, "fetch", {"interstitial", mv::record({{"placement", "HomeScreen"}})});
    ASSERT_TRUE(rig.until([&] { return !rig.log.empty(); }));
    // Fetched ads are kept by placement, so the one for HomeScreen does not serve this request.
    // The comparison of the full log at the end would also reveal a report that came late.
    call(plugin, "show", {"interstitial", mv::record({{"placement", "GameOverScreen"}})});
    EXPECT_FALSE(rig.fullScreenUp()) << "nothing fetched for that placement";
    call(plugin, "show", {"interstitial", mv::record({{"placement", "HomeScreen"}})});
    rig.engine->runFrame();
    rig.tap(kCloseX, kCloseY);
    rig.engine->runFrame();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"adloaded HomeScreen", "adshown HomeScreen",
                                                 "addismissed HomeScreen"}));
}

TEST(AdNetworkLibrary, AFullScreenAdAndABannerReportToTheirListeners) {
    Rig rig;
    rig.serve("revmob", "interstitial", kInterstitial);
    rig.serve("revmob", "banner", kBanner);
    const auto library = rig.native("RevMob");
    const mv::TablePtr ad = call(library, "createFullscreen", {rig.recorder("full"), mv::Value()}).table();
    call(ad, "show");  // before it arrived: shown once it does
    // Waits for two lines because the early show is carried out on arrival, which gives adReceived
    // and then adDisplayed.
    ASSERT_TRUE(rig.until([&] { return rig.log.size() >= 2; }));
    rig.tap(200, 200);
    rig.engine->runFrame();
    // The click is the last report: this library's listener gets no separate event for the close.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"full adReceived", "full adDisplayed", "full adClicked"}));

    rig.log.clear();
    const std::size_t before = rig.engine->stage()->children().size();
    // Here x and y are the centre of the banner, not its corner: 160 - 320 / 2 = 0 and 25 - 50 / 2
    // = 0, the edges checked below. The requested size also replaces the 300 by 40 of the ad,
    // which would have put the left edge at 10.
    const mv::TablePtr banner = call(library, "createBanner",
                                     {mv::record({{"x", 160},
                                                  {"y", 25},
                                                  {"width", 320},
                                                  {"height", 50},
                                                  {"listener", rig.recorder("banner")}})})
                                    .table();
    ASSERT_TRUE(rig.until([&] { return !rig.log.empty(); }));
    EXPECT_EQ(rig.log, std::vector<std::string>{"banner adReceived"});
    const Bounds b = rig.engine->stage()->children().back()->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 0);
    EXPECT_DOUBLE_EQ(b.yMin, 0);
    // Releasing the ad is what takes the banner off the stage, again at once and without a frame.
    call(banner, "release");
    EXPECT_EQ(rig.engine->stage()->children().size(), before);
}

}  // namespace
