/*
 * Exercises an ad adapter against a scripted library table, covering start-up, banners,
 * interstitial requests and pre-loading. The table's functions record the sessions, banners and
 * ads the adapter asks for, and a test then fires events at the saved listeners to play the
 * network's part. Loading and display are therefore separate steps under the test's control, and
 * the state between a request and its outcome can be checked. Answers, clicks and closes come back
 * through callbacks that write into the rig or into locals of the test.
 */
#include "mvlibrary/ads/MVRevMob.h"

#include "mvlibrary/ads/AdsRig.h"
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::BannerAnchor;
using mvlibrary::ads::MVRevMob;

// A scripted stand-in of the client library: it records the banners and full-screen ads it makes,
// and a test fires their listeners.
struct FakeLibrary {
    // The listener and placement are the two arguments of createFullscreen, kept as passed; the
    // placement is nil when the adapter gives none.
    struct Ad {
        mv::Value listener, placement;
        int shows = 0;
    };
    struct Banner {
        mv::TablePtr params;
        bool released = false;
    };
    std::vector<mv::Value> sessions, testModes;
    // Entries are shared with the closures handed to the adapter, so a release or show call still
    // reaches the right record after these vectors have grown.
    std::vector<std::shared_ptr<Banner>> banners;
    std::vector<std::shared_ptr<Ad>> ads;
    mv::TablePtr table = mv::table();

    // The functions capture this, so the object must stay where it was built for as long as the
    // adapter may call them.
    FakeLibrary() {
        table->set("TEST_WITH_ADS", "TEST_WITH_ADS");
        table->set("startSession", mv::Value([this](mv::Args a) { sessions.push_back(mv::arg(a, 0)); }));
        table->set("setTestingMode", mv::Value([this](mv::Args a) { testModes.push_back(mv::arg(a, 0)); }));
        table->set(
            "createBanner", mv::Value([this](mv::Args a) {
                auto b = std::make_shared<Banner>(Banner{mv::arg(a, 0).tableOr(nullptr)});
                banners.push_back(b);
                return mv::Value(mv::record({{"release", mv::Value([b](mv::Args) { b->released = true; })}}));
            }));
        table->set("createFullscreen", mv::Value([this](mv::Args a) {
                       auto ad = std::make_shared<Ad>(Ad{mv::arg(a, 0), mv::arg(a, 1)});
                       ads.push_back(ad);
                       // Calling show only counts. No display event follows by itself, so a test
                       // has to fire "adDisplayed" when it wants one.
                       return mv::Value(mv::record({{"show", mv::Value([ad](mv::Args) { ++ad->shows; })}}));
                   }));
    }
    static void fire(const std::shared_ptr<Ad>& ad, const std::string& type) {
        ad->listener.call(std::vector<mv::Value>{mv::record({{"type", type}})});
    }
    // Reads the identifier stored under the platform name, or gives "none" for an ad made without
    // a placement.
    static std::string placement(const std::shared_ptr<Ad>& ad) {
        return ad->placement.isNil() ? "none" : ad->placement.table()->string("iPhone OS");
    }
};

// There is no entry for defaultScreen, which makes it the tag without a placement in the cases
// below.
const std::string kParams =
    R"({"applicationId": "app-7", "locationsIDs": {"HomeScreen": "home-1", "GameOverScreen": "over-2"}})";

struct RevMobRig : testing_support::AdsRig {
    explicit RevMobRig(bool withLibrary = true) {
        // The library must be installed before the module is loaded, because the adapter reports a
        // missing library without waiting for init.
        if (withLibrary) engine.nativeModules().install("RevMob", library.table);
        ad = std::dynamic_pointer_cast<MVRevMob>(
            mvlibrary::ads::loadAdNetworkModule(engine, "MVAds.MVRevMob"));
    }
    FakeLibrary library;
    std::shared_ptr<MVRevMob> ad;
    int clicks = 0, closes = 0;
    std::vector<bool> answers;
    // Passes the click and close callbacks; tests that need an init without them call ad->init
    // directly.
    void initInterstitials(const std::string& params = kParams) {
        (void)ad->init(
            testing_support::params(params), [this] { ++clicks; }, [this] { ++closes; });
    }
    void request(const std::string& tag) {
        ad->showInterstitial(tag, [this](bool loaded) { answers.push_back(loaded); });
    }
};

