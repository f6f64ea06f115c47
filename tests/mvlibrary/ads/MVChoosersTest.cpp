/*
 * Tests how two ad choosers, one for rewarded videos and one for a more-games page, take networks
 * from JSON entries and pick one to play. The rig supplies fake networks; a test sets a fake's
 * answers before adding its entry, since registration already calls init, and afterwards reads the
 * recorded calls back. The last test uses the vungle adapter over a fake native module instead and
 * follows a video's effect on the audio player.
 */
#include "mvlibrary/AudioRig.h"
#include "mvlibrary/ads/AdsManagersRig.h"
#include "mvlibrary/ads/MVAdsMoreGames.h"
#include "mvlibrary/ads/MVIncentivizedInterstitial.h"
#include "mvlibrary/ads/MVNativeAdNetwork.h"
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::MVAdsMoreGames;
using mvlibrary::ads::MVIncentivizedInterstitial;
using testing_support::AdsManagersRig;
using testing_support::json;

const std::string kNoOffer = "MVAds :: Warning :: No incentivized offer at the moment";

struct Videos : AdsManagersRig {
    std::shared_ptr<MVIncentivizedInterstitial> manager = MVIncentivizedInterstitial::of(engine);
    // The extra text is raw JSON pairs without braces or a leading comma: "weight": 0 is appended
    // after "enabled": true with the comma added here. An empty string leaves the entry with
    // neither weight nor rank.
    void add(const std::string& key, const std::string& extra, bool offer) {
        fake(key)->offer = offer;
        manager->addNetwork(json(R"({"name": ")" + key +
                                 R"(", "type": ["incentivizedInterstitial"], "enabled": true)" +
                                 (extra.empty() ? "" : ", " + extra) + "}"));
    }
    // Reading takes the lines out of the log, so a second call reports just the videos started
    // since the first. The tests below rely on this to check one show at a time.
    std::vector<std::string> plays() {
        std::vector<std::string> out;
        for (const auto& line : takeLog())
            if (line.find("showIncentivized") != std::string::npos) out.push_back(line);
        return out;
    }
};

TEST(RewardedVideos, ANetworkWithNeitherWeightNorRankCountsAsAnOfferButIsNeverChosen) {
    Videos rig;
    rig.add("vungle", R"("weight": 0)", true);
    // Having an offer depends on the network's own answer alone, so this can be true while a show
    // finds nobody to play.
    EXPECT_TRUE(rig.manager->hasOfferAvailable()) << "whatever its weight and rank";
    rig.fake("vungle")->offer = false;
    EXPECT_FALSE(rig.manager->hasOfferAvailable());
    rig.fake("vungle")->offer = true;
    std::vector<bool> rewards;
    rig.manager->showIncentivizedInterstitial([&](bool give) { rewards.push_back(give); }, true);
    EXPECT_EQ(rig.count(kNoOffer), 1u);
    EXPECT_TRUE(rig.plays().empty());
    // A few frames give a delayed callback the chance to arrive before its absence is checked.
    rig.frames(5);
    EXPECT_TRUE(rewards.empty()) << "nothing calls the callback when no network plays";
}

TEST(RewardedVideos, ARankedNetworkPlaysWhenNoWeightedOneHasAVideo) {
    Videos rig;
    rig.add("applovin", R"("incentivizedInterstitialWeight": 5)", false);
    rig.add("vungle", R"("weight": 0, "incentivizedInterstitialBackfill": 2)", true);
    rig.add("chartboost", R"("incentivizedInterstitialBackfill": 1)", false);
    EXPECT_TRUE(rig.manager->hasOfferAvailable());
    // The weighted network has no video, so the ranks decide: chartboost at rank 1 has none
    // either, which leaves vungle at rank 2. The false argument shows up in the log as "noclose".
    rig.manager->showIncentivizedInterstitial([](bool) {}, false);
    EXPECT_EQ(rig.plays(), std::vector<std::string>{"vungle showIncentivized noclose"});
    rig.fake("chartboost")->offer = true;
    rig.manager->showIncentivizedInterstitial([](bool) {}, true);
    EXPECT_EQ(rig.plays(), std::vector<std::string>{"chartboost showIncentivized close"})
        << "the smaller rank";
    // Now all three have a video, and the weight of 5 is considered before either rank.
    rig.fake("applovin")->offer = true;
    rig.manager->showIncentivizedInterstitial([](bool) {}, true);
    EXPECT_EQ(rig.plays(), std::vector<std::string>{"applovin showIncentivized close"}) << "a weight wins";
}

