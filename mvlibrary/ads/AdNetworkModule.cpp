/*
 * Finds the library path and the roles of an ad network by its key in a fixed table, and loads a
 * module from such a path through the library loader. The lookup itself loads nothing: a caller
 * can check the roles of the returned entry before it passes the entry's path on for loading.
 */
#include "mvlibrary/ads/AdNetworkModule.h"

#include "mvlibrary/core/MVRequire.h"

#include <algorithm>

namespace mvlibrary::ads {

bool AdNetworkEntry::serves(AdRole role) const {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

namespace {

using R = AdRole;

const std::vector<AdNetworkEntry>& entries() {
    // Built on the first call and kept until the program ends. The views in it point to string
    // literals, so an entry copied out of the table stays valid.
    static const std::vector<AdNetworkEntry> table = {
        {"adx", "MVNatives.MVAdX", {R::Banner, R::Interstitial}},
        {"amazon", "MVNatives.MVAmazonAds", {R::Banner}},
        {"applovin", "MVNatives.MVAppLovin", {R::Banner, R::Interstitial, R::Incentivized}},
        {"chartboost", "MVNatives.MVChartboost", {R::Interstitial, R::Incentivized, R::MoreGames}},
        {"inmobi", "MVNatives.MVInMobi", {R::Banner, R::Interstitial}},
        {"jumptap", "MVNatives.MVJumpTap", {R::Banner, R::Interstitial}},
        {"leadbolt", "MVNatives.MVLeadbolt", {R::Interstitial}},
        {"mmedia", "MVNatives.MVMMedia", {R::Banner, R::Interstitial}},
        {"mopub", "MVNatives.MVMoPub", {R::Banner, R::Interstitial}},
        {"mobilecore", "MVNatives.MVMobileCore", {R::Interstitial}},
        {"playhaven", "MVNatives.MVPlayhaven", {R::Interstitial}},
        {"revmob_native", "MVNatives.MVRevMobNative", {R::Banner, R::Interstitial}},
        {"smaato", "MVNatives.MVSmaato", {R::Banner, R::Interstitial}},
        {"vungle", "MVNatives.MVVungle", {R::Interstitial, R::Incentivized}},
        {"nativex", "MVPluginWrappers.MVNativeX", {R::Interstitial}},
        {"revmob", "MVAds.MVRevMob", {R::Banner, R::Interstitial}},
        {"dummyBanner", "MVAds.MVDummyBanner", {R::Banner}},
        {"dummyInterstitial", "MVAds.MVDummyInterstitial", {R::Interstitial}},
    };
    return table;
}

}  // namespace

std::optional<AdNetworkEntry> adNetworkEntry(std::string_view key) {
    // Keys must match exactly, case included: "revmob" and "revmob_native" lead to different
    // modules, and "RevMob" to none.
    for (const auto& e : entries())
        if (e.key == key) return e;
    return std::nullopt;
}

std::shared_ptr<AdNetworkModule> loadAdNetworkModule(platform::Engine& engine, std::string_view modulePath) {
    return requireLibrary(engine, modulePath).as<AdNetworkModule>();
}

}  // namespace mvlibrary::ads
