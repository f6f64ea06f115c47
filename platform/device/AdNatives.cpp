// The desktop's ad network under the names the library's adapters look for: the sixteen native ad
// modules, the advertising plug-in "ads" and the RevMob client library (see AdNetwork.h).
#include "platform/app/Engine.h"
#include "platform/device/AdNetwork.h"
#include "platform/device/NativeModules.h"
#include "platform/display/Display.h"
#include "platform/display/Renderer.h"
#include "platform/time/Clock.h"

#include <limits>
#include <map>
#include <set>
#include <string>

namespace platform {

namespace {

// How a native module reports a load to the function given to registerAdsLoadedCallback.
enum class Answers {
    ByKind,  // fn(loaded, "banner" | "interstitial")
    Loaded,  // fn(loaded), interstitials only
    Shown,   // fn(shown), banners only
};

// One row describes one native module. A Seat keeps a reference to its row instead of a copy, so
// rows need static storage, as those of kShapes have.
struct Shape {
    const char* native;
    const char* network;  // the host's name for it: /adnetwork/<network>/...
    Answers answers;
    bool contentPosition;  // showBanner takes content units rather than the device's native ones
    bool videos;           // it plays rewarded videos: one is loaded from the set-up on
};

// Rows are positional: native, network, answers, contentPosition, videos. The amazon row, for
// example, ends in true, false: showBanner positions are taken as content units, and init loads no
// video.
constexpr Shape kShapes[] = {
    {"MVNAdX", "adx", Answers::ByKind, false, false},
    {"MVNAmazonAds", "amazon", Answers::ByKind, true, false},
    {"MVNAppLovin", "applovin", Answers::ByKind, false, true},
    {"MVNChartboost", "chartboost", Answers::Loaded, false, true},
    {"MVNFlurryAds", "flurryads", Answers::ByKind, false, false},
    {"MVNInMobi", "inmobi", Answers::ByKind, false, false},
    {"MVNJumpTap", "jumptap", Answers::ByKind, false, false},
    {"MVNLeadbolt", "leadbolt", Answers::ByKind, false, false},
    {"MVNMMedia", "mmedia", Answers::ByKind, false, false},
    {"MVNMoPub", "mopub", Answers::ByKind, false, false},
    {"MVNMobclix", "mobclix", Answers::Shown, false, false},
    {"MVNMobileCore", "mobilecore", Answers::ByKind, false, false},
    {"MVNPlayhaven", "playhaven", Answers::Loaded, false, false},
    {"MVNRevMob", "revmob_native", Answers::ByKind, false, false},
    {"MVNSmaato", "smaato", Answers::ByKind, false, false},
    {"MVNVungle", "vungle", Answers::Loaded, false, true},
};

// A failed video load is tried again when an offer is asked for, at most this often.
constexpr double kVideoRetryMs = 30000;

// A callback that was never registered is skipped silently, so callers need no check of their own.
// The argument vector is a local of this call and Args is built from its pointer and length, so
// the arguments last until fn returns.
void callIf(const mv::Value& fn, std::vector<mv::Value> args = {}) {
    if (fn.isFunction()) fn.call(mv::Args(args.data(), args.size()));
}

// Finds the callback wherever it stands among the arguments. With no function there the result is
// an empty value, which report() takes as a sign to use the registered callback instead.
mv::Value firstFunction(mv::Args args) {
    for (const mv::Value& a : args)
        if (a.isFunction()) return a;
    return {};
}

// One native ad module: the callbacks its adapter registered and the ads it holds.
class Seat : public std::enable_shared_from_this<Seat> {
public:
    // The shape is bound by reference; passing a temporary Shape would leave shape_ dangling.
    Seat(std::shared_ptr<AdNetwork> network, const Shape& shape) : net_(std::move(network)), shape_(shape) {}

