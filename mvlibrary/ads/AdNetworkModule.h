#pragma once
// The protocol of an ad network module: the one interface through which the ad managers reach every
// network (banners, interstitials, rewarded videos, the more-games screen), one shared module object
// per network key and engine.
//
// The loader's memo makes the module: every manager that lists a key gets the same object, so up to
// four roles share its state, and `init` runs once per role. The managers keep their own weights,
// backfill ranks and overrides in their registrations, never on the module. A manager calls only the
// operations of the roles it lists the module for; the defaults here are what a module without that
// role does (nothing, or false). Answers may come before the call returns, later, or never (a module
// whose native module is absent): the managers' time-outs cover the last case.

#include "platform/core/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

// Which point of the banner lies at the banner position, in fractions of its width and height.
struct BannerAnchor {
    double dx = 0, dy = 0;
};

// (loaded, the module's network key)
using BannerAnswer = std::function<void(bool loaded, const std::string& network)>;
using InterstitialAnswer = std::function<void(bool loaded)>;
// Called with giveReward: true when the reward is due.
using RewardCallback = std::function<void(bool giveReward)>;
// A click or close function of the interstitial manager, a more-games close listener.
using Action = std::function<void()>;

// A network entry whose parameters a module cannot work with. Raised by `init` before any native
// call; the manager that called it does not register the network.
class ConfigurationError : public mv::Error {
public:
    using mv::Error::Error;
};

class AdNetworkModule : public mv::Object {
public:
    std::string_view typeName() const override { return "AdNetworkModule"; }

    // Sets the module up with the entry's "networkParams" (nil when the entry has none); the
    // interstitial manager adds its click and close functions. Answers nothing, except where a module
    // says whether it is set up (the more-games chooser registers a network only on true).
    virtual std::optional<bool> init(const mv::TablePtr& params, Action click = {}, Action close = {}) = 0;

    // Banners: a content position, the anchor point (or none) and the answer.
    virtual void showBanner(double x, double y, std::optional<BannerAnchor> anchor, BannerAnswer answer) {}
    virtual void hideBanner() {}

    // Interstitials.
    virtual void showInterstitial(const std::string& screenTag, InterstitialAnswer answer) {}
    // Whether an interstitial that finishes loading may still be shown.
    virtual void interstitialEnabled(bool enabled) {}
    // Loads an interstitial for the screen ahead of time.
    virtual void cacheScreen(const std::string& screenTag) {}

    // Rewarded videos.
    virtual void showIncentivizedInterstitial(RewardCallback reward, bool showCloseButton) {}
    virtual bool hasOfferAvailable() { return false; }
    // The one optional operation: the rewarded-video chooser asks before calling it.
    virtual bool hasAdditionalIncentivizedSetup() const { return false; }
    virtual void additionalIncentivizedSetup(const mv::TablePtr& incentivizedParams) {}

    // The more-games screen.
    virtual void registerMoreGamesClosedListener(Action listener) {}
    virtual void showMoreGames() {}
};

// The roles a manager may list a network key for.
enum class AdRole { Banner, Interstitial, Incentivized, MoreGames };

// What the managers know of a network key: the module they load for it and its roles.
struct AdNetworkEntry {
    std::string_view key;
    std::string_view module;  // a library module path ("MVNatives.MVAdX")
    std::vector<AdRole> roles;
    bool serves(AdRole role) const;
};

// The entry of a network key, or none for a key no module serves.
std::optional<AdNetworkEntry> adNetworkEntry(std::string_view key);

// The module at a library module path ("MVNatives.MVAdX"), loaded through the library's loader (so
// every caller shares it); null when it cannot be loaded.
std::shared_ptr<AdNetworkModule> loadAdNetworkModule(platform::Engine& engine, std::string_view modulePath);

}  // namespace mvlibrary::ads
