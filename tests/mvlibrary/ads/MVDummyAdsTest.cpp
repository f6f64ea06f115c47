/*
 * Checks the placeholder banner and interstitial that stand in for a real ad network. The banner
 * answers during the call itself, while the interstitial answers after a random delay on the
 * engine's clock and draws nothing if display is off by then. A test asks for an ad with a
 * callback, steps frames or sends touches, and reads back stage objects, system events, opened
 * addresses or a screenshot. Tests of a visible interstitial share a set-up that switches display
 * on before asking.
 */
#include "mvlibrary/ads/AdsRig.h"
#include "mvlibrary/ads/MVDummyBanner.h"
#include "mvlibrary/ads/MVDummyInterstitial.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVUI.h"
#include "platform/device/SystemInfo.h"
#include "platform/input/Input.h"
#include "platform/time/Clock.h"
#include "support/Picture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::BannerAnchor;
using mvlibrary::ads::MVDummyBanner;
using mvlibrary::ads::MVDummyInterstitial;

// The placeholders draw the library's own close button: the resources are the source tree.
struct PlaceholderRig : testing_support::AdsRig {
    // The listener keeps a pointer to this rig, so the rig must stay where it was built.
    PlaceholderRig() : AdsRig(platform::EngineOptions{.resourceDir = ZAVRU_RESOURCE_DIR}) {
        engine.runtime().addEventListener("system", mv::Value([this](mv::Args a) {
                                              const std::string type = a[0].table()->get("type").stringOr("");
                                              // Leaving out the start event lets tests compare the
                                              // whole list with just the events a tap causes.
                                              if (type != "applicationStart") systemEvents.push_back(type);
                                          }));
    }
    std::vector<std::string> systemEvents;
    void tap(double x, double y) {
        engine.input().touch("began", x, y);
        engine.input().touch("ended", x, y);
    }
    // Runs frames until `done` or 200 frames (3.3 s of game time) have passed.
    template <class F>
    void runUntil(F done) {
        // The condition is tested before each frame, so no further frame runs once it holds. The
        // limit outlasts the longest delay of 2.5 s plus a frame; reaching it is silent, so the
        // caller has to check the outcome.
        for (int i = 0; i < 200 && !done(); ++i)
            engine.runFrame();
    }
};