    // Builds the record of functions that scripts call. Each function that needs the seat holds a
    // strong reference to it, so the record keeps the seat alive, while load and post callbacks
    // hold weak ones. Once the functions are gone, a late answer finds no seat and is dropped. The
    // seat must already be owned by a shared_ptr here, or shared_from_this() throws.
    mv::TablePtr table() {
        const std::shared_ptr<Seat> self = shared_from_this();
        mv::TablePtr t = mv::table();
        // Makes a setter for one callback slot, chosen by member pointer. Registering again
        // replaces the earlier callback. The setter captures s and slot by value because it
        // outlives this call.
        const auto keep = [&t](const char* name, mv::Value Seat::*slot, const std::shared_ptr<Seat>& s) {
            t->set(name, mv::Value([s, slot](mv::Args a) { (*s).*slot = mv::arg(a, 0); }));
        };
        keep("registerAdsLoadedCallback", &Seat::adsLoaded_, self);
        keep("registerDidClickCallback", &Seat::didClick_, self);
        keep("registerDidCloseCallback", &Seat::didClose_, self);
        keep("registerWillBlockUICallback", &Seat::willBlock_, self);
        keep("registerFakeSuspend", &Seat::fakeSuspend_, self);
        keep("registerIncentivizedClosedCallback", &Seat::incentivizedClosed_, self);
        keep("registerIncentivizedVideoCallback", &Seat::incentivizedVideo_, self);
        keep("registerMoreGamesClosedListener", &Seat::moreGamesClosed_, self);
        t->set("registerVideoCallbacks", mv::Value([self](mv::Args a) {
                   self->videoStart_ = mv::arg(a, 0);
                   self->videoStop_ = mv::arg(a, 1);
               }));
        t->set("init", mv::Value([self](mv::Args) {
                   if (self->shape_.videos) self->loadVideo();
               }));
        t->set("setAutorefresh", mv::Value([](mv::Args) {}));
        // The switch is read only in presentInterstitial(). Turning it off does not stop loads or
        // drop an ad already held; a show is then answered with false and the ad is kept for
        // later.
        t->set("interstitialEnabled",
               mv::Value([self](mv::Args a) { self->enabled_ = mv::arg(a, 0).truthy(); }));
        t->set("showInterstitial", mv::Value([self](mv::Args) { self->showInterstitial(); }));
        // Loading ahead is silent: adsLoaded_ is called only if a show is asked for before the
        // load ends.
        t->set("cacheInterstitial", mv::Value([self](mv::Args) {
                   if (!self->interstitial_) self->loadInterstitial();
               }));
        t->set("showBanner", mv::Value([self](mv::Args a) {
                   self->showBanner(mv::arg(a, 0).numberOr(0), mv::arg(a, 1).numberOr(0));
               }));
        t->set("hideBanner", mv::Value([self](mv::Args) { self->hideBanner(); }));
        t->set("hasOfferAvailable", mv::Value([self](mv::Args) { return mv::Value(self->hasOffer()); }));
        t->set("preloadVideo", mv::Value([self](mv::Args) { self->loadVideo(); }));
        t->set("setupIncentivizedVideo", mv::Value([self](mv::Args) { self->loadVideo(); }));
        // Arguments are recognised by type, not by place: (fn, false) and (false, fn) mean the
        // same. The first boolean says whether the video may be closed, true if there is none, and
        // the first function receives the reward result.
        t->set("showIncentivizedInterstitial", mv::Value([self](mv::Args a) {
                   bool closable = true;
                   for (const mv::Value& v : a)
                       if (v.isBoolean()) {
                           closable = v.boolean();
                           break;
                       }
                   self->playVideo(firstFunction(a), closable);
               }));
        t->set("showMoreGames", mv::Value([self](mv::Args) { self->showMoreGames(); }));
        return t;
    }

private:
    Engine& engine() { return net_->engine(); }
    // Native code answers later, never inside the call it answers.
    void later(std::function<void()> fn) { engine().nativeModules().post(std::move(fn)); }

