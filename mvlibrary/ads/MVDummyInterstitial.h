#pragma once
// The placeholder interstitial of debug builds (network key "dummyInterstitial"): after a delay of
// 1.5 to 2.5 s it answers true and, unless showing was switched off meanwhile, covers the visible
// screen with a grey layer reading "Dummy Interstitial Ad" and a close button in its top-right corner.
//
// It answers true even when it will show nothing, as a network that has an ad but was told not to
// show it does. A tap on the layer counts as a click (the made-up suspend, the maker's site, the
// click function); the close button counts as a close. Either removes the layer.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Engine;
class EngineTimer;
}  // namespace platform

namespace mvlibrary::ads {

// The placeholder's close button: the legacy image button with the library image "MVClose_button.png"
// at 44 x 44 for both looks, id "closeBtn", embossed, centred on (x, y) in `parent`; `onRelease`
// runs when it is released.
std::shared_ptr<platform::DisplayObject> makePlaceholderCloseButton(platform::Engine& engine,
                                                                    platform::Group& parent, double x,
                                                                    double y,
                                                                    std::function<void()> onRelease);

class MVDummyInterstitial final : public AdNetworkModule {
public:
    static constexpr std::string_view kNetworkKey = "dummyInterstitial";
    static constexpr int kMinDelayMs = 1500, kMaxDelayMs = 2500;

    explicit MVDummyInterstitial(platform::Engine& engine, std::string makerSite = {})
        : engine_(engine), makerSite_(std::move(makerSite)) {}
    std::string_view typeName() const override { return "MVDummyInterstitial"; }

    // Keeps the click and close functions; answers true.
    std::optional<bool> init(const mv::TablePtr& params, Action click = {}, Action close = {}) override;
    // Draws a whole number of milliseconds from the engine's random generator and, when that time has
    // passed, answers true and shows the placeholder if showing is on. Each request has its own timer.
    void showInterstitial(const std::string& screenTag, InterstitialAnswer answer) override;
    void interstitialEnabled(bool enabled) override { enabled_ = enabled; }
    void cacheScreen(const std::string&) override {}

    // The placeholder on screen, or null.
    std::shared_ptr<platform::Group> interstitial() const;

private:
    void show();
    void dismiss();

    platform::Engine& engine_;
    std::string makerSite_;
    bool enabled_ = false;
    Action click_, close_;
    std::weak_ptr<platform::Group> layer_;
};

}  // namespace mvlibrary::ads