TEST(RevMob, TheFirstInitStartsTheLibraryOnceUnderThePlatformName) {
    RevMobRig rig;
    rig.initInterstitials(R"({"applicationId": "app-7", "testMode": true})");
    // The second init brings a different applicationId, yet the one recorded session keeps "app-7"
    // and the testing mode is set only once.
    rig.initInterstitials(R"({"applicationId": "other", "testMode": true})");
    ASSERT_EQ(rig.library.sessions.size(), 1u);
    EXPECT_EQ(rig.library.sessions[0].table()->string("iPhone OS"), "app-7");
    EXPECT_EQ(rig.library.testModes, std::vector<mv::Value>{mv::Value("TEST_WITH_ADS")});
    EXPECT_TRUE(rig.ad->inited());
}

TEST(RevMob, BannersAre320By50CentredOnTheAnchorMovedPointPlusHalfTheirSize) {
    struct Case {
        const char* name;
        double x, y;
        std::optional<BannerAnchor> anchor;
        double cx, cy;
    };
    // For the bottom-centre case, the anchor moves the point by 0.5 * 320 and 1 * 50, from (160,
    // 480) to (0, 430); adding half the size, (160, 25), gives (160, 455). Without an anchor
    // nothing is subtracted, so (10, 20) becomes (170, 45).
    const std::vector<Case> cases = {
        {"top-left anchor at the origin", 0, 0, BannerAnchor{0, 0}, 160, 25},
        {"bottom-centre anchor", 160, 480, BannerAnchor{0.5, 1}, 160, 455},
        {"no anchor", 10, 20, std::nullopt, 170, 45},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps the banner under test at index 0.
        RevMobRig rig;
        (void)rig.ad->init(testing_support::params(kParams));
        std::vector<std::string> answers;
        rig.ad->showBanner(c.x, c.y, c.anchor, [&](bool loaded, const std::string& key) {
            answers.push_back((loaded ? "+" : "-") + key);
        });
        ASSERT_EQ(rig.library.banners.size(), 1u) << c.name;
        const mv::TablePtr p = rig.library.banners[0]->params;
        EXPECT_DOUBLE_EQ(p->number("x"), c.cx) << c.name;
        EXPECT_DOUBLE_EQ(p->number("y"), c.cy) << c.name;
        EXPECT_DOUBLE_EQ(p->number("width"), 320) << c.name;
        EXPECT_DOUBLE_EQ(p->number("height"), 50) << c.name;
        // A banner's listener travels inside its parameter table, whereas a full-screen ad's is an
        // argument of its own. Both events go to the same banner, and each produces an answer.
        const mv::Value listener = p->get("listener");
        listener.call(std::vector<mv::Value>{mv::record({{"type", "adReceived"}})});
        listener.call(std::vector<mv::Value>{mv::record({{"type", "adNotReceived"}})});
        EXPECT_EQ(answers, (std::vector<std::string>{"+revmob", "-revmob"})) << c.name;
        rig.ad->hideBanner();
        EXPECT_TRUE(rig.library.banners[0]->released) << c.name;
    }
}

TEST(RevMob, RequestsWithoutAPreloadMakeTheirOwnAdsByPlacement) {
    struct Case {
        const char* name;
        std::string tag;
        bool display;
        std::string event;
        std::vector<bool> answers;
        int shows;
        std::string placement;
    };
    // The answer reports whether an ad was received, not whether it was shown: with display off it
    // is still true while shows stays 0.
    const std::vector<Case> cases = {
        {"received and shown", "HomeScreen", true, "adReceived", {true}, 1, "home-1"},
        {"received, display off", "HomeScreen", false, "adReceived", {true}, 0, "home-1"},
        {"not received", "GameOverScreen", true, "adNotReceived", {false}, 0, "over-2"},
        {"a tag without a placement", "defaultScreen", true, "adReceived", {true}, 1, "none"},
    };
    for (const auto& c : cases) {
        RevMobRig rig;
        rig.initInterstitials();
        rig.ad->interstitialEnabled(c.display);
        rig.request(c.tag);
        ASSERT_EQ(rig.library.ads.size(), 1u) << c.name;
        EXPECT_EQ(FakeLibrary::placement(rig.library.ads[0]), c.placement) << c.name;
        // Making the ad answers nothing; the answer waits for the library's event.
        EXPECT_TRUE(rig.answers.empty()) << c.name;
        FakeLibrary::fire(rig.library.ads[0], c.event);
        EXPECT_EQ(rig.answers, c.answers) << c.name;
        EXPECT_EQ(rig.library.ads[0]->shows, c.shows) << c.name;
        // Clicks and closes are passed on in every case, including those where the ad was never
        // shown.
        FakeLibrary::fire(rig.library.ads[0], "adClicked");
        FakeLibrary::fire(rig.library.ads[0], "adClosed");
        EXPECT_EQ(rig.clicks, 1) << c.name;
        EXPECT_EQ(rig.closes, 1) << c.name;
    }
}

