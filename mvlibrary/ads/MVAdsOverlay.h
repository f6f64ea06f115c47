#pragma once
// The ads overlay: an overlay scene that frames a full-screen web ad with a close button and, while
// the no-ads product can still be bought, a remove-ads button.
//
// On create it puts a dark veil over the visible screen, the close button "adsOverlayCloseBtn" (the
// library's close image at 26 x 26, 5 units inside the bottom-right corner) and, when the product
// `removeAdsProductName` of MVAdsConfig exists and was not bought, "adsOverlayRemoveAdsBtn" (100 x 25,
// "Remove Ads", 5 units inside the bottom-left corner), which starts a store purchase of it and
// closes the overlay at the first shop answer (not available, bought or not bought). On show it asks
// for the full-screen ad in the frame (0, 0, 320, 320).
//
// The ads facade has no framed web ad, so the overlay takes the two operations from the scene's
// params: `showFullScreenAd(frame)` and `hideFullScreenAd()`; a missing one is skipped.

#include "platform/app/Scenes.h"
#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

class MVAdsOverlay final : public platform::Scene {
public:
    static constexpr std::string_view kModule = "mvlibrary.MVAds.MVAdsOverlay";
    static constexpr double kEdge = 5;

    explicit MVAdsOverlay(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVAdsOverlay"; }

    // The scene's two events.
    void create(const mv::Value& params);
    void enter(const mv::Value& params);
    // What releasing the close button does: the ad is hidden and the overlay goes.
    void close();

private:
    void removeAds();
    void stopListening();

    platform::Engine& engine_;
    mv::Value params_;
    mv::Value shopListener_;
    bool closed_ = false;
};

}  // namespace mvlibrary::ads
