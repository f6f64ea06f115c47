#pragma once
// The ad network modules over the maker's native ad modules (the MVN natives): one adapter class
// driven by a description per network, registered as "mvlibrary.MVNatives.<Module>" ("MVAdX" …
// "MVVungle").
//
// The networks differ in a handful of columns: the parameters they read and require (and when the
// requirement is tested), the native calls of the set-up in order, which `init` calls set the native
// module up (the guard), how the interstitial manager's click and close functions reach the native
// module, the banner's nominal size and the native `showBanner` arguments, the interstitial calls,
// the shape of the native answers, and what the will-block or fake-suspend function does. A
// description holds exactly those columns, with small functions where a network's row is irregular.
//
// Presence is decided once, when the module loads: without its native module the adapter prints
// "Vexa Enterprise: <native> missing." and from then on makes no native call, gives no answer and
// posts nothing (the managers' time-outs end each request); requirements are still tested, so a
// broken ads document fails the same way on every machine.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVNativeInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

// What an adapter read from the network parameters when it set itself up. The ids are those of the
// device class (phone or tablet) for the networks that keep one pair per class.
struct NativeAdSettings {
    mv::TablePtr params;  // never null
    mv::Value bannerId, interstitialId;
    bool autorefresh = false;
    std::string sizeChoice;  // the tablet size choice (or the network's own size parameter)
    bool tablet = false;
    mv::Value appstoreID;  // of the build, for the networks that pass it
};

// The banner's size in content units; it only serves to place the banner by its anchor point.
struct BannerSize {
    double width = 320, height = 50;
    friend bool operator==(const BannerSize&, const BannerSize&) = default;
};

// What a native showBanner is called with, worked out from the requested position.
struct BannerCall {
    math::Point native;   // the native position (origin subtracted, scaled where the device needs it)
    math::Point content;  // the content position after the anchor move
    bool phone = true;
    const NativeAdSettings& settings;
};

enum class SetUpCall {
    Init,                // init(...) with the network's arguments
    WillBlock,           // registerWillBlockUICallback(signal)
    FakeSuspend,         // registerFakeSuspend(signal)
    AdsLoaded,           // registerAdsLoadedCallback(answer router)
    IncentivizedClosed,  // registerIncentivizedClosedCallback(reward payer)
    VideoCallbacks,      // registerVideoCallbacks(start, stop)
    Autorefresh,         // setAutorefresh(autorefresh)
    ClickAndClose,       // the click and close functions of this call, click first
};
// Which init calls set the native module up: only the first, every one, or the first that finds the
// native module (before it, the module counts as not set up).
enum class Guard { First, Every, FirstWithNative };
// How click and close functions reach the native module: on every call that carries them, before the
// guard and the native init; only as a set-up call; on every call after the set-up, close first; never.
enum class Clicks { Each, InSetUp, EachAfterSetUpCloseFirst, None };
// When a requirement is tested: by the call that sets the module up (with or without the native
// module), the same but only with the native module, or by every call.
enum class Tested { SetUp, SetUpNative, EveryCall };
// The native answer: fn(loaded, kind) routed by kind, fn(loaded) for the interstitial, fn(shown) for
// the banner.
enum class Answers { ByKind, Interstitial, Banner };
// What the registered will-block or fake-suspend function does.
enum class Signal { None, WillBlock, Suspend };
enum class InterstitialCalls {
    None,
    WhenIdSet,       // showInterstitial() / cacheInterstitial() only with an interstitial id
    Plain,           // showInterstitial() / cacheInterstitial()
    Tag,             // the screen tag as location
    LowerCaseTag,    // the screen tag in lower case as placement
    TagWithoutCache  // the screen tag; cacheScreen does nothing
};
// Where the ids come from: none, "bannerId"/"interstitialId", or one pair per device class.
enum class Ids { None, Plain, ByDeviceClass };
// Rewarded videos: none, the caller's callback kept and paid by the native close report, or a fixed
// forwarding function handed to the native module.
enum class Rewarded { None, Direct, Forwarding };

struct Requirement {
    enum class Kind { None, AnyId, Keys };
    Kind kind = Kind::None;
    std::vector<std::string> keys;  // for Keys: every one must be set
    Tested tested = Tested::SetUp;
    std::string message;
};