    // With loaded = true, ByKind calls fn(true, "interstitial") and Loaded calls fn(true). A Shown
    // module hears nothing about interstitials, just as a Loaded one hears nothing about banners
    // in answerBanner().
    void answerInterstitial(bool loaded) {
        if (shape_.answers == Answers::ByKind) callIf(adsLoaded_, {loaded, "interstitial"});
        if (shape_.answers == Answers::Loaded) callIf(adsLoaded_, {loaded});
    }
    void answerBanner(bool loaded) {
        if (shape_.answers == Answers::ByKind) callIf(adsLoaded_, {loaded, "banner"});
        if (shape_.answers == Answers::Shown) callIf(adsLoaded_, {loaded});
    }

    // One load runs at a time. A show asked for during a load is not lost: showInterstitial() sets
    // showWhenLoaded_ first, and the load already under way serves it.
    void loadInterstitial() {
        if (loadingInterstitial_) return;
        loadingInterstitial_ = true;
        const std::weak_ptr<Seat> weak = weak_from_this();
        net_->load(shape_.network, "interstitial", [weak](std::shared_ptr<ServedAd> ad, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before any script callback runs, so a callback that asks for another
            // interstitial can start a new load.
            self->loadingInterstitial_ = false;
            self->interstitial_ = std::move(ad);
            if (!self->showWhenLoaded_) return;
            // Cleared before the answer goes out, because the script may ask for another show from
            // inside it. Clearing afterwards would wipe that new request.
            self->showWhenLoaded_ = false;
            if (self->interstitial_) {
                self->presentInterstitial();
            } else {
                self->answerInterstitial(false);
            }
        });
    }

    // A held ad is presented from a posted job; otherwise the wish is remembered and a load
    // started. Several shows asked for during one load merge into a single presentation and a
    // single answer.
    void showInterstitial() {
        if (interstitial_) {
            const std::weak_ptr<Seat> weak = weak_from_this();
            later([weak] {
                if (auto self = weak.lock()) self->presentInterstitial();
            });
            return;
        }
        showWhenLoaded_ = true;
        loadInterstitial();
    }

    // Puts the loaded interstitial on screen when showing is allowed, and answers.
    void presentInterstitial() {
        // Checked here and not when the show was asked for, since things may change before the
        // posted job runs. Two shows in a row both find the ad held and post a job each: the first
        // takes the ad, the second is answered with false. A refusal leaves a held ad in place.
        if (!interstitial_ || !enabled_ || net_->fullScreenShowing()) return answerInterstitial(false);
        // The ad leaves the seat before willBlock_ runs, so a script that asks for an interstitial
        // from that callback cannot get the same ad twice.
        auto ad = std::move(interstitial_);
        interstitial_.reset();
        const std::weak_ptr<Seat> weak = weak_from_this();
        callIf(willBlock_);
        net_->showFullScreen(ad, {.video = false, .closable = true, .ended = [weak](AdNetwork::Ending e) {
                                      auto self = weak.lock();
                                      if (!self) return;
                                      if (e == AdNetwork::Ending::Clicked) {
                                          callIf(self->didClick_);
                                          // A click would take the player out of the program.
                                          callIf(self->fakeSuspend_);
                                      }
                                      // Follows every ending, a click included. A click therefore
                                      // calls didClick_, fakeSuspend_ and didClose_ in that order,
                                      // any other ending didClose_ alone.
                                      callIf(self->didClose_);
                                  }});
        answerInterstitial(true);
    }

