#pragma once
// The more-games chooser: the ad network whose own more-games screen the more-games page opens
// instead of its web page, drawn by "moreGamesWeight" (1 when absent) among the networks whose set-up
// answered true.
//
// When a network's more-games screen closes, "kMoreGamesClosedNotification" is posted on the default
// notification centre without arguments.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

inline constexpr std::string_view kMoreGamesClosedNotification = "kMoreGamesClosedNotification";

class MVAdsMoreGames final : public mv::Object {
public:
    struct Registration {
        std::shared_ptr<AdNetworkModule> module;
        double weight = 1;
    };

    explicit MVAdsMoreGames(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVAdsMoreGames"; }
    static std::shared_ptr<MVAdsMoreGames> of(platform::Engine& engine);

    void addNetwork(const mv::TablePtr& entry);
    void showMoreGames();
    bool hasMoreGamesNetwork() const;

    const std::map<std::string, Registration>& networks() const { return networks_; }

private:
    platform::Engine& engine_;
    std::map<std::string, Registration> networks_;
};

}  // namespace mvlibrary::ads
