/*
 * Builds and runs a modal scene around a full-screen ad that is itself shown and hidden by
 * functions passed in the scene's params. The create event lays out the veil and buttons, and the
 * show event clears the closed state and asks for the ad. Both the close button and the first shop
 * answer end in close(), which drops the shop listeners, hides the ad and removes the overlay. The
 * handlers reach the scene through weak pointers, so it must be owned by a shared pointer before
 * create runs.
 */
#include "mvlibrary/ads/MVAdsOverlay.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <string>

namespace mvlibrary::ads {

namespace {

constexpr std::string_view kShopAnswers[] = {kNotificationProductNotAvailable, kNotificationDidBuy,
                                             kNotificationDidNotBuy};

// An operation of the scene's params, called with the params first; skipped when absent.
void callParam(const mv::Value& params, const char* name, std::vector<mv::Value> args = {}) {
    const mv::TablePtr record = params.tableOr(nullptr);
    const mv::Value fn = record ? record->get(name) : mv::Value();
    if (!fn.isFunction()) return;
    // args is a private copy, so params can be put in front: showFullScreenAd is called as
    // (params, frame) and hideFullScreenAd as (params).
    args.insert(args.begin(), params);
    (void)fn.call(mv::Args(args));
}

std::string closeImage(platform::Engine& engine) {
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    std::string folder = configMV ? configMV->get("libAssetsFolder").stringOr("") : "";
    // The fallback has to come before the slash test, because back() on an empty string is
    // undefined. A configured "assets" becomes "assets/MVClose_button.png".
    if (folder.empty()) folder = "mvlibrary/MVAssets/";
    if (folder.back() != '/') folder += '/';
    return folder + "MVClose_button.png";
}

// The no-ads product while it can still be bought; null otherwise.
mv::TablePtr removeAdsProduct(platform::Engine& engine) {
    // Asking whether the module exists first lets an app without this config simply get no
    // product, and so no remove-ads button.
    if (!engine.modules().exists("MVConfig.MVAdsConfig")) return nullptr;
    const mv::TablePtr config = requireConfig(engine, "MVAdsConfig").tableOr(nullptr);
    const std::string name = config ? config->string("removeAdsProductName") : std::string();
    const auto products = name.empty() ? nullptr : MVProducts::of(engine);
    const mv::TablePtr product = products ? products->getProduct(name) : nullptr;
    if (!product || products->alreadyBoughtProduct(product)) return nullptr;
    return product;
}

}  // namespace

void MVAdsOverlay::create(const mv::Value& params) {
    params_ = params;
    const auto& view = this->view();
    // Without a view nothing is drawn, but the params are already kept for enter() and close().
    if (!view) return;
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    // The rectangle is placed by its centre: with screenLeft 0 and screenWidth 320, x is 160.
    auto veil = engine_.display().newRect(s.screenLeft + s.screenWidth / 2, s.screenTop + s.screenHeight / 2,
                                          s.screenWidth, s.screenHeight, view.get());
    veil->setFillColor({0, 0, 0, 0.7});
    // Both handlers answer true, which claims touches and taps that land on the veil instead of
    // passing them on.
    veil->addEventListener("touch", mv::Value([](mv::Args) { return true; }));
    veil->addEventListener("tap", mv::Value([](mv::Args) { return true; }));

    const auto controls = Controls::of(engine_);
    mv::check(controls != nullptr, "MVAdsOverlay : the controls library is missing");
    // The scene's view holds the buttons and the buttons hold their handlers, so a shared pointer
    // in a handler would keep the scene alive in a cycle.
    const std::weak_ptr<MVAdsOverlay> weak = std::static_pointer_cast<MVAdsOverlay>(shared_from_this());
    const std::string image = closeImage(engine_);
    auto closeButton = controls->newButton(mv::record({
        {"id", "adsOverlayCloseBtn"},
        {"defaultFile", image},
        {"overFile", image},
        {"width", 26},
        {"height", 26},
        {"emboss", true},
        {"onRelease", mv::Value([weak](mv::Args) {
             if (const auto self = weak.lock()) self->close();
             return true;
         })},
    }));
    // A button stands at its centre.
    closeButton->x = s.screenRight - kEdge - 13;
    // 13 is half the button's height of 26: with screenBottom 480 the centre stands at 462 and the
    // lower edge at 475, which leaves kEdge free.
    closeButton->y = s.screenBottom - kEdge - 13;
    view->insert(closeButton);

    // The button is decided once, at creation; removeAds() looks the product up again when the
    // button is released.
    if (removeAdsProduct(engine_)) {
        auto removeButton = controls->newButton(mv::record({
            {"id", "adsOverlayRemoveAdsBtn"},
            {"shape", "rect"},
            {"width", 100},
            {"height", 25},
            {"fillColor", mv::record({{"default", mv::list({0.2, 0.2, 0.2, 1})},
                                      {"over", mv::list({0.35, 0.35, 0.35, 1})}})},
            {"label", "Remove Ads"},
            {"labelColor",
             mv::record({{"default", mv::list({1, 1, 1})}, {"over", mv::list({0.85, 0.85, 0.85})}})},
            {"font", "HelveticaNeue-Bold"},
            {"fontSize", 14},
            {"labelYOffset", -2},
            {"emboss", true},
            {"onRelease", mv::Value([weak](mv::Args) {
                 if (const auto self = weak.lock()) self->removeAds();
                 return true;
             })},
        }));
        // 50 and 12.5 are half of the 100 x 25 button, so with screenLeft 0 its centre is at 55
        // and its left edge at 5.
        removeButton->x = s.screenLeft + kEdge + 50;
        removeButton->y = s.screenBottom - kEdge - 12.5;
        view->insert(removeButton);
    }
}

// Nil params on show keep the ones create() stored, so the ad functions remain reachable.
void MVAdsOverlay::enter(const mv::Value& params) {
    if (!params.isNil()) params_ = params;
    closed_ = false;  // shown again after an earlier close
    callParam(params_, "showFullScreenAd",
              {mv::Value(mv::record({{"x", 0}, {"y", 0}, {"width", 320}, {"height", 320}}))});
}

void MVAdsOverlay::close() {
    if (closed_) return;
    // The flag is raised before the calls below, so a close() that arrives from inside them
    // returns at once and the ad is hidden a single time.
    closed_ = true;
    stopListening();
    callParam(params_, "hideFullScreenAd");
    engine_.scenes().hideOverlay();
}

void MVAdsOverlay::removeAds() {
    const mv::TablePtr product = removeAdsProduct(engine_);
    const auto shop = product ? MVShop::of(engine_) : nullptr;
    if (!shop) return;
    const std::weak_ptr<MVAdsOverlay> weak = std::static_pointer_cast<MVAdsOverlay>(shared_from_this());
    // A second press before the shop has answered keeps the listener already registered, so the
    // signals are not subscribed twice.
    if (shopListener_.isNil()) {
        // The first answer of the three ends all three listenings and closes the overlay.
        shopListener_ = mv::Value([weak](mv::Args) -> mv::Value {
            if (const auto self = weak.lock()) self->close();
            return mv::Value();
        });
        // Listening starts before buy(), so an answer posted during that call is not missed.
        const auto centre = NotificationCentre::defaultCentre(engine_);
        for (const auto signal : kShopAnswers)
            centre->registerListener(signal, shopListener_);
    }
    shop->buy(product, true);
}

// Deregistering needs the very value that was registered, which is why it is kept in a field.
// Setting it back to nil makes a repeated call harmless and lets removeAds() register anew after
// the overlay is shown again.
void MVAdsOverlay::stopListening() {
    if (shopListener_.isNil()) return;
    const auto centre = NotificationCentre::defaultCentre(engine_);
    for (const auto signal : kShopAnswers)
        centre->deregister(signal, shopListener_);
    shopListener_ = mv::Value();
}

namespace {
const platform::RegisterModule registration(MVAdsOverlay::kModule.data(), [](platform::Engine& engine) {
    auto scene = std::make_shared<MVAdsOverlay>(engine);
    // The scene stores these two listeners itself, so capturing it by shared pointer would make it
    // own itself and never be freed.
    const std::weak_ptr<MVAdsOverlay> weak = scene;
    scene->addEventListener("create", [weak](mv::Args a) {
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (const auto self = weak.lock()) self->create(event ? event->get("params") : mv::Value());
        return mv::Value();
    });
    scene->addEventListener("show", [weak](mv::Args a) {
        // An event without a table gives nil params, which enter() takes as keeping the earlier
        // ones.
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (const auto self = weak.lock()) self->enter(event ? event->get("params") : mv::Value());
        return mv::Value();
    });
    return mv::Value(std::static_pointer_cast<mv::Object>(scene));
});
}  // namespace

}  // namespace mvlibrary::ads