    void showBanner(double x, double y) {
        // The native position back in content units: the device's pixels on Android and an iPad,
        // points elsewhere, from the screen's top-left corner.
        const ScreenMetrics m = engine().screen();
        // rfind with start 0 tests for a prefix, so "iPad" further along in the model name does
        // not count.
        const bool pixels =
            engine().system().isAndroid() || engine().system().profile().model.rfind("iPad", 0) == 0;
        // With scale 2 and originX -20, x = 100 becomes 100 / 2 - 20 = 30 where positions are in
        // pixels and 100 - 20 = 80 where they are in points. With contentPosition it stays 100.
        const double cx = shape_.contentPosition ? x : (pixels ? x / m.scale : x) + m.originX;
        const double cy = shape_.contentPosition ? y : (pixels ? y / m.scale : y) + m.originY;
        // Each show and each hide takes a new number, and an answer counts only while its number
        // is the latest. If a show takes 1 and a hide then makes it 2, the ad that arrives for 1
        // is dropped without calling adsLoaded_.
        const std::uint64_t request = ++bannerRequest_;
        const std::weak_ptr<Seat> weak = weak_from_this();
        net_->load(shape_.network, "banner",
                   [weak, request, cx, cy](std::shared_ptr<ServedAd> ad, const std::string&) {
                       auto self = weak.lock();
                       if (!self || request != self->bannerRequest_)
                           return;  // hidden or asked again meanwhile
                       if (!ad) return self->answerBanner(false);
                       // The old banner goes only when its successor has arrived, so a failed load
                       // leaves the old one on screen.
                       self->removeBanner();
                       self->banner_ = self->net_->showBanner(ad, cx, cy);
                       self->answerBanner(true);
                   });
    }
    void removeBanner() {
        if (banner_) banner_->removeSelf();
        banner_.reset();
    }
    void hideBanner() {
        // Outdates a load still under way; without this its banner would appear after the hide.
        ++bannerRequest_;
        removeBanner();
    }

    // Does nothing while a video is held or on its way, so init, preloadVideo,
    // setupIncentivizedVideo and hasOffer() may call it as often as they like.
    void loadVideo() {
        if (video_ || loadingVideo_) return;
        loadingVideo_ = true;
        const std::weak_ptr<Seat> weak = weak_from_this();
        net_->load(shape_.network, "video", [weak](std::shared_ptr<ServedAd> ad, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingVideo_ = false;
            self->video_ = std::move(ad);
            if (!self->video_) self->videoFailedMs_ = self->engine().clock().nowMs();
        });
    }
    // Asking has a side effect: with no video held or loading, it may start a load. After a
    // failure at 10000 ms, a question at 39999 starts nothing and one at 40000 does. The answer
    // itself is about the video held now, and is false while any full-screen ad is showing.
    bool hasOffer() {
        if (!video_ && !loadingVideo_ && engine().clock().nowMs() - videoFailedMs_ >= kVideoRetryMs)
            loadVideo();
        return video_ && !net_->fullScreenShowing();
    }

    // The reward goes to the function of the request, else to the one registered for it.
    void report(const mv::Value& requested, bool giveReward) {
        if (requested.isFunction()) return callIf(requested, {giveReward});
        // Just one function hears the result: incentivizedVideo_ if it was registered, else
        // incentivizedClosed_.
        callIf(incentivizedVideo_.isFunction() ? incentivizedVideo_ : incentivizedClosed_, {giveReward});
    }

    // Every request ends in one report to the script, also when nothing can be played, so a script
    // waiting for the result is not left hanging. A video refused because another ad is showing
    // stays held.
    void playVideo(mv::Value requested, bool closable) {
        const std::weak_ptr<Seat> weak = weak_from_this();
        if (!video_ || net_->fullScreenShowing()) {
            // Nothing to play: the video closes at once, unrewarded.
            later([weak, requested] {
                if (auto self = weak.lock()) self->report(requested, false);
            });
            return;
        }
        // Emptying video_ is also what lets loadVideo() fetch the next one later, as it returns at
        // once while a video is held.
        auto ad = std::move(video_);
        video_.reset();
        later([weak] {
            if (auto self = weak.lock()) callIf(self->videoStart_);
        });
        net_->showFullScreen(
            ad, {.video = true, .closable = closable, .ended = [weak, requested](AdNetwork::Ending e) {
                     auto self = weak.lock();
                     if (!self) return;
                     // The script hears of the stop before the reward. Only Finished earns the
                     // reward; a click or an early close reports false. The next video is
                     // requested last, so that hasOffer() can become true again.
                     callIf(self->videoStop_);
                     self->report(requested, e == AdNetwork::Ending::Finished);
                     self->loadVideo();
                 }});
    }

