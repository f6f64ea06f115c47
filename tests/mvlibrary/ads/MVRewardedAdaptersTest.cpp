/*
 * Runs the ad network modules for rewarded video against fake native modules and checks what is
 * posted, what the native side is called with and when the reward callback runs. Most tests build
 * a Rewarded, which installs the fake, loads and initialises the module and then records the
 * signals. A test asks for a video, replays the native side's callbacks with fire, and compares
 * the log and the rewards. The last test swaps this fixture for an audio rig, to see what the same
 * signals do to playing music.
 */
#include "mvlibrary/AudioRig.h"
#include "mvlibrary/ads/AdsRig.h"
#include "mvlibrary/ads/MVNativeAdNetwork.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::AdNetworkModule;
using testing_support::AdsRig;
using testing_support::params;

// The functions registered in the constructor capture this, so an instance must not be copied or
// moved after it is built.
struct Rewarded {
    AdsRig rig;
    std::shared_ptr<platform::FakeNativeModule> fake;
    std::shared_ptr<AdNetworkModule> module;
    std::shared_ptr<std::vector<std::string>> seen;
    std::vector<std::string> log;  // posts and native calls as they happen

    explicit Rewarded(const char* name) {
        // The native name comes from the network's description, and the fake is installed before
        // rig.load so that the module finds it while loading.
        fake = rig.engine.nativeModules().installFake(mvlibrary::ads::nativeAdDescription(name)->native);
        module = rig.load(name);
        (void)module->init(params(R"({"appId":"a","appSignature":"s"})"));
        // Watching starts after init, so seen holds nothing that init itself might post.
        seen = rig.watch(
            {mvlibrary::kMVWillBlockUI, mvlibrary::kMVAdsWillStartVideo, mvlibrary::kMVAdsDidStopVideo});
        // The same three signals also go into log, which the native play call shares. That is what
        // lets a test check that a signal came before or after the play.
        auto centre = mvlibrary::NotificationCentre::defaultCentre(rig.engine);
        for (auto s :
             {mvlibrary::kMVWillBlockUI, mvlibrary::kMVAdsWillStartVideo, mvlibrary::kMVAdsDidStopVideo})
            centre->registerListener(s, mv::Value([this, s](mv::Args) { log.push_back(std::string(s)); }));
        fake->behave("showIncentivizedInterstitial", [this](mv::Args) {
            log.push_back("play");
            return mv::Value();
        });
    }
    // argIndex picks the function to run when the module passed several in one native call, as
    // registerVideoCallbacks does with 0 and 1. The poll afterwards lets the engine deliver what
    // was fired, so a test can check the result at once.
    void fire(const char* operation, std::vector<mv::Value> args = {}, int argIndex = -1) {
        fake->fireLast(operation, std::move(args), argIndex);
        rig.engine.nativeModules().poll();
    }
};

TEST(RewardedAdapters, VungleBlocksThePlaysSignalsAndPaysOnceAfterTheClose) {
    Rewarded r("MVVungle");
    std::vector<bool> rewards;
    r.module->showIncentivizedInterstitial([&](bool give) { rewards.push_back(give); }, true);
    // The block signal has to come before the native call; the start signal is still absent
    // because the native side has not yet reported it.
    EXPECT_EQ(r.log, (std::vector<std::string>{"kMVWillBlockUI", "play"}));
    EXPECT_EQ(r.fake->calls("showIncentivizedInterstitial").back().args, (std::vector<mv::Value>{true}));
    // Function 0 reports the start and function 1 the stop. Neither pays: the reward waits for the
    // close report below.
    r.fire("registerVideoCallbacks", {}, 0);
    r.fire("registerVideoCallbacks", {}, 1);
    EXPECT_TRUE(rewards.empty());
    r.fire("registerIncentivizedClosedCallback", {true});
    EXPECT_EQ(r.log, (std::vector<std::string>{"kMVWillBlockUI", "play", "kMVAdsWillStartVideo",
                                               "kMVAdsDidStopVideo"}));
    EXPECT_EQ(rewards, std::vector<bool>{true});
    // A repeated close report pays nothing more.
    r.fire("registerIncentivizedClosedCallback", {true});
    EXPECT_EQ(rewards, std::vector<bool>{true});
}

// A second request replaces the waiting callback, and the first close report uses it up.
TEST(RewardedAdapters, TwoRequestsBeforeACloseReachOnlyTheSecondCallbackOnce) {
    for (const char* name : {"MVVungle", "MVAppLovin", "MVChartboost"}) {
        Rewarded r(name);
        int first = 0;
        std::vector<bool> second;
        r.module->showIncentivizedInterstitial([&](bool) { ++first; }, false);
        r.module->showIncentivizedInterstitial([&](bool give) { second.push_back(give); }, false);
        // Chartboost receives its callback as the first argument of the show call, so the report
        // is fired there. The other two report through a close callback that was registered
        // separately.
        const bool forwarding = std::string(name) == "MVChartboost";
        if (forwarding) {
            r.fire("showIncentivizedInterstitial", {false}, 0);
            r.fire("showIncentivizedInterstitial", {false}, 0);
        } else {
            // The two reports differ on purpose: second must end as {false}, so a true in it would
            // show that the later close was also paid.
            r.fire("registerIncentivizedClosedCallback", {false});
            r.fire("registerIncentivizedClosedCallback", {true});
        }
        EXPECT_EQ(first, 0) << name;
        EXPECT_EQ(second, std::vector<bool>{false}) << name;
    }
}

