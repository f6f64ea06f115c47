#pragma once
// The banner and interstitial network of the key "revmob", over the ad network's own client library
// (the native registry's entry "RevMob") rather than an MVN native module. It starts the library once,
// places 320 x 50 banners and keeps one full-screen ad pre-loaded, so a request can be served at once.
//
// The library's surface: `startSession({platform name: application id})`, `setTestingMode(
// TEST_WITH_ADS)`, `createBanner({x, y, width, height, listener})` answering a banner with `release`,
// and `createFullscreen(listener, placement record or nil)` answering an ad with `show`. Listeners get
// {type = "adReceived" | "adNotReceived" | "adDisplayed" | "adClicked" | "adClosed"}. Ids are keyed by
// the platform name: "Android" on Android, "iPhone OS" elsewhere.
//
// The pre-load is asked for once, by the first `cacheScreen`, and renewed after each click or close
// of the cached ad; a request that finds it shows it and answers when the library reports it shown.
// An `init` without click and close functions (the banner rotation's) keeps those given before, so
// the interstitial manager still hears of clicks and closes. Without the library the module prints
// "Vexa Enterprise: RevMob missing." when it loads and then calls nothing and answers nothing; the
// managers' time-outs end each request.

#include "mvlibrary/ads/AdNetworkModule.h"

#include <map>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

class MVRevMob final : public AdNetworkModule {
public:
    static constexpr std::string_view kNetworkKey = "revmob";
    static constexpr std::string_view kLibrary = "RevMob";
    static constexpr double kWidth = 320, kHeight = 50;

    // `library` is the client library's record, null when it is absent.
    MVRevMob(platform::Engine& engine, mv::TablePtr library, std::string platformName)
        : engine_(engine), library_(std::move(library)), platformName_(std::move(platformName)) {}
    std::string_view typeName() const override { return "MVRevMob"; }

    std::optional<bool> init(const mv::TablePtr& params, Action click = {}, Action close = {}) override;
    void showBanner(double x, double y, std::optional<BannerAnchor> anchor, BannerAnswer answer) override;
    void hideBanner() override;
    void showInterstitial(const std::string& screenTag, InterstitialAnswer answer) override;
    void interstitialEnabled(bool enabled) override { shouldDisplay_ = enabled; }
    void cacheScreen(const std::string& screenTag) override;

    bool inited() const { return inited_; }
    bool hasCachedInterstitial() const { return cached_ != nullptr; }

private:
    mv::Value call(const mv::TablePtr& object, std::string_view operation, std::vector<mv::Value> args);
    mv::Value placementOf(const std::string& tag) const;
    void forward(const std::string& type);
    mv::TablePtr createFullscreen(const mv::Value& placement, mv::Value listener);
    void createPending(const mv::Value& placement);

    platform::Engine& engine_;
    mv::TablePtr library_;
    std::string platformName_;
    bool inited_ = false;
    Action click_, close_;
    std::map<std::string, std::string> placements_;
    mv::TablePtr banner_;
    bool shouldDisplay_ = false;
    mv::TablePtr current_, cached_, pending_;
    bool askedForCache_ = false;
    InterstitialAnswer answer_;
};

}  // namespace mvlibrary::ads