TEST(RevMob, ACachedAdIsShownAndAnswersOnlyWhenDisplayedAndItsCloseStartsANewPreload) {
    RevMobRig rig;
    rig.initInterstitials();
    rig.ad->cacheScreen("HomeScreen");
    rig.ad->cacheScreen("GameOverScreen");
    ASSERT_EQ(rig.library.ads.size(), 1u) << "only the first cacheScreen acts";
    // The pre-load takes its placement from the first tag, and the second cacheScreen call does
    // not change it.
    EXPECT_EQ(FakeLibrary::placement(rig.library.ads[0]), "home-1");
    FakeLibrary::fire(rig.library.ads[0], "adReceived");
    EXPECT_TRUE(rig.ad->hasCachedInterstitial());
    EXPECT_TRUE(rig.answers.empty()) << "a pre-load answers no request";

    rig.ad->interstitialEnabled(true);
    // The cached ad was loaded for HomeScreen but serves this request too, so the cache is not
    // tied to a tag.
    rig.request("GameOverScreen");
    EXPECT_EQ(rig.library.ads.size(), 1u) << "no new ad for a request the cache serves";
    EXPECT_EQ(rig.library.ads[0]->shows, 1);
    // A cached ad is already received, so its request is answered by "adDisplayed" rather than by
    // "adReceived", and show alone is not enough.
    EXPECT_TRUE(rig.answers.empty());
    FakeLibrary::fire(rig.library.ads[0], "adDisplayed");
    EXPECT_EQ(rig.answers, std::vector<bool>{true});

    // Closing empties the cache and at once creates a second ad under the same placement, which
    // counts as cached only after its own "adReceived".
    FakeLibrary::fire(rig.library.ads[0], "adClosed");
    EXPECT_EQ(rig.closes, 1);
    EXPECT_FALSE(rig.ad->hasCachedInterstitial());
    ASSERT_EQ(rig.library.ads.size(), 2u);
    EXPECT_EQ(FakeLibrary::placement(rig.library.ads[1]), "home-1");
    FakeLibrary::fire(rig.library.ads[1], "adReceived");
    EXPECT_TRUE(rig.ad->hasCachedInterstitial());

    // With display off a request does not take the cached ad: it makes its own.
    rig.ad->interstitialEnabled(false);
    rig.request("HomeScreen");
    EXPECT_EQ(rig.library.ads.size(), 3u);
}

TEST(RevMob, AFailedPreloadIsNotRetried) {
    RevMobRig rig;
    rig.initInterstitials();
    rig.ad->cacheScreen("HomeScreen");
    FakeLibrary::fire(rig.library.ads[0], "adNotReceived");
    // A failure does not reset the pre-load: this second call makes no new ad, so the count stays
    // at 1.
    rig.ad->cacheScreen("HomeScreen");
    EXPECT_FALSE(rig.ad->hasCachedInterstitial());
    EXPECT_EQ(rig.library.ads.size(), 1u);
}

// The second init passes no callbacks, and the ones from the first must survive it, or the click
// and close below would not be counted.
TEST(RevMob, TheBannerRotationsInitKeepsTheInterstitialManagersClickAndClose) {
    RevMobRig rig;
    rig.initInterstitials();
    (void)rig.ad->init(testing_support::params(kParams));
    rig.ad->interstitialEnabled(true);
    rig.request("HomeScreen");
    FakeLibrary::fire(rig.library.ads[0], "adClicked");
    FakeLibrary::fire(rig.library.ads[0], "adClosed");
    EXPECT_EQ(rig.clicks, 1);
    EXPECT_EQ(rig.closes, 1);
}

TEST(RevMob, WithoutTheLibraryItSaysSoOnceAndAnswersNothing) {
    RevMobRig rig(false);
    // The message is already out before any init, and the same count at the end shows that the
    // later calls do not repeat it.
    EXPECT_EQ(rig.countPrinted("Vexa Enterprise: RevMob missing."), 1u);
    rig.initInterstitials();
    rig.ad->interstitialEnabled(true);
    rig.ad->cacheScreen("HomeScreen");
    rig.request("HomeScreen");
    int banners = 0;
    rig.ad->showBanner(0, 0, std::nullopt, [&](bool, const std::string&) { ++banners; });
    rig.ad->hideBanner();
    // Running frames gives a deferred answer the chance to arrive, so the empty results also rule
    // out late callbacks.
    rig.engine.runFrames(3);
    EXPECT_TRUE(rig.answers.empty());
    EXPECT_EQ(banners, 0);
    EXPECT_EQ(rig.countPrinted("Vexa Enterprise: RevMob missing."), 1u);
}

}  // namespace