TEST(RewardedAdapters, ChartboostHandsTheNativeOnlyItsForwardingFunctionAndPostsNothing) {
    Rewarded r("MVChartboost");
    ASSERT_TRUE(r.module->hasAdditionalIncentivizedSetup());
    r.module->additionalIncentivizedSetup(params(R"({"ignored":1})"));
    // Kept for comparison with the first argument of the show call, which must be this same
    // function and not the caller's callback.
    const mv::Value registered = r.fake->callback("registerIncentivizedVideoCallback");
    ASSERT_TRUE(registered.isFunction());
    EXPECT_EQ(r.fake->count("setupIncentivizedVideo"), 1u);
    std::vector<bool> rewards;
    r.module->showIncentivizedInterstitial([&](bool give) { rewards.push_back(give); }, true);
    const auto call = r.fake->calls("showIncentivizedInterstitial").back();
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(call.args[0], registered) << "the same forwarding function every time";
    EXPECT_EQ(call.args[1], mv::Value(true));
    // A report through the registered function reaches the callback of the latest request,
    // although the native side was never handed that callback.
    r.fire("registerIncentivizedVideoCallback", {true});
    EXPECT_EQ(rewards, std::vector<bool>{true});
    EXPECT_TRUE(r.seen->empty());
}

TEST(RewardedAdapters, OptionalSetUpAndOfferQueries) {
    Rewarded lovin("MVAppLovin");
    ASSERT_TRUE(lovin.module->hasAdditionalIncentivizedSetup());
    // Loading and init may already have called the native side, so only the growth by one call is
    // checked.
    const std::size_t before = lovin.fake->calls().size();
    lovin.module->additionalIncentivizedSetup(params(R"({"placement":"x"})"));
    ASSERT_EQ(lovin.fake->calls().size(), before + 1);
    EXPECT_EQ(lovin.fake->calls().back().operation, "preloadVideo");
    // The placement given to the setup is not passed on to preloadVideo.
    EXPECT_TRUE(lovin.fake->calls().back().args.empty());

    Rewarded vungle("MVVungle");
    EXPECT_FALSE(vungle.module->hasAdditionalIncentivizedSetup());
    // False while the fake has no prepared answer; the same query turns true once it has one.
    EXPECT_FALSE(vungle.module->hasOfferAvailable());
    vungle.fake->answer("hasOfferAvailable", true);
    EXPECT_TRUE(vungle.module->hasOfferAvailable());
    // Only the rewarded-video networks are asked.
    AdsRig rig;
    // The fake would answer true, so a false result shows that the module did not take its answer.
    auto adx = rig.engine.nativeModules().installFake("MVNAdX");
    adx->answer("hasOfferAvailable", true);
    EXPECT_FALSE(rig.load("MVAdX")->hasOfferAvailable());
}

TEST(RewardedAdapters, ChartboostOpensAndReportsTheMoreGamesScreen) {
    Rewarded r("MVChartboost");
    int closed = 0;
    r.module->registerMoreGamesClosedListener([&] { ++closed; });
    r.module->showMoreGames();
    EXPECT_EQ(r.fake->count("showMoreGames"), 1u);
    r.fire("registerMoreGamesClosedListener");
    EXPECT_EQ(closed, 1);
    // No other network offers the screen.
    Rewarded vungle("MVVungle");
    // Both calls are accepted on another network but must not reach its native side, so the two
    // counts add up to 0.
    vungle.module->showMoreGames();
    vungle.module->registerMoreGamesClosedListener([] {});
    EXPECT_EQ(vungle.fake->count("showMoreGames") + vungle.fake->count("registerMoreGamesClosedListener"),
              0u);
}

// The audio player follows the video signals: Vungle's pause the music, Chartboost's video leaves it on.
TEST(RewardedAdapters, TheMusicPausesAroundAVungleVideoAndPlaysOnThroughAChartboostOne) {
    for (const char* name : {"MVVungle", "MVChartboost"}) {
        testing_support::AudioRig rig;
        mvlibrary::MVRequire::of(rig.engine);
        auto fake = rig.engine.nativeModules().installFake(mvlibrary::ads::nativeAdDescription(name)->native);
        auto module = mvlibrary::ads::loadAdNetworkModule(rig.engine, std::string("MVNatives.") + name);
        ASSERT_NE(module, nullptr);
        (void)module->init(params(R"({"appId":"a","appSignature":"s"})"));
        auto theme = rig.sound("theme.wav", {{"isBackground", true}, {"loops", -1}});
        const int channel = rig.player()->playSound(theme)->channel;
        module->showIncentivizedInterstitial([](bool) {}, true);
        // Chartboost registers no video callbacks, so there is no start to fire and the music has
        // nothing to react to. For Vungle this fires the start report.
        if (fake->count("registerVideoCallbacks") > 0) {
            fake->fireLast("registerVideoCallbacks", {}, 0);
            rig.engine.nativeModules().poll();
        }
        const bool vungle = std::string(name) == "MVVungle";
        EXPECT_EQ(rig.audio().isPaused(channel), vungle) << name;
        EXPECT_EQ(rig.audio().isPlaying(channel), !vungle) << name;
        if (vungle) {
            // The stop report must resume the channel that was paused, not start the theme on
            // another one.
            fake->fireLast("registerVideoCallbacks", {}, 1);
            rig.engine.nativeModules().poll();
            EXPECT_TRUE(rig.audio().isPlaying(channel));
        }
    }
}

}  // namespace
