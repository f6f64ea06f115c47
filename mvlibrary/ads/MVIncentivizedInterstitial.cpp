/*
 * Registers rewarded-video networks from configuration entries and, for each request, selects one
 * that has a video ready. `addNetwork` loads and initialises a module before it is stored, so the
 * map holds just networks whose setup did not throw. `choose` reads that map afresh on each
 * request and asks the modules about their offers at that moment; the selected module takes over
 * the reward callback.
 */
#include "mvlibrary/ads/MVIncentivizedInterstitial.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <algorithm>

namespace mvlibrary::ads {

namespace {
// The keys this chooser accepts; "chartboost" plays videos too but is not offered as available.
const std::vector<std::string>& acceptedKeys() {
    static const std::vector<std::string> keys = {"vungle", "applovin", "chartboost"};
    return keys;
}
}  // namespace

std::shared_ptr<MVIncentivizedInterstitial> MVIncentivizedInterstitial::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAds.MVIncentivizedInterstitial").as<MVIncentivizedInterstitial>();
}

const std::vector<std::string>& MVIncentivizedInterstitial::getAvailableNetworks() {
    static const std::vector<std::string> keys = {"vungle", "applovin"};
    return keys;
}

// A key needs both to be accepted here and to have an entry in the shared network table; either
// one missing gives no module.
std::optional<std::string> MVIncentivizedInterstitial::getNetworkModule(std::string_view key) {
    const auto& keys = acceptedKeys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return std::nullopt;
    const auto entry = adNetworkEntry(key);
    if (!entry) return std::nullopt;
    return std::string(entry->module);
}

void MVIncentivizedInterstitial::addNetwork(const mv::TablePtr& entry) {
    const auto key = document::text(entry, "name");
    if (!document::flag(entry, "enabled", false) || !key) return;
    const auto path = getNetworkModule(*key);
    if (!path) return;
    const auto module = loadAdNetworkModule(engine_, *path);
    if (!module) return;
    // A configuration error is printed and the entry dropped. Since the map is written only after
    // `init`, an earlier registration under the same key then stays as it was.
    try {
        (void)module->init(document::record(entry, "networkParams"));
    } catch (const ConfigurationError& e) {
        platform::print(engine_, e.what());
        return;
    }
    // Weight and rank both default to 0, so an entry that gives neither is registered but cannot
    // be chosen.
    networks_[*key] =
        Registration{module, document::numberOf(entry, {"incentivizedInterstitialWeight", "weight"}, 0),
                     document::numberOf(entry, {"incentivizedInterstitialBackfill"}, 0)};
    if (module->hasAdditionalIncentivizedSetup())
        module->additionalIncentivizedSetup(document::record(entry, "incentivizedParams"));
}

// Weighted networks with an offer come first, and ranks matter only when there are none. With
// vungle at weight 2 and applovin at weight 0 and rank 1, applovin is reached only while vungle
// has no video.
std::shared_ptr<AdNetworkModule> MVIncentivizedInterstitial::choose() {
    const mv::TablePtr candidates = mv::table();
    for (const auto& [key, r] : networks_) {
        if (r.weight > 0 && r.module->hasOfferAvailable())
            candidates->append(mv::Value(mv::record({{"number", key}, {"freq", r.weight}})));
    }
    std::string chosen;
    if (candidates->length() == 1) {
        // A lone candidate is taken directly, without using up a random number.
        chosen = candidates->items().front().table()->string("number");
    } else if (candidates->length() > 1) {
        chosen = math::drawNumberFromDistribution(candidates, engine_.random()).stringOr("");
    } else {
        double best = 0;
        for (const auto& [key, r] : networks_) {
            if (!(r.backfill > 0) || !r.module->hasOfferAvailable()) continue;
            // The lowest rank above 0 wins. The strict comparison leaves a tie with the key that
            // sorts first in the map: applovin and vungle both at rank 2 give applovin.
            if (chosen.empty() || r.backfill < best) {
                chosen = key;
                best = r.backfill;
            }
        }
    }
    // With nothing chosen the lookup fails and the caller gets null.
    const auto it = networks_.find(chosen);
    return it == networks_.end() ? nullptr : it->second.module;
}

void MVIncentivizedInterstitial::showIncentivizedInterstitial(RewardCallback reward, bool showCloseButton) {
    if (const auto module = choose()) {
        module->showIncentivizedInterstitial(std::move(reward), showCloseButton);
        return;
    }
    // Nobody is answered: the caller keeps its offer as it was.
    platform::print(engine_, "MVAds :: Warning :: No incentivized offer at the moment");
}

bool MVIncentivizedInterstitial::hasOfferAvailable() {
    // Any registered network counts, whatever its weight and rank.
    return std::any_of(networks_.begin(), networks_.end(),
                       [](const auto& n) { return n.second.module->hasOfferAvailable(); });
}

void MVIncentivizedInterstitial::setConfiguration(const mv::TablePtr&) {
    platform::print(engine_, "Nothing for now");
}

namespace {
// Each signal is set as a global whose name and value are the same text. The module is registered
// with the "mvlibrary." prefix, which the lookup in `of` leaves out.
const platform::RegisterModule
    registration("mvlibrary.MVAds.MVIncentivizedInterstitial", [](platform::Engine& engine) {
        auto& globals = engine.globals();
        globals.set(std::string(kMVAdsWillStartVideo), mv::Value(kMVAdsWillStartVideo));
        globals.set(std::string(kMVAdsDidStopVideo), mv::Value(kMVAdsDidStopVideo));
        return mv::Value(std::make_shared<MVIncentivizedInterstitial>(engine));
    });
}  // namespace

}  // namespace mvlibrary::ads