TEST(RewardedVideos, TheWeightedDrawFollowsTheWeightsAndTheRewardReachesTheCaller) {
    Videos rig;
    rig.add("applovin", R"("weight": 1)", true);
    // The specific key overrides the general "weight", so vungle counts as 3 against applovin's 1.
    rig.add("vungle", R"("weight": 5, "incentivizedInterstitialWeight": 3)", true);
    int vungle = 0;
    for (int i = 0; i < 400; ++i) {
        rig.manager->showIncentivizedInterstitial([](bool) {}, true);
        // The prefix test adds 1 for a vungle line and 0 otherwise. Taking front() needs a play in
        // each round, which holds because both networks have an offer.
        vungle += rig.plays().front().rfind("vungle", 0) == 0;
    }
    // The mean is 400 * 3 / 4 = 300 with a standard deviation of about 8.7, so a margin of 40
    // either way leaves chance failures very rare.
    EXPECT_GT(vungle, 260);  // 3 in 4
    EXPECT_LT(vungle, 340);
    std::vector<bool> rewards;
    rig.manager->showIncentivizedInterstitial([&](bool give) { rewards.push_back(give); }, true);
    // The draw is random, so whichever fakes hold a reward callback fire it. One left over from
    // the 400 rounds ends in a lambda that ignores it, so the caller still gets exactly one true.
    for (const auto& [key, fake] : rig.fakes)
        if (fake->reward) fake->reward(true);
    EXPECT_EQ(rewards, std::vector<bool>{true});
}

TEST(RewardedVideos, RegistrationTakesTheKnownEnabledEntriesAndPreparesTheirVideos) {
    Videos rig;
    rig.fake("vungle")->additional = true;
    rig.manager->addNetwork(json(R"({"name": "vungle", "type": ["incentivizedInterstitial"], "enabled": true,
                                     "networkParams": {"appId": "v"}, "incentivizedParams": {"zone": "z"}})"));
    // An unknown name is skipped although enabled, and the applovin entry below is skipped because
    // it is disabled, which leaves vungle as the one registered network.
    rig.add("mopub", R"("weight": 1)", true);
    rig.manager->addNetwork(json(R"({"name": "applovin", "enabled": false, "weight": 1})"));
    EXPECT_EQ(rig.fake("vungle")->calls(), (std::vector<std::string>{"init", "additionalIncentivizedSetup"}));
    EXPECT_EQ(rig.fake("vungle")->params->string("appId"), "v");
    EXPECT_EQ(rig.fake("vungle")->incentivizedParams->string("zone"), "z");
    ASSERT_EQ(rig.manager->networks().size(), 1u);
    EXPECT_EQ(rig.manager->networks().at("vungle").weight, 0);
    EXPECT_EQ(rig.manager->networks().at("vungle").backfill, 0) << "never a backfill unless ranked";
    EXPECT_EQ(MVIncentivizedInterstitial::getAvailableNetworks(),
              (std::vector<std::string>{"vungle", "applovin"}));
    // chartboost has a module, and an earlier test registers it, though it is absent from the
    // available list; that list therefore does not decide what addNetwork accepts. An unknown name
    // gives no value instead of an error.
    EXPECT_EQ(MVIncentivizedInterstitial::getNetworkModule("chartboost"), "MVNatives.MVChartboost");
    EXPECT_EQ(MVIncentivizedInterstitial::getNetworkModule("mopub"), std::nullopt);
    rig.manager->setConfiguration(json("{}"));
    EXPECT_EQ(rig.count("Nothing for now"), 1u);
}

struct MoreGames : AdsManagersRig {
    std::shared_ptr<MVAdsMoreGames> manager = MVAdsMoreGames::of(engine);
};

