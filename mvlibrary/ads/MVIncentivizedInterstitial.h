#pragma once
// The rewarded-video chooser: picks the ad network that plays a rewarded video, by weight among the
// networks that have a video now and else by backfill rank, and hands it the caller's reward callback.
//
// A network enters the choice only with a weight or a backfill rank above 0 (by default it is never
// a backfill), while `hasOfferAvailable` asks every registered network, whatever its weight and rank.
// A request that finds nothing to play prints a warning and never calls its callback. The two
// signals that frame a video ("kMVAdsWillStartVideo", "kMVAdsDidStopVideo") are set as globals when
// the module loads; the networks post them and the audio player follows them.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

class MVIncentivizedInterstitial final : public mv::Object {
public:
    struct Registration {
        std::shared_ptr<AdNetworkModule> module;
        double weight = 0;
        double backfill = 0;
    };

    explicit MVIncentivizedInterstitial(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVIncentivizedInterstitial"; }
    static std::shared_ptr<MVIncentivizedInterstitial> of(platform::Engine& engine);

    void addNetwork(const mv::TablePtr& entry);
    // Plays a video on the chosen network; `reward` gets true when the reward is due.
    void showIncentivizedInterstitial(RewardCallback reward, bool showCloseButton);
    bool hasOfferAvailable();
    // The document's settings; nothing uses them yet.
    void setConfiguration(const mv::TablePtr& settings);

    static const std::vector<std::string>& getAvailableNetworks();
    static std::optional<std::string> getNetworkModule(std::string_view key);

    const std::map<std::string, Registration>& networks() const { return networks_; }

private:
    std::shared_ptr<AdNetworkModule> choose();

    platform::Engine& engine_;
    std::map<std::string, Registration> networks_;
};

}  // namespace mvlibrary::ads
