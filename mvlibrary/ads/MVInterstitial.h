#pragma once
// The interstitial manager: decides whether a request for a full-screen ad at a screen tag leads to
// an ad, draws the network that serves it, falls back to other networks when the chosen one fails,
// and counts the requests of the installation's whole life in "MVInterstitialInfo.json".
//
// The order of a decision is what decides what shows: the request is counted and saved first, then
// refused while the count is within "showAfterCalls", while an answer is awaited, by the screen rule's
// probability and by the cut-off (one last-attempt time shared by every tag). The network is asked
// from a 0 ms timer for the requested tag (also when the fallback rule "defaultScreen" decided), a
// wait of 30 s frees the manager from a network that never answers, and a failure falls back 1 ms
// later by backfill priority. A rule whose "enabled" is false refuses its requests after counting
// them. Per-screen overrides attach to the networks registered when the rule is read.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
class EngineTimer;
}  // namespace platform

namespace mvlibrary::ads {

inline constexpr std::string_view kMVInterstitialClickedEvent = "clickedInterstitial";
inline constexpr std::string_view kMVInterstitialClosedEvent = "closedInterstitial";

class MVInterstitial final : public mv::Object {
public:
    static constexpr std::string_view kFileName = "MVInterstitialInfo.json";
    static constexpr std::string_view kDefaultScreen = "defaultScreen";
    static constexpr double kWaitMs = 30000;

    struct Override {
        std::optional<double> weight, backfillPriority;
    };
    struct Registration {
        std::shared_ptr<AdNetworkModule> module;
        double weight = 0;
        double backfillPriority = 1;
        bool cache = false;
        std::map<std::string, Override> overrides;  // per screen tag
    };
    struct ScreenRule {
        double probability = 1;
        bool enabled = true;
        std::vector<std::string> networks;
        double cutOff = -1;  // seconds; 0 or less: none
        bool ignoreCutOff = false;
    };

    // Reads the request count of earlier launches.
    explicit MVInterstitial(platform::Engine& engine);
    std::string_view typeName() const override { return "MVInterstitial"; }
    static std::shared_ptr<MVInterstitial> of(platform::Engine& engine);

    // A network entry of the ads document.
    void addNetwork(const mv::TablePtr& entry);
    // Screen tag to screen rule ("prob", "enabled", "networks", "ignoreCutOff").
    void addScreensInfo(const mv::TablePtr& rules);
    // "cutOffTimer" (seconds, else -1) and "showAfterCalls" (else 0); the rules present take the new cut-off.
    void setConfiguration(const mv::TablePtr& settings);
    // On: the placeholder stands in for every network and entries are refused.
    void setDebugMode(bool on);
    // A request for the tag (none: "defaultScreen"); with a network key, the backfill of that network.
    void showInterstitial(const std::optional<std::string>& tag,
                          const std::optional<std::string>& networkKey = std::nullopt);
    void interstitialEnabled(bool enabled);

    // The keys every rule lists unless it names its own, in order.
    static const std::vector<std::string>& defaultNetworks();
    std::vector<std::string> getAvailableNetworks() const { return defaultNetworks(); }
    // The module path of a key, or none for a key this manager does not accept.
    static std::optional<std::string> getNetworkModule(std::string_view key);

    double showCount() const { return showCount_; }
    bool debugMode() const { return debug_; }
    const std::map<std::string, Registration>& networks() const { return networks_; }
    const ScreenRule* rule(const std::string& tag) const;
    const std::set<std::string>& waitList() const { return waiting_; }
    const std::vector<std::string>& backfillList() const { return backfills_; }

private:
    void registerNetwork(const std::string& key, std::shared_ptr<AdNetworkModule> module, double weight,
                         double backfill, bool cache);
    const ScreenRule& ruleFor(const std::string& name) const;
    double weightFor(const Registration& r, const std::string& name) const;
    double backfillFor(const Registration& r, const std::string& name) const;
    void count();
    void ask(const std::string& name, const std::string& key);
    void answered(const std::string& name, const std::string& key,
                  const std::shared_ptr<platform::EngineTimer>& wait, bool loaded);
    void backfill(const std::string& name, const std::string& failed);
    void post(std::string_view signal);

    platform::Engine& engine_;
    double showCount_ = 0;
    double showAfterCalls_ = 0;
    double cutOffTimer_ = -1;
    double lastAttempt_;  // seconds; minus infinity until the first attempt
    std::map<std::string, Registration> networks_;
    std::map<std::string, ScreenRule> rules_;
    std::set<std::string> waiting_;
    std::vector<std::string> backfills_;
    bool debug_ = false;
};

}  // namespace mvlibrary::ads
