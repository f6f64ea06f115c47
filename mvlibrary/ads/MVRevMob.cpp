/*
 * Serves banners and full-screen ads by calling functions on the client library's table and acting
 * on the typed events its listeners receive. A full-screen request either shows the pre-loaded ad,
 * which goes from pending_ to cached_ when received, or creates a fresh one and shows it on
 * arrival if display is enabled. Both paths report through the shared answer_, which holds the
 * latest request's callback, and pass clicks and closes on through forward. init comes first, as
 * it fills the placement ids the full-screen ads are created with.
 */
#include "mvlibrary/ads/MVRevMob.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/core/MVDevices.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"

namespace mvlibrary::ads {

namespace {

std::string typeOf(mv::Args args) {
    const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
    return event ? event->string("type") : std::string();
}

}  // namespace

mv::Value MVRevMob::call(const mv::TablePtr& object, std::string_view operation,
                         std::vector<mv::Value> args) {
    if (!library_ || !object) return {};
    const mv::Value fn = object->get(std::string(operation));
    if (!fn.isFunction()) return {};
    return fn.call(mv::Args(args.data(), args.size()));
}

std::optional<bool> MVRevMob::init(const mv::TablePtr& params, Action click, Action close) {
    // Guarded so the session, ids and test mode are set by the first call alone; a later one can
    // only change the callbacks.
    if (!inited_) {
        call(library_, "startSession",
             {mv::Value(mv::record({{platformName_, params ? params->get("applicationId") : mv::Value()}}))});
        if (const mv::TablePtr locations = document::record(params, "locationsIDs")) {
            locations->forEach([&](const mv::Value& tag, const mv::Value& id) {
                if (tag.isString()) placements_[tag.string()] = id.toString();
            });
        }
        if (params && params->get("testMode").truthy())
            call(library_, "setTestingMode", {library_ ? library_->get("TEST_WITH_ADS") : mv::Value()});
        inited_ = true;
    }
    // The banner rotation registers without them; the interstitial manager's must survive that.
    if (click || close) {
        // Replaced as a pair: an init that gives only a click function drops the earlier close
        // function.
        click_ = std::move(click);
        close_ = std::move(close);
    }
    return std::nullopt;
}

mv::Value MVRevMob::placementOf(const std::string& tag) const {
    const auto it = placements_.find(tag);
    if (it == placements_.end()) return {};
    return mv::Value(mv::record({{platformName_, it->second}}));
}

void MVRevMob::forward(const std::string& type) {
    if (type == "adClicked" && click_) click_();
    if (type == "adClosed" && close_) close_();
}

void MVRevMob::showBanner(double x, double y, std::optional<BannerAnchor> anchor, BannerAnswer answer) {
    if (!library_) return;
    if (anchor) {
        // The anchor is a share of the banner's size. With x = 160, y = 50, dx = 0.5 and dy = 1,
        // the point moves to 0, 0, and the half size added below sends 160, 25 to the library.
        x -= anchor->dx * kWidth;
        y -= anchor->dy * kHeight;
    }
    const mv::Value listener([answer](mv::Args args) {
        const std::string type = typeOf(args);
        if (!answer) return;
        if (type == "adReceived") answer(true, std::string(kNetworkKey));
        if (type == "adNotReceived") answer(false, std::string(kNetworkKey));
    });
    banner_ = call(library_, "createBanner",
                   {mv::Value(mv::record({{"x", x + kWidth / 2},
                                          {"y", y + kHeight / 2},
                                          {"width", kWidth},
                                          {"height", kHeight},
                                          {"listener", listener}}))})
                  .tableOr(nullptr);
}

void MVRevMob::hideBanner() {
    if (banner_) call(banner_, "release", {});
    banner_.reset();
}

mv::TablePtr MVRevMob::createFullscreen(const mv::Value& placement, mv::Value listener) {
    return call(library_, "createFullscreen", {std::move(listener), placement}).tableOr(nullptr);
}

void MVRevMob::showInterstitial(const std::string& screenTag, InterstitialAnswer answer) {
    if (!library_) return;
    // Stored before any library call, since a listener that fires during that call reads it from
    // here.
    answer_ = std::move(answer);
    if (cached_ && shouldDisplay_) {
        current_ = cached_;
        call(current_, "show", {});
        return;
    }
    const std::weak_ptr<MVRevMob> weak = std::static_pointer_cast<MVRevMob>(shared_from_this());
    // The ad holds its listener: the listener holds the ad only weakly.
    auto ad = std::make_shared<std::weak_ptr<mv::Table>>();
    // The ad does not exist yet when its listener is made, so the listener reads it from a shared
    // box that is filled after creation.
    current_ = createFullscreen(placementOf(screenTag), mv::Value([weak, ad](mv::Args args) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    const std::string type = typeOf(args);
                                    if (type == "adReceived") {
                                        // Called through a copy, so an answer that starts another
                                        // request can replace answer_ while it runs.
                                        if (auto a = self->answer_) a(true);
                                        // The flag is read on arrival, not at the request, so an
                                        // ad stays hidden if interstitials were switched off in
                                        // between.
                                        if (self->shouldDisplay_) self->call(ad->lock(), "show", {});
                                    } else if (type == "adNotReceived") {
                                        if (auto a = self->answer_) a(false);
                                    } else if (type == "adClosed" || type == "adClicked") {
                                        // A later request may have put its own ad in current_,
                                        // which must then be kept.
                                        if (self->current_ && self->current_ == ad->lock())
                                            self->current_.reset();
                                    }
                                    self->forward(type);
                                }));
    *ad = current_;
}

void MVRevMob::createPending(const mv::Value& placement) {
    const std::weak_ptr<MVRevMob> weak = std::static_pointer_cast<MVRevMob>(shared_from_this());
    const mv::Value listener([weak, placement](mv::Args args) {
        auto self = weak.lock();
        if (!self) return;
        const std::string type = typeOf(args);
        if (type == "adReceived") {
            self->cached_ = self->pending_;
        } else if (type == "adNotReceived") {
            self->cached_.reset();
        } else if (type == "adDisplayed") {
            if (auto a = self->answer_) a(true);
        } else if (type == "adClosed" || type == "adClicked") {
            // The used ad leaves cached_ before its successor is asked for, so a request made
            // before that one arrives creates its own ad. The placement is captured, which keeps
            // the renewal on the same tag.
            self->cached_.reset();
            self->createPending(placement);
        }
        self->forward(type);
    });
    pending_ = createFullscreen(placement, listener);
}

void MVRevMob::cacheScreen(const std::string& screenTag) {
    if (askedForCache_ || !library_) return;
    askedForCache_ = true;
    createPending(placementOf(screenTag));
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVAds.MVRevMob", [](platform::Engine& engine) {
    auto& natives = engine.nativeModules();
    mv::TablePtr library;
    if (natives.isAvailable(MVRevMob::kLibrary))
        library = natives.load(std::string(MVRevMob::kLibrary)).tableOr(nullptr);
    if (!library) platform::print(engine, "Vexa Enterprise: RevMob missing.");
    const bool android = devices::detectPlatform(devices::deviceProfileOf(engine)).android;
    return mv::Value(std::make_shared<MVRevMob>(engine, library, android ? "Android" : "iPhone OS"));
});
}  // namespace

}  // namespace mvlibrary::ads