    // Fetches afresh on each call and keeps nothing. moreGamesClosed_ is called when the page
    // ends, and also when there was no ad or the network refused to show it.
    void showMoreGames() {
        const std::weak_ptr<Seat> weak = weak_from_this();
        net_->load(shape_.network, "moreGames", [weak](std::shared_ptr<ServedAd> ad, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            const auto closed = [weak](AdNetwork::Ending) {
                if (auto s = weak.lock()) callIf(s->moreGamesClosed_);
            };
            // The null test must come first, so that showFullScreen() is never given an empty ad.
            if (!ad || !self->net_->showFullScreen(ad, {.video = false, .closable = true, .ended = closed}))
                callIf(self->moreGamesClosed_);
        });
    }

    std::shared_ptr<AdNetwork> net_;
    const Shape& shape_;
    mv::Value adsLoaded_, didClick_, didClose_, willBlock_, fakeSuspend_, incentivizedClosed_,
        incentivizedVideo_, videoStart_, videoStop_, moreGamesClosed_;
    bool enabled_ = true;
    // Null means none is held.
    std::shared_ptr<ServedAd> interstitial_, video_;
    bool loadingInterstitial_ = false, showWhenLoaded_ = false, loadingVideo_ = false;
    // Minus infinity makes the wait in hasOffer() count as over before any failure, so the first
    // question may load at once.
    double videoFailedMs_ = -std::numeric_limits<double>::infinity();
    std::shared_ptr<Group> banner_;
    std::uint64_t bannerRequest_ = 0;
};

// The advertising plug-in: interstitials fetched per placement ahead of time, shown on request,
// events delivered to the listener record by name.
class Plugin : public std::enable_shared_from_this<Plugin> {
public:
    explicit Plugin(std::shared_ptr<AdNetwork> network) : net_(std::move(network)) {}