struct NativeAdDescription {
    std::string module;  // "MVAdX"
    std::string native;  // "MVNAdX"
    std::string key;     // the network key its banner answers carry
    bool readsParams = true;
    bool paramsOptional = false;  // a missing record reads as an empty one
    Ids ids = Ids::None;
    std::string sizeParam;  // the parameter of the size choice, and its default
    std::string sizeDefault;
    std::vector<std::string> sizeFallbackParams;  // read in order when sizeParam is absent
    Requirement requirement;
    // Further checks of the set-up call, before any native call; throw ConfigurationError.
    std::function<void(const NativeAdSettings&)> validate;
    // The native init's arguments; none: the set-up makes no init call.
    std::function<std::optional<std::vector<mv::Value>>(const NativeAdSettings&)> initArgs;
    std::vector<SetUpCall> setUp;
    Guard guard = Guard::First;
    Clicks clicks = Clicks::None;
    Answers answers = Answers::ByKind;
    Signal signal = Signal::None;
    // Banners: no banner role when bannerArgs is empty.
    std::function<BannerSize(const NativeAdSettings&, const nativeinfo::NativeInputs&)> bannerSize;
    std::function<std::vector<mv::Value>(const BannerCall&)> bannerArgs;
    bool bannerNeedsId = false;
    bool anchorMovesYOnly = false;
    InterstitialCalls interstitial = InterstitialCalls::None;
    Rewarded rewarded = Rewarded::None;
    bool preloadVideoSetup = false;  // additionalIncentivizedSetup asks for preloadVideo()
    bool moreGames = false;
    bool initAnswersSetUp = false;  // init answers whether the native module is set up
};

// An id or key counts as set when it is a non-empty text or a number.
bool isSet(const mv::Value& v);

// The sixteen networks, and one by module name (null for another name).
const std::vector<NativeAdDescription>& nativeAdDescriptions();
const NativeAdDescription* nativeAdDescription(std::string_view module);

// A nominal size in native units (points, density-independent pixels) in content units: unchanged on
// an iPhone (and the desktop, which takes the iPhone's rules); on an Android phone times density / 160
// and the content scale; on a tablet times the content scale, doubled on an iPad whose horizontal
// content scale is below 0.3, and on Android also times density / 160.
BannerSize scaleBannerSize(BannerSize nominal, const nativeinfo::NativeInputs& device);
// A content position as the native banner takes it: the screen origin subtracted; on Android and an
// iPad divided by the content scale per axis (an iPad below 0.3 halves it once more); on an iPhone
// it stays in content units.
math::Point nativeBannerPosition(double x, double y, const nativeinfo::NativeInputs& device);

class MVNativeAdNetwork final : public AdNetworkModule {
public:
    // `native` is the native module's record, null when it is absent.
    static std::shared_ptr<MVNativeAdNetwork> make(platform::Engine& engine,
                                                   const NativeAdDescription& description,
                                                   nativeinfo::NativeInputs device, mv::TablePtr native);
    // As the module loader makes it: the presence check, this engine's device and screen.
    static std::shared_ptr<MVNativeAdNetwork> load(platform::Engine& engine,
                                                   const NativeAdDescription& description);

    MVNativeAdNetwork(platform::Engine& engine, const NativeAdDescription& description,
                      nativeinfo::NativeInputs device, mv::TablePtr native);
    std::string_view typeName() const override { return "MVNativeAdNetwork"; }

    std::optional<bool> init(const mv::TablePtr& params, Action click = {}, Action close = {}) override;
    void showBanner(double x, double y, std::optional<BannerAnchor> anchor, BannerAnswer answer) override;
    void hideBanner() override;
    void showInterstitial(const std::string& screenTag, InterstitialAnswer answer) override;
    void interstitialEnabled(bool enabled) override;
    void cacheScreen(const std::string& screenTag) override;
    void showIncentivizedInterstitial(RewardCallback reward, bool showCloseButton) override;
    bool hasOfferAvailable() override;
    bool hasAdditionalIncentivizedSetup() const override;
    void additionalIncentivizedSetup(const mv::TablePtr& incentivizedParams) override;
    void registerMoreGamesClosedListener(Action listener) override;
    void showMoreGames() override;

    const NativeAdDescription& description() const { return description_; }
    bool hasNative() const { return native_ != nullptr; }
    bool inited() const { return inited_; }
    const BannerSize& bannerSize() const { return bannerSize_; }

private:
    mv::Value callNative(std::string_view operation, std::vector<mv::Value> args = {});
    void makeNativeFunctions();
    void registerClicks(const Action& click, const Action& close, bool closeFirst);
    void checkRequirement(const mv::TablePtr& params) const;
    NativeAdSettings readSettings(const mv::TablePtr& params) const;
    void runSetUp(const Action& click, const Action& close);
    void answerBanner(bool loaded);
    void answerInterstitial(bool loaded);
    void payReward(bool giveReward);
    void signal();
    bool phone() const { return !device_.platform.tablet; }

    platform::Engine& engine_;
    NativeAdDescription description_;
    nativeinfo::NativeInputs device_;
    mv::TablePtr native_;
    bool inited_ = false;
    NativeAdSettings settings_;
    BannerSize bannerSize_;
    BannerAnswer bannerAnswer_;
    InterstitialAnswer interstitialAnswer_;
    RewardCallback reward_;
    // The functions handed to the native module, made once; they hold the adapter weakly.
    mv::Value router_, signal_, rewardPayer_, videoStart_, videoStop_, forwarder_;
};

}  // namespace mvlibrary::ads
