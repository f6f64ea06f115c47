/*
 * Fetches the ads document, hands its settings, networks and screen rules to four ad managers, and
 * forwards the game's show and hide requests to them. A reply passes from handleReply through
 * handleDecoded to handleDocumentValue, and the first two stages stop it when it is unusable. One
 * flag limits the download to a single request, another accepts a single document, and a third
 * remembers whether the banner was asked for, so repeated show or hide calls do not reach the
 * banner manager. A manager may be null, and its requests then do nothing.
 */
#include "mvlibrary/ads/MVAds.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/ads/MVAdsMoreGames.h"
#include "mvlibrary/ads/MVBanner.h"
#include "mvlibrary/ads/MVIncentivizedInterstitial.h"
#include "mvlibrary/ads/MVInterstitial.h"
#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/economy/MVCredits.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/io/Http.h"

namespace mvlibrary::ads {

MVAds::MVAds(platform::Engine& engine, mv::TablePtr config, std::shared_ptr<MVBanner> banner,
             std::shared_ptr<MVInterstitial> interstitial, std::shared_ptr<MVAdsMoreGames> moreGames,
             std::shared_ptr<MVIncentivizedInterstitial> incentivized)
    : engine_(engine), config_(std::move(config)), banner_(std::move(banner)),
      interstitial_(std::move(interstitial)), moreGames_(std::move(moreGames)),
      incentivized_(std::move(incentivized)) {}

std::shared_ptr<MVAds> MVAds::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAds").as<MVAds>();
}

std::string MVAds::documentUrl() const {
    // The first store flag that is set wins, in the order google, apple, amazon. Without a config,
    // a store record or a set flag the result is empty, which init turns into a failed reply.
    const mv::TablePtr store = engine_.globals().get("MVStore").tableOr(nullptr);
    if (!store || !config_) return {};
    if (store->boolean("google")) return config_->string("urlAndroid");
    if (store->boolean("apple")) return config_->string("urliOS");
    if (store->boolean("amazon")) return config_->string("urlAmazon");
    return {};
}

void MVAds::init() {
    if (requested_) return;
    requested_ = true;
    // The reply may come after this object is gone, so the callback holds it weakly and then does
    // nothing. shared_from_this needs an owning shared_ptr, which is why init cannot run from the
    // constructor.
    const std::weak_ptr<MVAds> weak = std::static_pointer_cast<MVAds>(shared_from_this());
    const auto onReply = [weak](const platform::HttpReply& reply) {
        if (const auto self = weak.lock()) self->handleReply(reply);
    };
    const std::string url = documentUrl();
    if (url.empty()) {
        // No address: the request fails as an unreachable host would.
        engine_.defer([onReply] {
            platform::HttpReply reply;
            // This alone makes handleReply give up; it does not read the response text of a failed
            // reply.
            reply.isError = true;
            reply.response = "no address";
            onReply(reply);
        });
        return;
    }
    engine_.http().request(platform::HttpRequest{.url = url, .decodeJson = true}, onReply);
}

void MVAds::handleReply(const platform::HttpReply& reply) {
    // A server's error page is no document either.
    const bool answered = !reply.isError && reply.status >= 200 && reply.status < 300;
    // An empty body counts as a failed download even with status 200, so it is not reported as
    // invalid JSON.
    if (!answered || reply.response.empty()) {
        platform::print(engine_, "MVAds :: Error ::  Download of ads information failed");
        return;
    }
    handleDecoded(reply.json);
}

void MVAds::handleDocument(const std::string& text) {
    // Joins the reply's path before the handled_ test, so a text passed in after an accepted
    // document is ignored.
    handleDecoded(mv::json::decode(text));
}

void MVAds::handleDecoded(const std::optional<mv::Value>& decoded) {
    // Set only once a document has passed the checks below, so an invalid one does not block a
    // valid one that follows. An empty object passes too and configures nothing.
    if (handled_) return;
    // A list is JSON but no document.
    if (!decoded || !decoded->isTable() || decoded->table()->length() > 0) {
        platform::print(engine_, "MVAds :: Error :: Ad info response contained invalid json");
        return;
    }
    // Set before the managers are called, so a call that comes back here while they work is
    // ignored.
    handled_ = true;
    handleDocumentValue(decoded->table());
}