    mv::TablePtr table() {
        const std::shared_ptr<Plugin> self = shared_from_this();
        mv::TablePtr t = mv::table();
        // The first argument replaces the provider only if it is a string, otherwise the current
        // one stays. The listener record is the third argument; the second is not read.
        t->set("init", mv::Value([self](mv::Args a) {
                   if (mv::arg(a, 0).isString()) self->provider_ = mv::arg(a, 0).string();
                   self->listener_ = mv::arg(a, 2);
               }));
        t->set("fetch", mv::Value([self](mv::Args a) { self->fetch(mv::arg(a, 0), placementOf(a)); }));
        t->set("show", mv::Value([self](mv::Args a) { self->show(placementOf(a)); }));
        return t;
    }

private:
    // Reads options.placement from the second argument, for fetch and show alike. Missing options
    // or a missing field give "", which fetch() reports as an error.
    static std::string placementOf(mv::Args a) {
        const mv::TablePtr options = mv::arg(a, 1).tableOr(nullptr);
        return options ? options->get("placement").stringOr("") : std::string();
    }
    // The event name is also the listener's field name: "adloaded" for placement "home" calls
    // listener.adloaded({name = "adloaded", response = "home", isError = false}). Events the
    // listener has no function for are skipped.
    void deliver(const std::string& name, const std::string& placement, bool isError = false) {
        const mv::TablePtr listener = listener_.tableOr(nullptr);
        if (!listener) return;
        callIf(listener->get(name),
               {mv::record({{"name", name}, {"response", placement}, {"isError", isError}})});
    }
    void fetch(const mv::Value& kind, const std::string& placement) {
        const std::weak_ptr<Plugin> weak = weak_from_this();
        // Other kinds and an empty placement are never loaded. The error is posted, so it reaches
        // the listener after fetch has returned.
        if (kind.stringOr("") != "interstitial" || placement.empty()) {
            net_->engine().nativeModules().post([weak, placement] {
                if (auto self = weak.lock()) self->deliver("adloaded", placement, true);
            });
            return;
        }
        net_->load(provider_, "interstitial",
                   [weak, placement](std::shared_ptr<ServedAd> ad, const std::string&) {
                       auto self = weak.lock();
                       if (!self) return;
                       if (ad) self->ready_[placement] = std::move(ad);
                       // The test looks at ready_ because ad has been moved from by now. It also
                       // means that a failed fetch is no error while an earlier ad for the same
                       // placement is still waiting to be shown.
                       self->deliver("adloaded", placement, self->ready_.count(placement) == 0);
                   });
    }
    // A placement with no ad ready is ignored without an event. The ad stays in ready_ until the
    // network accepts it, so a refused show can be tried again.
    void show(const std::string& placement) {
        const auto it = ready_.find(placement);
        if (it == ready_.end()) return;
        const std::weak_ptr<Plugin> weak = weak_from_this();
        const bool shown = net_->showFullScreen(
            it->second, {.video = false, .closable = true, .ended = [weak, placement](AdNetwork::Ending) {
                             if (auto self = weak.lock()) self->deliver("addismissed", placement);
                         }});
        if (!shown) return;
        // An accepted ad is used up; the placement needs another fetch before its next show.
        ready_.erase(it);
        net_->engine().nativeModules().post([weak, placement] {
            if (auto self = weak.lock()) self->deliver("adshown", placement);
        });
    }

    std::shared_ptr<AdNetwork> net_;
    std::string provider_ = "nativex";
    mv::Value listener_;
    std::map<std::string, std::shared_ptr<ServedAd>> ready_;
};

// The RevMob client library: banners and full-screen ads as objects of their own, each reporting
// to its listener {type = "adReceived" | "adNotReceived" | "adDisplayed" | "adClicked" | "adClosed"}.
class RevMobLibrary : public std::enable_shared_from_this<RevMobLibrary> {
public:
    static constexpr const char* kNetwork = "revmob";

    explicit RevMobLibrary(std::shared_ptr<AdNetwork> network) : net_(std::move(network)) {}

    mv::TablePtr table() {
        const std::shared_ptr<RevMobLibrary> self = shared_from_this();
        mv::TablePtr t = mv::table();
        t->set("TEST_WITH_ADS", "TEST_WITH_ADS");
        t->set("startSession", mv::Value([](mv::Args) {}));
        t->set("setTestingMode", mv::Value([](mv::Args) {}));
        t->set("createBanner", mv::Value([self](mv::Args a) {
                   return mv::Value(self->createBanner(mv::arg(a, 0).tableOr(mv::table())));
               }));
        // The argument here is the listener itself, while createBanner takes an options record
        // with the listener as one of its fields.
        t->set("createFullscreen",
               mv::Value([self](mv::Args a) { return mv::Value(self->createFullscreen(mv::arg(a, 0))); }));
        return t;
    }

private:
    static void tell(const mv::Value& listener, const char* type) {
        callIf(listener, {mv::record({{"type", type}})});
    }

