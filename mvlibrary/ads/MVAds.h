#pragma once
// The ads facade: the one entry point through which the game and the library reach advertising. When
// its module loads it requests the ads document of the build's store, once per launch; the reply
// configures the banner rotation, the interstitial manager, the rewarded-video chooser and the
// more-games chooser.
//
// The document is outside input. It is handled in a fixed order, which the managers rely on: the
// settings first (debug mode must be on before networks arrive, the cut-off set before screen rules
// copy it), then each network entry through six independent tests, then the screen rules (which
// attach overrides to the networks registered by then). A failed download, a reply that is not JSON
// or a document with missing or mistyped parts never stops the program: what cannot be read counts
// as absent and the launch runs with the networks that could be registered, or none. A player who
// holds the no-ads credit when the document arrives gets no banner or interstitial network for the
// launch, and the `...IfNoCredits` requests refuse every call while the credit is held.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
struct HttpReply;
}  // namespace platform

namespace mvlibrary::ads {

class MVBanner;
class MVInterstitial;
class MVIncentivizedInterstitial;
class MVAdsMoreGames;

// The one kind of rewarded offer.
inline constexpr std::string_view kMVAdsIncentivizedInterstitialType = "kMVAdsIncentivizedInterstitialType";

// The nine banner anchor points.
namespace anchor {
inline constexpr BannerAnchor topLeft{0, 0}, topCenter{0.5, 0}, topRight{1, 0};
inline constexpr BannerAnchor centerLeft{0, 0.5}, center{0.5, 0.5}, centerRight{1, 0.5};
inline constexpr BannerAnchor bottomLeft{0, 1}, bottomCenter{0.5, 1}, bottomRight{1, 1};
}  // namespace anchor

class MVAds final : public mv::Object {
public:
    // `config` is the record MVAdsConfig (null: ads are off and no document is requested).
    MVAds(platform::Engine& engine, mv::TablePtr config, std::shared_ptr<MVBanner> banner,
          std::shared_ptr<MVInterstitial> interstitial, std::shared_ptr<MVAdsMoreGames> moreGames,
          std::shared_ptr<MVIncentivizedInterstitial> incentivized);
    std::string_view typeName() const override { return "MVAds"; }
    // The module value of an engine (also the global MVAds); null when it cannot be loaded.
    static std::shared_ptr<MVAds> of(platform::Engine& engine);

    // Requests the ads document of the build's store (run once, when the module loads).
    void init();
    // The reply to that request.
    void handleReply(const platform::HttpReply& reply);
    // The document's text, as the reply handler reads it.
    void handleDocument(const std::string& text);
    // The document as decoded (nothing: the text was not JSON).
    void handleDecoded(const std::optional<mv::Value>& decoded);

    void showBanner();
    void hideBanner();
    void setBannerPosition(double x, double y);
    void setBannerAnchorPoint(std::optional<BannerAnchor> anchor);
    void showBannerIfNoCredits();

    // Display on in every interstitial network, then a request for the tag (none: the fallback rule).
    void showInterstitial(const std::optional<std::string>& tag);
    void showInterstitialIfNoCredits(const std::optional<std::string>& tag);
    // Display off in every interstitial network, so that one still loading is not shown.
    void ignorePendingInterstitial();
    bool hasNoAdsCredits();

    bool hasIncentivizedOfferAvailable();
    std::vector<std::string> getIncentivizedOfferTypesAvaible();
    // Plays a rewarded video. `reward` must be set and `offerType` given (assertions); other offer types
    // do nothing. The close button shows without params, else as their `showCloseButton` says. The
    // reward runs as a protected call: an error in it is posted as "unhandledError".
    void showIncentivizedOffer(RewardCallback reward, const std::optional<std::string>& offerType,
                               const mv::TablePtr& params = nullptr);

    bool hasMoreGamesNetwork() const;
    void showMoreGames();

    bool showingBanner() const { return showingBanner_; }
    // Whether the document's reply was handled (once per launch).
    bool documentHandled() const { return handled_; }
    const std::shared_ptr<MVBanner>& banner() const { return banner_; }
    const std::shared_ptr<MVInterstitial>& interstitial() const { return interstitial_; }
    const std::shared_ptr<MVAdsMoreGames>& moreGames() const { return moreGames_; }
    const std::shared_ptr<MVIncentivizedInterstitial>& incentivized() const { return incentivized_; }

private:
    bool adsOff();
    std::string documentUrl() const;
    void handleDocumentValue(const mv::TablePtr& document);

    platform::Engine& engine_;
    mv::TablePtr config_;
    std::shared_ptr<MVBanner> banner_;
    std::shared_ptr<MVInterstitial> interstitial_;
    std::shared_ptr<MVAdsMoreGames> moreGames_;
    std::shared_ptr<MVIncentivizedInterstitial> incentivized_;
    bool showingBanner_ = false;
    bool requested_ = false, handled_ = false;
};

}  // namespace mvlibrary::ads
