/*
 * Drives an interstitial adapter against a fake native module, with the engine's frames advanced
 * by hand. A test requests or caches a placement, runs frames so that the deferred fetch reaches
 * the fake, then plays the plug-in's reply back through the listener table captured at init.
 * Results are read from the calls the fake recorded, from the adapter's queue and ready state, and
 * from the rig's click and close counters. Events can be delivered only after an init, because
 * that call supplies the listener.
 */
#include "mvlibrary/ads/MVNativeX.h"

#include "mvlibrary/ads/AdsRig.h"
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::MVNativeX;

// The adapter over a recording stand-in of the advertising plug-in.
struct NativeXRig : testing_support::AdsRig {
    // The fake is installed before the module is loaded, so the adapter can find it from the
    // start. With withPlugin false the plugin pointer stays null, so fetched(), shown() and
    // event() must not be used on such a rig.
    explicit NativeXRig(bool withPlugin = true) {
        if (withPlugin) plugin = engine.nativeModules().installFake("ads");
        ad = std::dynamic_pointer_cast<MVNativeX>(
            mvlibrary::ads::loadAdNetworkModule(engine, "MVPluginWrappers.MVNativeX"));
        (void)ad->init(
            testing_support::params(R"({"appId": "app-1"})"), [this] { ++clicks; }, [this] { ++closes; });
    }
    std::shared_ptr<platform::FakeNativeModule> plugin;
    std::shared_ptr<MVNativeX> ad;
    int clicks = 0, closes = 0;

    // The placements of the plug-in's fetch calls so far.
    std::vector<std::string> fetched() const {
        std::vector<std::string> out;
        for (const auto& call : plugin->calls("fetch"))
            out.push_back(call.args.at(1).table()->string("placement"));
        return out;
    }
    // Joins the ad kind and the placement, giving entries such as "interstitial:HomeScreen", so
    // one comparison checks both arguments.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& call : plugin->calls("show"))
            out.push_back(call.args.at(0).string() + ":" + call.args.at(1).table()->string("placement"));
        return out;
    }
    // Delivers a plug-in event through the listener record the plug-in was given.
    void event(const std::string& name, const std::string& placement, bool isError = false) {
        // Takes the listener of the latest init, so at least one init must have been recorded.
        const mv::TablePtr listener = plugin->calls("init").back().args.at(2).table();
        listener->get(name).call(std::vector<mv::Value>{
            mv::record({{"name", name}, {"response", placement}, {"isError", isError}})});
    }
    bool request(const std::string& tag) {
        // The optional tells "no answer yet" from an answer of false. The callback writes to this
        // local by reference, so it has to run before request() returns.
        std::optional<bool> answer;
        ad->showInterstitial(tag, [&](bool loaded) { answer = loaded; });
        EXPECT_TRUE(answer.has_value()) << "answered before returning";
        return answer.value_or(false);
    }
};

TEST(NativeX, InitialisesThePluginWithTheProviderAndRequiresAnAppId) {
    NativeXRig rig;
    ASSERT_EQ(rig.plugin->count("init"), 1u);
    const auto call = rig.plugin->calls("init")[0];
    EXPECT_EQ(call.args.at(0), mv::Value("nativex"));
    EXPECT_EQ(call.args.at(1), mv::Value("app-1"));
    EXPECT_TRUE(call.args.at(2).table()->get("didCloseCallback").isFunction());
    // Every call initialises again.
    (void)rig.ad->init(testing_support::params(R"({"appId": "app-1"})"));
    EXPECT_EQ(rig.plugin->count("init"), 2u);
    // FAIL() leaves the test if init returns normally, and an exception of another type escapes
    // the catch and fails the test too.
    try {
        (void)rig.ad->init(testing_support::params("{}"));
        FAIL() << "no error";
    } catch (const mvlibrary::ads::ConfigurationError& e) {
        EXPECT_STREQ(e.what(), "MVNativeX requires appId");
    }
}

TEST(NativeX, TheFirstRequestAnswersFalseAndFetchesOnTheNextFrameALoadedAdIsShownByTheNext) {
    NativeXRig rig;
    EXPECT_FALSE(rig.request("HomeScreen"));
    // The adapter counts as fetching from the moment of the request, before the plug-in has been
    // called.
    EXPECT_TRUE(rig.ad->isFetchingAd());
    EXPECT_TRUE(rig.fetched().empty()) << "the fetch call waits for the next frame";
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.fetched(), std::vector<std::string>{"HomeScreen"});
    EXPECT_EQ(rig.plugin->calls("fetch")[0].args.at(0), mv::Value("interstitial"));
    rig.event("adloaded", "HomeScreen");
    EXPECT_FALSE(rig.ad->isFetchingAd());
    EXPECT_TRUE(rig.request("HomeScreen"));
    EXPECT_EQ(rig.shown(), std::vector<std::string>{"interstitial:HomeScreen"});
    rig.event("adshown", "HomeScreen");
    // Showing uses the ad up: the placement stops being ready at "adshown", without waiting for
    // the dismissal.
    EXPECT_FALSE(rig.ad->hasAdReady("HomeScreen"));
    rig.event("addismissed", "HomeScreen");
    EXPECT_EQ(rig.closes, 1);
    EXPECT_EQ(rig.clicks, 0);
    // Never cached: no fetch after the dismissal.
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.fetched().size(), 1u);
    EXPECT_FALSE(rig.ad->isFetchingAd());
}