    // Shared by the load callback and the release function, whichever runs first. It therefore
    // outlives createBanner() without the library keeping a list of banners.
    struct Banner {
        mv::Value listener;
        std::shared_ptr<Group> group;
        bool released = false;
    };
    mv::TablePtr createBanner(const mv::TablePtr& options) {
        auto banner = std::make_shared<Banner>();
        banner->listener = options->get("listener");
        const double w = options->get("width").numberOr(320), h = options->get("height").numberOr(50);
        // The library places a banner by its centre, in content units.
        const double x = options->get("x").numberOr(160) - w / 2, y = options->get("y").numberOr(25) - h / 2;
        const std::weak_ptr<AdNetwork> weakNet = net_;
        net_->load(kNetwork, "banner",
                   [weakNet, banner, x, y, w, h](std::shared_ptr<ServedAd> ad, const std::string&) {
                       auto net = weakNet.lock();
                       // A banner released while loading is neither shown nor reported.
                       if (!net || banner->released) return;
                       if (!ad) return tell(banner->listener, "adNotReceived");
                       // The size asked for replaces the ad's own, and must be set before
                       // showBanner() uses the ad.
                       ad->width = w;
                       ad->height = h;
                       banner->group = net->showBanner(ad, x, y);
                       tell(banner->listener, "adReceived");
                   });
        mv::TablePtr t = mv::table();
        t->set("release", mv::Value([banner](mv::Args) {
                   // The flag stops a load still under way, the lines below take down a banner
                   // already shown. A second release finds no group and changes nothing.
                   banner->released = true;
                   if (banner->group) banner->group->removeSelf();
                   banner->group.reset();
               }));
        return t;
    }

    struct Fullscreen {
        mv::Value listener;
        std::shared_ptr<ServedAd> ad;
        bool showAsked = false;
    };
    // Loading starts at creation, not at show. The load callback and the show function share the
    // Fullscreen and hold the library weakly.
    mv::TablePtr createFullscreen(const mv::Value& listener) {
        auto full = std::make_shared<Fullscreen>();
        full->listener = listener;
        const std::weak_ptr<RevMobLibrary> weak = weak_from_this();
        net_->load(kNetwork, "interstitial", [weak, full](std::shared_ptr<ServedAd> ad, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            if (!ad) return tell(full->listener, "adNotReceived");
            // Stored before the listener is told, so that a listener calling show from
            // "adReceived" finds the ad and presents it at once.
            full->ad = std::move(ad);
            tell(full->listener, "adReceived");
            if (full->showAsked) self->present(full);
        });
        mv::TablePtr t = mv::table();
        t->set("show", mv::Value([weak, full](mv::Args) {
                   auto self = weak.lock();
                   if (!self) return;
                   if (full->ad) {
                       self->present(full);
                   } else {
                       full->showAsked = true;
                   }
               }));
        return t;
    }
    void present(const std::shared_ptr<Fullscreen>& full) {
        // Settles an earlier request. If show was asked for during the load and the listener calls
        // it again on "adReceived", this keeps the load callback from presenting a second time.
        full->showAsked = false;
        const bool shown = net_->showFullScreen(
            full->ad, {.video = false, .closable = true, .ended = [full](AdNetwork::Ending e) {
                           tell(full->listener, e == AdNetwork::Ending::Clicked ? "adClicked" : "adClosed");
                       }});
        // A refused ad stays in full->ad, and a later show can try it again.
        if (!shown) return;
        full->ad.reset();
        net_->engine().nativeModules().post([full] { tell(full->listener, "adDisplayed"); });
    }

    std::shared_ptr<AdNetwork> net_;
};

}  // namespace

// All modules share one AdNetwork, so a full-screen ad opened by one makes fullScreenShowing()
// true for the others. The local pointer ends here; the network lives on through the objects held
// by the installed functions.
void installAdNetwork(Engine& engine, double timeoutSeconds) {
    const auto network = std::make_shared<AdNetwork>(engine, timeoutSeconds);
    NativeModules& natives = engine.nativeModules();
    // The loop variable must be a reference: each Seat keeps the address of its Shape, and a copy
    // would be gone after its round.
    for (const Shape& shape : kShapes)
        natives.install(shape.native, std::make_shared<Seat>(network, shape)->table());
    natives.install("ads", std::make_shared<Plugin>(network)->table());
    natives.install("RevMob", std::make_shared<RevMobLibrary>(network)->table());
}

}  // namespace platform
