#pragma once
// The placeholder banner of debug builds (network key "dummyBanner"): a grey 320 x 50 box reading
// "Dummy Banner Ad", shown at once where a banner would be, so a developer sees where and when
// banners appear without any ad network.
//
// A tap on a placeholder acts as a tap on a real ad would: the program is told it goes to the
// background (a made-up application suspend, through the platform's own path, so every listener
// reacts as to a real one) and the maker's web site opens, when the build knows one.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

// What a tap on either placeholder does: the made-up suspend, then the maker's site (none: no page).
void placeholderTapped(platform::Engine& engine, const std::string& makerSite);

class MVDummyBanner final : public AdNetworkModule {
public:
    static constexpr std::string_view kNetworkKey = "dummyBanner";
    static constexpr double kWidth = 320, kHeight = 50;

    explicit MVDummyBanner(platform::Engine& engine, std::string makerSite = {})
        : engine_(engine), makerSite_(std::move(makerSite)) {}
    std::string_view typeName() const override { return "MVDummyBanner"; }

    std::optional<bool> init(const mv::TablePtr&, Action = {}, Action = {}) override { return true; }
    // Builds the banner with its top-left corner at the anchor-moved point and answers
    // (true, "dummyBanner") before returning. A banner already showing is replaced.
    void showBanner(double x, double y, std::optional<BannerAnchor> anchor, BannerAnswer answer) override;
    void hideBanner() override;

    // The banner group on screen, or null.
    std::shared_ptr<platform::Group> banner() const;

private:
    platform::Engine& engine_;
    std::string makerSite_;
    std::weak_ptr<platform::Group> banner_;
};

}  // namespace mvlibrary::ads
