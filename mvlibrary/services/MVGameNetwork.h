#pragma once
// The game network: achievements (unlocked once on this device, sent to the network, sent again
// after a later login when the sending failed) and leaderboards (score reports and screens). A
// network is started only on iOS devices (Game Center); elsewhere only the local records are kept.
// The records live in the settings under "kGameNetworkAchievementsKey".

#include "platform/core/Value.h"
#include "platform/device/GameNetwork.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVGameNetwork final : public mv::Object {
public:
    static constexpr const char* kAchievementsKey = "kGameNetworkAchievementsKey";

    // `service`: the platform's game-network service; null on a platform without one, where every
    // operation does nothing and answers nothing.
    MVGameNetwork(platform::Engine& engine, mv::TablePtr config,
                  std::shared_ptr<platform::GameNetwork> service);
    std::string_view typeName() const override { return "MVGameNetwork"; }

    static std::shared_ptr<MVGameNetwork> of(platform::Engine& engine);

    // Merges the configured achievements into the stored records, saves them and, on iOS, starts
    // the network (a login syncs the unsent unlocks).
    void loadAchievements();
    void unlockAchievement(const std::string& id, mv::Value extraCallback = {}, bool showBanner = false);
    bool isAchievUnlocked(const std::string& id) const;
    mv::TablePtr getAchievArray() const;
    // A missing score is a warning; a missing or unconfigured board a programming error.
    void postHighScore(const mv::Value& boardID, const mv::Value& score);
    void showAchievements();
    void showLeaderboard(const mv::Value& boardID = {});

    bool networkStarted() const { return gameCenter_; }
    const std::shared_ptr<platform::GameNetwork>& service() const { return service_; }

private:
    mv::TablePtr stored() const;
    void store(const mv::TablePtr& records);
    void sync();

    platform::Engine& engine_;
    mv::TablePtr achievements_, leaderboards_;
    std::shared_ptr<platform::GameNetwork> service_;
    bool gameCenter_ = false;
};

}  // namespace mvlibrary