TEST(DummyBanner, AnswersAtOnceAndSitsTopLeftAtTheAnchorMovedPoint) {
    PlaceholderRig rig;
    auto banner = std::dynamic_pointer_cast<MVDummyBanner>(
        mvlibrary::ads::loadAdNetworkModule(rig.engine, "MVAds.MVDummyBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->init(nullptr), std::optional<bool>(true));
    std::vector<std::string> answers;
    banner->showBanner(240, 320, BannerAnchor{0.5, 1}, [&](bool loaded, const std::string& key) {
        answers.push_back((loaded ? "+" : "-") + key);
    });
    // No frame has run since the request, so the answer must have come before showBanner returned.
    EXPECT_EQ(answers, std::vector<std::string>{"+dummyBanner"});
    auto group = banner->banner();
    ASSERT_NE(group, nullptr);
    const auto bounds = group->contentBounds();
    // The banner is 320 by 50 and the anchor says which part of it sits at (240, 320): left is 240
    // - 0.5 * 320 = 80 and top is 320 - 1 * 50 = 270.
    EXPECT_DOUBLE_EQ(bounds.xMin, 80);
    EXPECT_DOUBLE_EQ(bounds.yMin, 270);
    EXPECT_DOUBLE_EQ(bounds.xMax, 400);
    EXPECT_DOUBLE_EQ(bounds.yMax, 320);
    banner->hideBanner();
    EXPECT_EQ(banner->banner(), nullptr);
}

TEST(DummyBanner, ATapDispatchesOneSuspendAndOpensTheMakersSite) {
    // With an empty address the tap still dispatches the suspend event but opens nothing.
    for (const std::string site : {"", "https://example.org/"}) {
        PlaceholderRig rig;
        auto banner = std::make_shared<MVDummyBanner>(rig.engine, site);
        // Neither an anchor nor a callback is required.
        banner->showBanner(10, 10, std::nullopt, nullptr);
        rig.tap(100, 30);
        EXPECT_EQ(rig.systemEvents, std::vector<std::string>{"applicationSuspend"}) << site;
        EXPECT_EQ(rig.engine.services().openedUrls(),
                  site.empty() ? std::vector<std::string>{} : std::vector<std::string>{site});
        // A touch beside it is not its own.
        rig.tap(400, 200);
        EXPECT_EQ(rig.systemEvents.size(), 1u);
    }
}

TEST(DummyInterstitial, AnswersTrueAfterASeededDelayOfOneAndAHalfToTwoAndAHalfSeconds) {
    for (std::uint64_t seed : {1u, 7u, 12345u}) {
        PlaceholderRig rig;
        rig.engine.random().seed(seed);
        // A second generator with the same seed predicts the delay. This holds as long as the
        // placeholder's draw is the first one the engine's generator makes after seeding.
        platform::Random same(seed);
        const double expected = static_cast<double>(same.range(1500, 2500));
        auto ad = std::dynamic_pointer_cast<MVDummyInterstitial>(
            mvlibrary::ads::loadAdNetworkModule(rig.engine, "MVAds.MVDummyInterstitial"));
        ASSERT_NE(ad, nullptr);
        EXPECT_EQ(ad->init(nullptr), std::optional<bool>(true));
        const double start = rig.engine.clock().nowMs();
        // A negative time means no answer yet; the clock's own readings serve as the answer time.
        double answeredAt = -1;
        bool answer = false;
        ad->showInterstitial("HomeScreen", [&](bool loaded) {
            answer = loaded;
            answeredAt = rig.engine.clock().nowMs();
        });
        rig.runUntil([&] { return answeredAt >= 0; });
        ASSERT_GE(answeredAt, 0) << seed;
        EXPECT_TRUE(answer);
        const double waited = answeredAt - start;
        EXPECT_GE(waited, expected) << seed;
        // The delay can run out between two frames and is noticed on the next, up to 16.67 ms
        // late. A delay of 2000 must thus be answered before about 2016.68; the 0.01 absorbs
        // rounding.
        EXPECT_LT(waited, expected + 1000.0 / 60 + 0.01) << seed;
        // These bounds hold for any seed and do not depend on the predicting generator.
        EXPECT_GE(waited, 1500);
        EXPECT_LE(waited, 2500 + 1000.0 / 60);
        // Display is off until the facade switches it on: nothing was shown.
        EXPECT_EQ(ad->interstitial(), nullptr);
    }
}

TEST(DummyInterstitial, DisplayOffAnswersTrueAndDrawsNothing) {
    PlaceholderRig rig;
    auto ad = std::make_shared<MVDummyInterstitial>(rig.engine);
    (void)ad->init(nullptr);
    ad->interstitialEnabled(true);
    int answers = 0;
    ad->showInterstitial("HomeScreen", [&](bool loaded) { answers += loaded; });
    // Display was on when the ad was requested and goes off while the delay runs, so the state at
    // the end of the delay is what counts.
    ad->interstitialEnabled(false);
    // Taken before the delay ends, so an equal count afterwards shows that answering added nothing
    // to the stage.
    const std::size_t before = rig.engine.stage()->numChildren();
    rig.runUntil([&] { return answers > 0; });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(ad->interstitial(), nullptr);
    EXPECT_EQ(rig.engine.stage()->numChildren(), before);
}

// Builds an engine with an interstitial already on screen, its clicks and closes counted. The
// callbacks point into this object, so it must not be copied or moved. The rig is declared before
// the ad, so this reference to the ad is released while the engine still exists.
struct Shown {
    PlaceholderRig rig;
    std::shared_ptr<MVDummyInterstitial> ad;
    int clicks = 0, closes = 0;
    mvlibrary::screen::ScreenDimensions screen;
    Shown() {
        ad = std::make_shared<MVDummyInterstitial>(rig.engine, "https://example.org/");
        (void)ad->init(
            nullptr, [this] { ++clicks; }, [this] { ++closes; });
        ad->interstitialEnabled(true);
        bool answered = false;
        // The callback writes to a local, so the answer has to arrive inside the wait below,
        // before the constructor returns.
        ad->showInterstitial("GameOverScreen", [&](bool) { answered = true; });
        rig.runUntil([&] { return answered; });
        screen = mvlibrary::screen::currentScreen(rig.engine);
    }
};

TEST(DummyInterstitial, CoversTheVisibleScreenWithItsTextAndCloseButtonOnTop) {
    Shown s;
    auto layer = s.ad->interstitial();
    ASSERT_NE(layer, nullptr);
    // Later children are drawn over earlier ones, so the last child is the topmost; the same goes
    // for the close button within the layer.
    EXPECT_EQ(s.rig.engine.stage()->children().back(), layer) << "not on top of the stage";
    auto close = std::dynamic_pointer_cast<mvlibrary::LegacyButton>(layer->children().back());
    ASSERT_NE(close, nullptr) << "the close button is not the legacy image button, or not on top";
    EXPECT_EQ(close->id, mv::Value("closeBtn"));
    ASSERT_NE(close->defaultImage(), nullptr);
    ASSERT_NE(close->overImage(), nullptr);
    EXPECT_EQ(close->defaultImage()->width(), 44);
    EXPECT_EQ(close->overImage()->height(), 44);
    const std::string png = s.rig.documents.path() + "/interstitial.png";
    ASSERT_TRUE(s.rig.engine.screenshot(png));
    // Setting this variable to a file path saves an extra copy of the picture to look at.
    if (const char* keep = std::getenv("ZAVRU_KEEP_SHOTS")) s.rig.engine.screenshot(keep);
    testing_support::Picture picture(png);
    ASSERT_NE(picture.surface, nullptr);
    const int w = picture.surface->w, h = picture.surface->h;
    auto grey = [](SDL_Color c) { return c.r == 128 && c.g == 128 && c.b == 128; };
    auto dark = [](SDL_Color c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    // Grey in every corner but the close button's, and all the way to the picture's edges.
    EXPECT_TRUE(grey(picture.at(2, 2)));
    EXPECT_TRUE(grey(picture.at(2, h - 3)));
    EXPECT_TRUE(grey(picture.at(w - 3, h - 3)));
    // The text, turned, crosses the centre: dark pixels above-right and below-left of it, none in the
    // opposite corners of that box.
    EXPECT_GT(picture.count(w / 2 - 60, h / 2 - 60, w / 2 + 60, h / 2 + 60, dark), 200);
    EXPECT_GT(picture.count(w / 2 + 60, h / 2 - 200, w / 2 + 140, h / 2 - 100, dark), 20);
    // The text climbs from lower left to upper right, so the area to the upper left of the centre
    // stays free of it.
    EXPECT_EQ(picture.count(w / 2 - 250, h / 2 - 250, w / 2 - 150, h / 2 - 150, dark), 0);
    // The close button's red disc fills much of the 44 units in the top-right corner, and nowhere else.
    const int unit = static_cast<int>(w / s.screen.screenWidth);
    auto red = [](SDL_Color c) { return c.r > 150 && c.g < 110 && c.b < 110; };
    EXPECT_GT(picture.count(w - 44 * unit, 0, w, 44 * unit, red), 44 * unit * 44 * unit / 4);
    EXPECT_EQ(picture.count(0, 44 * unit, w, h, red), 0);
}

TEST(DummyInterstitial, TheCloseButtonClosesAndATapOnTheCoverClicks) {
    {
        Shown s;
        // The button is 44 units wide and sits in the corner, so 22 in from both edges is its
        // centre.
        s.rig.tap(s.screen.screenRight - 22, s.screen.screenTop + 22);
        EXPECT_EQ(s.closes, 1);
        EXPECT_EQ(s.clicks, 0);
        EXPECT_TRUE(s.rig.systemEvents.empty());
        EXPECT_EQ(s.ad->interstitial(), nullptr);
    }
    Shown s;
    // The opposite corner is well clear of the close button, so the cover itself takes the tap.
    s.rig.tap(s.screen.screenLeft + 30, s.screen.screenBottom - 30);
    EXPECT_EQ(s.clicks, 1);
    EXPECT_EQ(s.closes, 0);
    EXPECT_EQ(s.rig.systemEvents, std::vector<std::string>{"applicationSuspend"});
    EXPECT_EQ(s.rig.engine.services().openedUrls(), std::vector<std::string>{"https://example.org/"});
    // Clicking takes the cover down just as closing does; the two differ in the callback, the
    // suspend event and the opened address.
    EXPECT_EQ(s.ad->interstitial(), nullptr);
}

TEST(DummyInterstitial, TwoRequestsAnswerEachAfterItsOwnDelay) {
    PlaceholderRig rig;
    rig.engine.random().seed(99);
    platform::Random same(99);
    // The predictions are drawn in the order of the requests, since each request takes the next
    // number from the generator.
    const double first = static_cast<double>(same.range(1500, 2500));
    const double second = static_cast<double>(same.range(1500, 2500));
    auto ad = std::make_shared<MVDummyInterstitial>(rig.engine);
    std::vector<double> waited(2, -1);
    const double start1 = rig.engine.clock().nowMs();
    // Asked without a prior init, which the placeholder does not need in order to answer.
    ad->showInterstitial("A", [&](bool) { waited[0] = rig.engine.clock().nowMs() - start1; });
    rig.engine.runFrame();
    const double start2 = rig.engine.clock().nowMs();
    // Sent one frame later, while the first is still waiting. It must neither replace the first
    // request nor share its timer, so each wait is measured from its own start.
    ad->showInterstitial("B", [&](bool) { waited[1] = rig.engine.clock().nowMs() - start2; });
    rig.runUntil([&] { return waited[0] >= 0 && waited[1] >= 0; });
    const double frame = 1000.0 / 60 + 0.01;
    EXPECT_GE(waited[0], first);
    EXPECT_LT(waited[0], first + frame);
    EXPECT_GE(waited[1], second);
    EXPECT_LT(waited[1], second + frame);
}

}  // namespace