void MVAds::handleDocumentValue(const mv::TablePtr& doc) {
    if (const mv::TablePtr configs = document::record(doc, "configs")) {
        const mv::TablePtr configMV = engine_.globals().get("configMV").tableOr(nullptr);
        // Both sides must agree: the document's flag has to be a real boolean true, and the
        // program's own debug setting must be on as well.
        if (document::flag(configs, "debug", false) && configMV && configMV->get("debug").truthy()) {
            const devices::Platform device = devices::detectPlatform(devices::deviceProfileOf(engine_));
            // Leaving here skips the whole document, not just the dummy ads: no settings, networks
            // or screen rules are applied, and handled_ stays set.
            if (!device.android && !device.ios && config_ && config_->get("disableDummyOnSimulator").truthy())
                return;
            platform::print(engine_, "MVAds :: Warning ::  Using Dummy Ads !!!");
            if (banner_) banner_->setDebugMode(true);
            if (interstitial_) interstitial_->setDebugMode(true);
        }
        if (const mv::TablePtr s = document::record(configs, "banner"); s && banner_)
            banner_->setConfiguration(s);
        if (const mv::TablePtr s = document::record(configs, "interstitial"); s && interstitial_)
            interstitial_->setConfiguration(s);
        if (const mv::TablePtr s = document::record(configs, "incentivizedInterstitial"); s && incentivized_)
            incentivized_->setConfiguration(s);
    }

    for (const mv::TablePtr& entry : document::records(doc->get("networks"))) {
        // An entry typed ["banner", "moreGames"] goes to both managers. The no-ads credit holds
        // back banners and interstitials only, so its holder still gets the more-games and
        // rewarded-video networks.
        if (document::hasType(entry, "banner") && !hasNoAdsCredits() && banner_) banner_->addNetwork(entry);
        if (document::hasType(entry, "interstitial") && !hasNoAdsCredits() && interstitial_)
            interstitial_->addNetwork(entry);
        if (document::hasType(entry, "moreGames") && moreGames_) moreGames_->addNetwork(entry);
        if (document::hasType(entry, "incentivizedInterstitial") && incentivized_)
            incentivized_->addNetwork(entry);
        if (document::hasType(entry, "alert")) platform::print(engine_, "alert network");
        if (document::hasType(entry, "sound")) platform::print(engine_, "sound network");
    }

    // A missing "types" gives a null record, which the outer read answers with null again.
    if (const mv::TablePtr rules = document::record(document::record(doc, "types"), "interstitials");
        rules && interstitial_)
        interstitial_->addScreensInfo(rules);
}

bool MVAds::adsOff() {
    // The config is tested here because hasNoAdsCredits answers false without one, which would
    // read as ads being on.
    return !config_ || hasNoAdsCredits();
}

bool MVAds::hasNoAdsCredits() {
    // With no credit named in the config, nobody can hold it and the answer is false. Otherwise a
    // balance of 1 is enough and 0 is not.
    const auto name = document::text(config_, "noAdsCredit");
    if (!name || name->empty()) return false;
    const auto credits = MVCredits::of(engine_);
    return credits && credits->getCredits(*name) > 0;
}

void MVAds::showBanner() {
    if (showingBanner_ || !banner_) return;
    // Records the request, not a banner on screen: it stays true even if no network delivers one.
    showingBanner_ = true;
    banner_->showBanner();
}

void MVAds::hideBanner() {
    if (!showingBanner_) return;
    showingBanner_ = false;
    if (banner_) banner_->hideBanner();
}

void MVAds::setBannerPosition(double x, double y) {
    if (showingBanner_) {
        // The hide has to come first, because it clears showingBanner_; with the flag still set,
        // the showBanner below would return at once and the banner would not be requested at the
        // new position.
        hideBanner();
        if (banner_) banner_->setBannerPosition(x, y);
        showBanner();
    } else if (banner_) {
        banner_->setBannerPosition(x, y);
    }
}