TEST(MoreGamesChooser, OnlyANetworkWhoseSetUpSucceededIsRegisteredWithWeightOneByDefault) {
    // A refusal and a missing answer are treated alike: init is called, then the network is
    // dropped before its closed listener is registered.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        MoreGames rig;
        rig.fake("chartboost")->initAnswer = answer;
        rig.manager->addNetwork(json(R"({"name": "chartboost", "type": ["moreGames"], "enabled": true})"));
        EXPECT_FALSE(rig.manager->hasMoreGamesNetwork());
        EXPECT_EQ(rig.fake("chartboost")->calls(), std::vector<std::string>{"init"});
    }
    MoreGames rig;
    rig.fake("chartboost")->initAnswer = true;
    rig.manager->addNetwork(
        json(R"({"name": "chartboost", "type": ["moreGames"], "enabled": true, "weight": 0})"));
    EXPECT_TRUE(rig.manager->hasMoreGamesNetwork()) << "no fall-back to \"weight\"";
    // This chooser ignores the general "weight": the entry's 0 has no effect and the default of 1
    // stands. The video chooser does read that key.
    EXPECT_EQ(rig.manager->networks().at("chartboost").weight, 1);
    rig.manager->showMoreGames();
    EXPECT_EQ(rig.fake("chartboost")->calls(),
              (std::vector<std::string>{"init", "registerMoreGamesClosedListener", "showMoreGames"}));
    // The watch has to be in place before the page closes, or the notification would pass unseen.
    const auto seen = rig.watch({mvlibrary::ads::kMoreGamesClosedNotification});
    rig.fake("chartboost")->moreGamesClosed();
    EXPECT_EQ(*seen, std::vector<std::string>{"kMoreGamesClosedNotification"});
}

TEST(MoreGamesChooser, AZeroWeightOrAnotherNetworkLeavesNoMoreGamesNetwork) {
    MoreGames rig;
    rig.fake("chartboost")->initAnswer = true;
    rig.fake("vungle")->initAnswer = true;
    rig.manager->addNetwork(
        json(R"({"name": "chartboost", "type": ["moreGames"], "enabled": true, "moreGamesWeight": 0})"));
    rig.manager->addNetwork(json(R"({"name": "vungle", "type": ["moreGames"], "enabled": true})"));
    EXPECT_FALSE(rig.manager->hasMoreGamesNetwork());
    rig.manager->showMoreGames();
    // A zero weight still lets set-up and listener registration go through; it just keeps the
    // network from being chosen. vungle is not even initialised, although its fake would have
    // answered true.
    EXPECT_EQ(rig.fake("chartboost")->calls(),
              (std::vector<std::string>{"init", "registerMoreGamesClosedListener"}));
    EXPECT_TRUE(rig.fake("vungle")->calls().empty());
}

// The real adapter over a native stand-in, with the real audio player.
TEST(RewardedVideos, AVungleVideoPausesTheMusicAndResumesItAfterwards) {
    testing_support::AudioRig rig;
    rig.engine.globals().set(
        "configMV",
        mv::record({{"debug", false}, {"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
    mvlibrary::MVRequire::of(rig.engine);
    const auto native = rig.engine.nativeModules().installFake("MVNVungle");
    native->behave("hasOfferAvailable", [](mv::Args) { return mv::Value(true); });
    const auto theme = rig.sound("theme.wav", {{"isBackground", true}, {"loops", -1}});
    const int channel = rig.player()->playSound(theme)->channel;
    const auto manager = MVIncentivizedInterstitial::of(rig.engine);
    manager->addNetwork(json(R"({"name": "vungle", "type": ["incentivizedInterstitial"], "enabled": true,
                                 "weight": 1, "networkParams": {"appId": "zavru"}})"));
    ASSERT_TRUE(manager->hasOfferAvailable());
    // Empties the call log, so that the pause checked at the end is its first entry.
    rig.calls();
    manager->showIncentivizedInterstitial([](bool) {}, true);
    // Callback 0 marks the start of the video and callback 1, fired below, its end.
    native->fireLast("registerVideoCallbacks", {}, 0);
    rig.engine.nativeModules().poll();
    EXPECT_TRUE(rig.audio().isPaused(channel));
    EXPECT_FALSE(rig.player()->playSound(rig.sound("click.wav"))) << "no sound starts during the video";
    native->fireLast("registerVideoCallbacks", {}, 1);
    rig.engine.nativeModules().poll();
    EXPECT_TRUE(rig.audio().isPlaying(channel));
    const auto log = rig.calls();
    // Two entries are needed so that the first and the last can be different calls, a pause and a
    // resume.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().rfind("pause", 0), 0u) << log.front();
    EXPECT_EQ(log.back().rfind("resume", 0), 0u) << log.back();
}

}  // namespace
