/*
 * Drives ad networks implemented by a table of native functions, with a NativeAdDescription
 * choosing the checks, set-up calls and arguments. make builds the module and its callback values,
 * init validates the parameters and hands those callbacks over, and the show and cache methods
 * then go through callNative. Results come back through router_ to the answer kept by the latest
 * show call, or through payReward to the waiting reward callback. makeNativeFunctions must run
 * before init, since set-up passes on the values it creates. Without a native table the module
 * still accepts calls, but no native function runs.
 */
#include "mvlibrary/ads/MVNativeAdNetwork.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/app/Engine.h"
#include "platform/input/Input.h"

#include <cctype>

namespace mvlibrary::ads {

// The number 0 counts as set; nil, booleans and the empty string do not.
bool isSet(const mv::Value& v) {
    return (v.isString() && !v.string().empty()) || v.isNumber();
}

// Each axis has its own factor: with 0.5 for both, a nominal 320 by 50 becomes 160 by 25.
BannerSize scaleBannerSize(BannerSize nominal, const nativeinfo::NativeInputs& device) {
    const auto [fx, fy] = nativeinfo::NativeInfo(device, nullptr).calculateVexaToNativeScale();
    return {nominal.width * fx, nominal.height * fy};
}

// Moves the origin to the visible screen's corner, then converts units on Android and iPad only.
// On Android, x = 100 with screenLeft = -20 and contentScaleX = 0.5 gives 120, then 240; elsewhere
// it stays 120.
math::Point nativeBannerPosition(double x, double y, const nativeinfo::NativeInputs& device) {
    x -= device.screenLeft;
    y -= device.screenTop;
    const auto& p = device.platform;
    if (p.android || p.iPad) {
        // A device that reports no scale keeps content units rather than dividing by zero.
        if (device.contentScaleX != 0) x /= device.contentScaleX;
        if (device.contentScaleY != 0) y /= device.contentScaleY;
        // On an iPad with a scale of 0.25, x = 100 from a left edge of 0 becomes 400 and is then
        // halved to 200.
        if (p.iPad && device.contentScaleX < 0.3) {
            x /= 2;
            y /= 2;
        }
    }
    return {x, y};
}

std::shared_ptr<MVNativeAdNetwork> MVNativeAdNetwork::make(platform::Engine& engine,
                                                           const NativeAdDescription& description,
                                                           nativeinfo::NativeInputs device,
                                                           mv::TablePtr native) {
    auto module =
        std::make_shared<MVNativeAdNetwork>(engine, description, std::move(device), std::move(native));
    // The callbacks need shared_from_this, which works only once a shared_ptr owns the module, so
    // this can't move into the constructor.
    module->makeNativeFunctions();
    return module;
}

std::shared_ptr<MVNativeAdNetwork> MVNativeAdNetwork::load(platform::Engine& engine,
                                                           const NativeAdDescription& description) {
    auto native = nativeinfo::loadOptionalNative(engine, description.native);
    return make(engine, description, nativeinfo::nativeInputsOf(engine), std::move(native));
}

MVNativeAdNetwork::MVNativeAdNetwork(platform::Engine& engine, const NativeAdDescription& description,
                                     nativeinfo::NativeInputs device, mv::TablePtr native)
    : engine_(engine), description_(description), device_(std::move(device)), native_(std::move(native)) {
    // Starts with an empty table, so a bannerArgs function that runs before init finds a table
    // rather than null.
    settings_.params = mv::table();
    settings_.tablet = device_.platform.tablet;
}

void MVNativeAdNetwork::makeNativeFunctions() {
    const std::weak_ptr<MVNativeAdNetwork> weak =
        std::static_pointer_cast<MVNativeAdNetwork>(shared_from_this());
    const Answers answers = description_.answers;
    // A network with one kind of ad reports just the loaded flag. For the remaining setting the
    // second argument must be "banner" or "interstitial"; a report with another kind is dropped.
    router_ = mv::Value([weak, answers](mv::Args args) {
        auto self = weak.lock();
        if (!self) return;
        const bool loaded = mv::arg(args, 0).truthy();
        if (answers == Answers::Interstitial) return self->answerInterstitial(loaded);
        if (answers == Answers::Banner) return self->answerBanner(loaded);
        const mv::Value& kind = mv::arg(args, 1);
        if (!kind.isString()) return;
        if (kind.string() == "banner") self->answerBanner(loaded);
        if (kind.string() == "interstitial") self->answerInterstitial(loaded);
    });
    signal_ = mv::Value([weak](mv::Args) {
        if (auto self = weak.lock()) self->signal();
    });
    rewardPayer_ = mv::Value([weak](mv::Args args) {
        if (auto self = weak.lock()) self->payReward(mv::arg(args, 0).truthy());
    });
    // The per-request callback and the close callback are the same function, so whichever report
    // comes first takes the reward and the other finds none.
    forwarder_ = rewardPayer_;
    // The callback keeps a view of the name, not a copy, so the name must outlive it, as a
    // constant does.
    auto poster = [weak](std::string_view name) {
        return mv::Value([weak, name](mv::Args) {
            if (auto self = weak.lock())
                NotificationCentre::defaultCentre(self->engine_)->notify(mv::Value(name));
        });
    };
    videoStart_ = poster(kMVAdsWillStartVideo);
    videoStop_ = poster(kMVAdsDidStopVideo);
}

// A missing table or function yields nil instead of an error, so a description may list operations
// that a particular native module lacks.
mv::Value MVNativeAdNetwork::callNative(std::string_view operation, std::vector<mv::Value> args) {
    if (!native_) return {};
    const mv::Value fn = native_->get(std::string(operation));
    if (!fn.isFunction()) return {};
    return fn.call(mv::Args(args.data(), args.size()));
}

// An empty action is never wrapped or registered, because the wrapper calls its action without
// testing it. closeFirst changes only the order of the two registrations.
void MVNativeAdNetwork::registerClicks(const Action& click, const Action& close, bool closeFirst) {
    if (!native_) return;
    auto wrap = [](const Action& a) { return mv::Value([a](mv::Args) { a(); }); };
    if (closeFirst && close) callNative("registerDidCloseCallback", {wrap(close)});
    if (click) callNative("registerDidClickCallback", {wrap(click)});
    if (!closeFirst && close) callNative("registerDidCloseCallback", {wrap(close)});
}

// Expects a non-null table; init makes sure of that. For AnyId a single id is enough, even one for
// the other device class: a phone with only "tabletBannerId" passes, though readSettings then
// finds no banner id for it. Keys demands every listed key, and an empty list passes.
void MVNativeAdNetwork::checkRequirement(const mv::TablePtr& params) const {
    const Requirement& req = description_.requirement;
    bool met = true;
    switch (req.kind) {
    case Requirement::Kind::None:
        break;
    case Requirement::Kind::AnyId:
        if (description_.ids == Ids::ByDeviceClass) {
            met = isSet(params->get("phoneBannerId")) || isSet(params->get("phoneInterstitialId")) ||
                  isSet(params->get("tabletBannerId")) || isSet(params->get("tabletInterstitialId"));
        } else {
            met = isSet(params->get("bannerId")) || isSet(params->get("interstitialId"));
        }
        break;
    case Requirement::Kind::Keys:
        for (const auto& key : req.keys)
            met = met && isSet(params->get(key));
        break;
    }
    if (!met) throw ConfigurationError(req.message);
}

// Returns the settings without storing them, so that init can still reject them while the module
// keeps its old state.
NativeAdSettings MVNativeAdNetwork::readSettings(const mv::TablePtr& params) const {
    NativeAdSettings s;
    s.params = params;
    s.tablet = device_.platform.tablet;
    s.autorefresh = params->get("autorefresh").truthy();
    if (description_.ids == Ids::Plain) {
        s.bannerId = params->get("bannerId");
        s.interstitialId = params->get("interstitialId");
    } else if (description_.ids == Ids::ByDeviceClass) {
        s.bannerId = params->get(s.tablet ? "tabletBannerId" : "phoneBannerId");
        s.interstitialId = params->get(s.tablet ? "tabletInterstitialId" : "phoneInterstitialId");
    }
    s.sizeChoice = description_.sizeDefault;
    if (!description_.sizeParam.empty()) {
        // A fallback is read only while the choice is nil. A number under the main key therefore
        // ends the search, and as it isn't a string, sizeDefault stays.
        mv::Value choice = params->get(description_.sizeParam);
        for (const auto& fallback : description_.sizeFallbackParams)
            if (choice.isNil()) choice = params->get(fallback);
        if (choice.isString()) s.sizeChoice = choice.string();
    }
    // The id is read at set-up, so the global "configMV" must exist by then; otherwise appstoreID
    // keeps its default.
    if (const mv::TablePtr configMV = engine_.globals().get("configMV").tableOr(nullptr))
        s.appstoreID = configMV->get("appstoreID");
    return s;
}

std::optional<bool> MVNativeAdNetwork::init(const mv::TablePtr& given, Action click, Action close) {
    const NativeAdDescription& d = description_;
    mv::TablePtr params = given;
    // Null parameters become an empty table only if the description doesn't read them or calls
    // them optional; otherwise the entry is refused below.
    if (!params && (!d.readsParams || d.paramsOptional)) params = mv::table();
    if (!params) {
        throw ConfigurationError(d.requirement.message.empty()
                                     ? "MVAds :: Error :: " + d.module + " requires networkParams"
                                     : d.requirement.message);
    }
    // Guard::Every sets up on each call and Guard::First on the first call even without a native
    // table. Under the remaining guard, set-up waits for a native table: without one inited_ stays
    // false, which is also the answer when initAnswersSetUp is on.
    const bool settingUp =
        d.guard == Guard::Every || (!inited_ && (d.guard == Guard::First || native_ != nullptr));

    // Every check comes before the first native call, so a rejected entry leaves the native module alone.
    const Tested tested = d.requirement.tested;
    // EveryCall checks even when no set-up follows, and SetUp checks whenever set-up runs. The
    // remaining setting checks only if a native table is present as well.
    if (tested == Tested::EveryCall || (settingUp && (tested == Tested::SetUp || native_)))
        checkRequirement(params);
    // Settings are built in a local: if reading or validate throws, settings_ and inited_ are
    // unchanged and a later init can try again.
    NativeAdSettings settings;
    if (settingUp) {
        settings = readSettings(params);
        if (d.validate) d.validate(settings);
    }

    // Clicks::Each registers before the native "init", whereas EachAfterSetUpCloseFirst registers
    // after it. Both do so on each init, even when set-up is skipped.
    if (d.clicks == Clicks::Each) registerClicks(click, close, false);
    if (settingUp) {
        inited_ = true;
        settings_ = std::move(settings);
        // Needs the new settings_, so it follows the move. showBanner relies on this size to apply
        // an anchor.
        if (d.bannerSize) bannerSize_ = d.bannerSize(settings_, device_);
        if (native_) runSetUp(click, close);
    }
    if (d.clicks == Clicks::EachAfterSetUpCloseFirst) registerClicks(click, close, true);
    if (d.initAnswersSetUp) return inited_;
    return std::nullopt;
}

// The calls run in the order the description lists them, which also decides whether a callback is
// registered before or after the native "init".
void MVNativeAdNetwork::runSetUp(const Action& click, const Action& close) {
    for (const SetUpCall call : description_.setUp) {
        switch (call) {
        case SetUpCall::Init:
            // No initArgs function means "init" without arguments. A function that returns nothing
            // means that "init" is left out altogether, while the other set-up calls still run.
            if (!description_.initArgs) {
                callNative("init");
            } else if (auto args = description_.initArgs(settings_)) {
                callNative("init", std::move(*args));
            }
            break;
        case SetUpCall::WillBlock:
            // This registration and the fake-suspend one share signal_; description_.signal
            // decides what happens when it fires, not the registration used.
            callNative("registerWillBlockUICallback", {signal_});
            break;
        case SetUpCall::FakeSuspend:
            callNative("registerFakeSuspend", {signal_});
            break;
        case SetUpCall::AdsLoaded:
            callNative("registerAdsLoadedCallback", {router_});
            break;
        case SetUpCall::IncentivizedClosed:
            callNative("registerIncentivizedClosedCallback", {rewardPayer_});
            break;
        case SetUpCall::VideoCallbacks:
            callNative("registerVideoCallbacks", {videoStart_, videoStop_});
            break;
        case SetUpCall::Autorefresh:
            callNative("setAutorefresh", {settings_.autorefresh});
            break;
        case SetUpCall::ClickAndClose:
            registerClicks(click, close, false);
            break;
        }
    }
}

// Without bannerArgs or a native table it returns without answering, so a caller can't wait on the
// answer alone.
void MVNativeAdNetwork::showBanner(double x, double y, std::optional<BannerAnchor> anchor,
                                   BannerAnswer answer) {
    const NativeAdDescription& d = description_;
    if (!d.bannerArgs) return;
    // An anchor shifts the point by a share of the banner's size: dx = 0.5 with a width of 320
    // moves x from 160 to 0. This must precede the conversion, since both the native and the
    // content position passed on include the shift.
    if (anchor) {
        if (!d.anchorMovesYOnly) x -= anchor->dx * bannerSize_.width;
        y -= anchor->dy * bannerSize_.height;
    }
    const BannerCall call{nativeBannerPosition(x, y, device_), {x, y}, phone(), settings_};
    if (!native_) return;
    // Kept before the native call, which may report at once. An empty answer leaves the previous
    // callback in place, unlike in showInterstitial.
    if (answer) bannerAnswer_ = std::move(answer);
    if (d.bannerNeedsId && !isSet(settings_.bannerId)) {
        answerBanner(false);
        return;
    }
    callNative("showBanner", d.bannerArgs(call));
}

void MVNativeAdNetwork::hideBanner() {
    if (description_.bannerArgs) callNative("hideBanner");
}

// Without a native table there is no answer, and the interstitial manager's 30 s wait has to end
// the request. Otherwise the new answer replaces the old one before the native call, even when it
// is empty.
void MVNativeAdNetwork::showInterstitial(const std::string& screenTag, InterstitialAnswer answer) {
    const InterstitialCalls calls = description_.interstitial;
    if (calls == InterstitialCalls::None || !native_) return;
    interstitialAnswer_ = std::move(answer);
    switch (calls) {
    case InterstitialCalls::None:
        break;
    case InterstitialCalls::WhenIdSet:
        if (isSet(settings_.interstitialId)) {
            callNative("showInterstitial");
        } else {
            // Answering at once lets the manager fall back to another network without waiting for
            // its timeout.
            answerInterstitial(false);
        }
        break;
    case InterstitialCalls::Plain:
        callNative("showInterstitial");
        break;
    case InterstitialCalls::Tag:
    case InterstitialCalls::TagWithoutCache:
        callNative("showInterstitial", {screenTag});
        break;
    case InterstitialCalls::LowerCaseTag: {
        std::string placement = screenTag;
        // "MainMenu" becomes "mainmenu". The unsigned cast is needed because tolower is undefined
        // for negative values other than EOF.
        for (char& c : placement)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        callNative("showInterstitial", {placement});
        break;
    }
    }
}

void MVNativeAdNetwork::interstitialEnabled(bool enabled) {
    if (description_.interstitial != InterstitialCalls::None) callNative("interstitialEnabled", {enabled});
}

// Uses the same placement text as showInterstitial, so an ad is cached under the name it is later
// shown with. With an unset id nothing happens, and no failure is reported.
void MVNativeAdNetwork::cacheScreen(const std::string& screenTag) {
    switch (description_.interstitial) {
    case InterstitialCalls::None:
    case InterstitialCalls::TagWithoutCache:
        break;
    case InterstitialCalls::WhenIdSet:
        if (isSet(settings_.interstitialId)) callNative("cacheInterstitial");
        break;
    case InterstitialCalls::Plain:
        callNative("cacheInterstitial");
        break;
    case InterstitialCalls::Tag:
        callNative("cacheInterstitial", {screenTag});
        break;
    case InterstitialCalls::LowerCaseTag: {
        std::string placement = screenTag;
        for (char& c : placement)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        callNative("cacheInterstitial", {placement});
        break;
    }
    }
}

void MVNativeAdNetwork::showIncentivizedInterstitial(RewardCallback reward, bool showCloseButton) {
    if (description_.rewarded == Rewarded::None || !native_) return;
    // Stored before the native call so that an immediate report finds it. A new request replaces a
    // reward callback still waiting.
    reward_ = std::move(reward);
    // Direct posts the blocking notice itself and passes no callback, so its reward arrives only
    // if set-up registered rewardPayer_ through IncentivizedClosed. The other kind passes
    // forwarder_ with each request.
    if (description_.rewarded == Rewarded::Direct) {
        NotificationCentre::defaultCentre(engine_)->notify(mv::Value(kMVWillBlockUI));
        callNative("showIncentivizedInterstitial", {showCloseButton});
    } else {
        callNative("showIncentivizedInterstitial", {forwarder_, showCloseButton});
    }
}

// A missing native function gives nil, which counts as no offer.
bool MVNativeAdNetwork::hasOfferAvailable() {
    if (description_.rewarded == Rewarded::None) return false;
    return callNative("hasOfferAvailable").truthy();
}

bool MVNativeAdNetwork::hasAdditionalIncentivizedSetup() const {
    return description_.preloadVideoSetup || description_.rewarded == Rewarded::Forwarding;
}

// Preloading takes precedence: a description with both features only preloads here. For Forwarding
// the callback is registered before the video set-up starts, so an early report isn't lost.
void MVNativeAdNetwork::additionalIncentivizedSetup(const mv::TablePtr&) {
    if (description_.preloadVideoSetup) {
        callNative("preloadVideo");
    } else if (description_.rewarded == Rewarded::Forwarding) {
        callNative("registerIncentivizedVideoCallback", {forwarder_});
        callNative("setupIncentivizedVideo");
    }
}

void MVNativeAdNetwork::registerMoreGamesClosedListener(Action listener) {
    if (!description_.moreGames || !listener) return;
    callNative("registerMoreGamesClosedListener", {mv::Value([listener](mv::Args) { listener(); })});
}

void MVNativeAdNetwork::showMoreGames() {
    if (description_.moreGames) callNative("showMoreGames");
}

// Calls a copy, since the answer may itself call showBanner and replace bannerAnswer_. The stored
// callback isn't cleared, so later reports for the same banner reach it again.
void MVNativeAdNetwork::answerBanner(bool loaded) {
    if (auto answer = bannerAnswer_) answer(loaded, description_.key);
}

// Also calls a copy and keeps the original, so a second native report repeats the answer; the
// receiver must cope with that.
void MVNativeAdNetwork::answerInterstitial(bool loaded) {
    if (auto answer = interstitialAnswer_) answer(loaded);
}

void MVNativeAdNetwork::payReward(bool giveReward) {
    // A reward is paid at most once per request: a repeated close report finds no callback.
    RewardCallback reward = std::move(reward_);
    // A moved-from function has no guaranteed state, so it is emptied explicitly. Doing this
    // before the call lets the callback start a new rewarded request without losing its own
    // reward_.
    reward_ = {};
    if (reward) reward(giveReward);
}

// Runs when the native side fires signal_. With Signal::None the callback can be registered and
// still have no effect.
void MVNativeAdNetwork::signal() {
    switch (description_.signal) {
    case Signal::None:
        break;
    case Signal::WillBlock:
        NotificationCentre::defaultCentre(engine_)->notify(mv::Value(kMVWillBlockUI));
        break;
    case Signal::Suspend:
        // The platform's own path, so every system-event listener reacts as to a real suspension.
        engine_.input().system("applicationSuspend");
        break;
    }
}

}  // namespace mvlibrary::ads
