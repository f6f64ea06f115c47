#pragma once
// The interstitial network of the key "nativex", over the engine's advertising plug-in (the native
// registry's entry "ads": `init`, `fetch`, `show`) rather than over an MVN native module.
//
// The plug-in fetches an ad for a placement (the screen tag) ahead of time and shows it on request.
// A request with an ad ready answers true and shows it; otherwise it answers false at once, so the
// interstitial manager backfills, and fetches for the next request. One fetch is out at a time; the
// queue is last in, first out, and each fetch call goes to the plug-in on the next frame (a 0 ms
// timer), so the outstanding mark is set before the plug-in can answer. While an ad is on screen no
// fetch starts after a load; the dismissal starts the next one.
//
// The plug-in delivers its events to the listener record it was given by name: the record's field
// "adloaded", "adshown", "addismissed" or "adexpired" is called with the event {name, response = the
// placement, isError}. The desktop has no plug-in: the adapter runs as over one without `fetch`,
// whose stand-in answers every fetch on the next frame with a failed "adloaded".

#include "mvlibrary/ads/AdNetworkModule.h"

#include <map>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

class MVNativeX final : public AdNetworkModule {
public:
    static constexpr std::string_view kPlugin = "ads";
    static constexpr std::string_view kProvider = "nativex";

    explicit MVNativeX(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVNativeX"; }

    // Requires "appId"; keeps the close function (the click function is not used) and initialises
    // the plug-in again on every call.
    std::optional<bool> init(const mv::TablePtr& params, Action click = {}, Action close = {}) override;
    void showInterstitial(const std::string& screenTag, InterstitialAnswer answer) override;
    // Nothing: an ad is only shown from within a request, never when a fetch completes.
    void interstitialEnabled(bool) override {}
    void cacheScreen(const std::string& screenTag) override;

    // The plug-in's events, as its listener record delivers them.
    void onEvent(const std::string& name, const mv::TablePtr& event);

    bool isShowingAd() const { return showing_; }
    bool isFetchingAd() const { return fetching_; }
    const std::vector<std::string>& fetchQueue() const { return queue_; }
    bool hasAdReady(const std::string& placement) const;

private:
    void fetch(const std::string& placement);
    void refetch(const std::string& placement);
    void startFetch();
    mv::Value pluginCall(std::string_view operation, std::vector<mv::Value> args);
    mv::TablePtr listenerRecord();

    platform::Engine& engine_;
    mv::TablePtr plugin_;
    mv::TablePtr listener_;
    Action close_;
    bool showing_ = false, fetching_ = false;
    std::vector<std::string> queue_;
    std::map<std::string, bool> ready_, cacheEnabled_;
};

}  // namespace mvlibrary::ads