TEST(NativeX, CachedPlacementsAreFetchedLastInFirstOut) {
    NativeXRig rig;
    // A finds no fetch out and starts, while B and C queue behind it. C went in last, so it leaves
    // the queue before B, giving A, C, B.
    for (const char* tag : {"A", "B", "C"})
        rig.ad->cacheScreen(tag);
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.fetched(), std::vector<std::string>{"A"});
    rig.event("adloaded", "A");
    rig.engine.runFrames(2);
    // A load event flagged as an error still ends the fetch in progress, which is what lets B go
    // out next.
    rig.event("adloaded", "C", true);
    rig.engine.runFrames(2);
    rig.event("adloaded", "B");
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.fetched(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_TRUE(rig.ad->hasAdReady("A"));
    EXPECT_TRUE(rig.ad->hasAdReady("B"));
    EXPECT_FALSE(rig.ad->hasAdReady("C")) << "a failed fetch leaves it not ready";
}

TEST(NativeX, ADismissedCachedAdFetchesAgainAndNoFetchStartsAfterALoadWhileAnAdShows) {
    NativeXRig rig;
    rig.ad->cacheScreen("HomeScreen");
    rig.engine.runFrames(2);
    rig.event("adloaded", "HomeScreen");
    EXPECT_TRUE(rig.request("HomeScreen"));
    rig.event("adshown", "HomeScreen");
    // A request elsewhere while the ad shows queues a fetch, which starts at once (none was out)...
    EXPECT_FALSE(rig.request("GameOverScreen"));
    // GameOverScreen's fetch is already out, so this placement stays in the queue.
    EXPECT_FALSE(rig.request("defaultScreen"));
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.fetched(), (std::vector<std::string>{"HomeScreen", "GameOverScreen"}));
    // ...but its load starts no other while the ad is on screen.
    rig.event("adloaded", "GameOverScreen");
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.fetched().size(), 2u);
    EXPECT_EQ(rig.ad->fetchQueue(), std::vector<std::string>{"defaultScreen"});
    // With display switched off, the dismissal below still leads to a fetch.
    rig.ad->interstitialEnabled(false);
    rig.event("addismissed", "HomeScreen");
    rig.engine.runFrames(2);
    // The cached placement went in last: it is fetched first.
    EXPECT_EQ(rig.fetched(), (std::vector<std::string>{"HomeScreen", "GameOverScreen", "HomeScreen"}));
    // HomeScreen's fetch is still unanswered here, so defaultScreen keeps waiting in the queue.
    rig.event("adexpired", "GameOverScreen");
    EXPECT_FALSE(rig.ad->hasAdReady("GameOverScreen"));
    EXPECT_EQ(rig.ad->fetchQueue(), std::vector<std::string>{"defaultScreen"}) << "never cached: no re-fetch";
}

TEST(NativeX, WithoutThePluginEveryRequestAnswersFalseAndEachFetchFailsOnTheNextFrame) {
    NativeXRig rig(false);
    EXPECT_FALSE(rig.request("HomeScreen"));
    EXPECT_TRUE(rig.ad->isFetchingAd());
    rig.engine.runFrames(3);
    EXPECT_FALSE(rig.ad->isFetchingAd());
    rig.ad->cacheScreen("A");
    rig.ad->cacheScreen("B");
    // Both placements have to fail in turn, B only after A has freed the slot, so more frames are
    // run than for a single fetch.
    rig.engine.runFrames(6);
    EXPECT_FALSE(rig.ad->isFetchingAd());
    EXPECT_TRUE(rig.ad->fetchQueue().empty());
    EXPECT_FALSE(rig.request("A"));
    EXPECT_FALSE(rig.request("HomeScreen"));
}

TEST(NativeX, AnErrorInsideTheAnswerIsDropped) {
    NativeXRig rig;
    EXPECT_NO_THROW(rig.ad->showInterstitial("HomeScreen", [](bool) { throw std::runtime_error("boom"); }));
    // The placement is either queued or being fetched, and the sum of 1 shows that the throwing
    // callback neither lost the fetch nor doubled it.
    EXPECT_EQ(rig.ad->fetchQueue().size() + (rig.ad->isFetchingAd() ? 1 : 0), 1u);
}

}  // namespace