void MVAds::setBannerAnchorPoint(std::optional<BannerAnchor> anchor) {
    if (banner_) banner_->setAnchorPoint(anchor);
}

void MVAds::showBannerIfNoCredits() {
    if (!adsOff()) showBanner();
}

void MVAds::showInterstitial(const std::optional<std::string>& tag) {
    // The banner goes even when there is no interstitial manager, and nothing here brings it back
    // afterwards.
    hideBanner();
    if (!interstitial_) return;
    // Undoes an earlier ignorePendingInterstitial, which would otherwise still keep the requested
    // interstitial from being shown.
    interstitial_->interstitialEnabled(true);
    interstitial_->showInterstitial(tag);
}

void MVAds::showInterstitialIfNoCredits(const std::optional<std::string>& tag) {
    if (!adsOff()) showInterstitial(tag);
}

void MVAds::ignorePendingInterstitial() {
    if (interstitial_) interstitial_->interstitialEnabled(false);
}

bool MVAds::hasIncentivizedOfferAvailable() {
    return !getIncentivizedOfferTypesAvaible().empty();
}

std::vector<std::string> MVAds::getIncentivizedOfferTypesAvaible() {
    std::vector<std::string> types;
    if (incentivized_ && incentivized_->hasOfferAvailable())
        types.emplace_back(kMVAdsIncentivizedInterstitialType);
    return types;
}

void MVAds::showIncentivizedOffer(RewardCallback reward, const std::optional<std::string>& offerType,
                                  const mv::TablePtr& params) {
    // Both checks come before the type is compared, so a missing callback raises an error even for
    // an offer type that would do nothing. For such a type the reward is not called.
    mv::check(static_cast<bool>(reward),
              "MVAds :: Error :: showIncentivizedInterstitial requires a callback function");
    mv::check(offerType.has_value(), "MVAds :: Error must specify and incentivedOffer type");
    if (*offerType != kMVAdsIncentivizedInterstitialType || !incentivized_) return;
    // Params that lack the key hide the button, since nil is not truthy; only a null params
    // defaults to showing it.
    const bool closeButton = params ? params->get("showCloseButton").truthy() : true;
    // The callback captures the engine and not this object, so it still works if the facade is
    // destroyed first. The engine must outlive it.
    platform::Engine& engine = engine_;
    incentivized_->showIncentivizedInterstitial(
        [&engine, reward = std::move(reward)](bool giveReward) {
            util::safeCall(engine, reward, giveReward);
        },
        closeButton);
}

bool MVAds::hasMoreGamesNetwork() const {
    return moreGames_ && moreGames_->hasMoreGamesNetwork();
}

void MVAds::showMoreGames() {
    if (moreGames_) moreGames_->showMoreGames();
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVAds", [](platform::Engine& engine) {
    // A config that is not a table becomes null, so documentUrl stays empty and no request is
    // sent.
    const mv::TablePtr config = requireConfig(engine, "MVAdsConfig").tableOr(nullptr);
    auto banner = MVBanner::of(engine);
    auto interstitial = MVInterstitial::of(engine);
    auto moreGames = MVAdsMoreGames::of(engine);
    auto incentivized = MVIncentivizedInterstitial::of(engine);
    (void)MVCredits::of(engine);
    auto ads = std::make_shared<MVAds>(engine, config, std::move(banner), std::move(interstitial),
                                       std::move(moreGames), std::move(incentivized));
    engine.globals().set("MVAds", mv::Value(ads));
    // A strong pointer in the listener would keep the facade alive for as long as the listener is
    // registered.
    const std::weak_ptr<MVAds> weak = ads;
    engine.runtime().addEventListener("system", mv::Value([weak](mv::Args args) {
                                          const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
                                          const auto self = weak.lock();
                                          // Hiding also clears showingBanner_, so after a suspend
                                          // the banner returns only on a new show request.
                                          if (self && event && event->string("type") == "applicationSuspend")
                                              self->hideBanner();
                                          return false;
                                      }));
    // Comes last because the managers must be in place to receive the document, and make_shared
    // must already own the object.
    ads->init();
    return mv::Value(ads);
});

}  // namespace

}  // namespace mvlibrary::ads
