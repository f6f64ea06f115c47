/*
 * Admits ad networks that can open a more-games screen and opens one of them on request.
 * addNetwork stores an entry once its module has loaded and its set-up has answered true, so
 * entries have to be added before showMoreGames has something to draw from. hasMoreGamesNetwork
 * applies the same test of a weight above 0 as the draw, so true there means the draw gets at
 * least one candidate.
 */
#include "mvlibrary/ads/MVAdsMoreGames.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <algorithm>

namespace mvlibrary::ads {

std::shared_ptr<MVAdsMoreGames> MVAdsMoreGames::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAds.MVAdsMoreGames").as<MVAdsMoreGames>();
}

void MVAdsMoreGames::addNetwork(const mv::TablePtr& entry) {
    const auto key = document::text(entry, "name");
    if (!document::flag(entry, "enabled", false) || key != "chartboost") return;
    const auto network = adNetworkEntry(*key);
    const auto module = network ? loadAdNetworkModule(engine_, network->module) : nullptr;
    if (!module) return;
    std::optional<bool> ready;
    try {
        ready = module->init(document::record(entry, "networkParams"));
    } catch (const ConfigurationError& e) {
        platform::print(engine_, e.what());
        return;
    }
    // Only a network whose SDK is present and started can open its screen.
    if (ready != true) return;
    platform::Engine& engine = engine_;
    // The listener captures the engine and not this object, so it does not depend on the chooser's
    // lifetime.
    module->registerMoreGamesClosedListener([&engine] {
        NotificationCentre::defaultCentre(engine)->notify(mv::Value(kMoreGamesClosedNotification));
    });
    networks_[*key] = Registration{module, document::numberOf(entry, {"moreGamesWeight"}, 1)};
}

void MVAdsMoreGames::showMoreGames() {
    const mv::TablePtr candidates = mv::table();
    for (const auto& [key, r] : networks_)
        if (r.weight > 0) candidates->append(mv::Value(mv::record({{"number", key}, {"freq", r.weight}})));
    // With no candidate the fallback is an empty name, which matches no stored key, so the call
    // then does nothing.
    const std::string chosen = math::drawNumberFromDistribution(candidates, engine_.random()).stringOr("");
    if (const auto it = networks_.find(chosen); it != networks_.end()) {
        // The local copy keeps the module alive through the call even if its registration is
        // replaced meanwhile.
        const std::shared_ptr<AdNetworkModule> module = it->second.module;
        module->showMoreGames();
    }
}

bool MVAdsMoreGames::hasMoreGamesNetwork() const {
    return std::any_of(networks_.begin(), networks_.end(), [](const auto& n) { return n.second.weight > 0; });
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVAds.MVAdsMoreGames", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVAdsMoreGames>(engine));
});
}  // namespace

}  // namespace mvlibrary::ads
