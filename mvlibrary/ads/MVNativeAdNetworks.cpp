// The sixteen networks over MVN natives, one description each, and their module registrations.
#include "mvlibrary/ads/MVNativeAdNetwork.h"
#include "platform/core/Modules.h"

#include <string>

namespace mvlibrary::ads {

namespace {

using S = SetUpCall;
using Args = std::vector<mv::Value>;
using Inputs = nativeinfo::NativeInputs;

// The publisher values that two networks' native modules take with every set-up.
constexpr const char* kJumpTapPublisherAlias = "pa_mirvo_gamestudi";
constexpr double kSmaatoPublisherId = 581362957;

// Takes the module name from the description, so a block must set d.module before d.requirement,
// or the message would name nothing. The networks with one pair of ids for both device classes use
// it.
std::string anyIdMessage(const std::string& module) {
    return "MVAds :: Error :: " + module + " requires at least a bannerId or an interstitialId";
}
// The wording for the networks with Ids::ByDeviceClass, where a banner and an interstitial id for
// each of two device classes make four parameters.
std::string oneOfFourMessage(const std::string& module) {
    return "MVAds :: Error :: " + module + " requires at least one bannerId or one interstitialId";
}

// The phone rule on a phone, the tablet rule on a tablet.
std::function<BannerSize(const NativeAdSettings&, const Inputs&)>
sized(BannerSize phone, BannerSize (*tablet)(const std::string&)) {
    // The closure outlives this call inside the description, so it copies both the phone size and
    // the function pointer. The tablet rule must be a lambda without captures, since only such a
    // lambda converts to a plain function pointer.
    return [phone, tablet](const NativeAdSettings& s, const Inputs& d) {
        return scaleBannerSize(d.platform.tablet ? tablet(s.sizeChoice) : phone, d);
    };
}
// The size stays 320 by 50 content units on every device. The unused parameters are there only to
// fit the type of bannerSize.
BannerSize unscaled(const NativeAdSettings&, const Inputs&) {
    return {320, 50};
}

// On a phone the size choice is ignored and the native module gets "phone"; on a tablet it gets
// the choice as read, for example "smallBanner".
mv::Value sizeName(const BannerCall& c) {
    return c.phone ? mv::Value("phone") : mv::Value(c.settings.sizeChoice);
}

Requirement anyId(std::string message) {
    return {Requirement::Kind::AnyId, {}, Tested::SetUp, std::move(message)};
}
// Unlike anyId, which is tested by the set-up call, the moment of the test is left to the caller,
// because the networks with required keys differ in it.
Requirement keys(std::vector<std::string> keys, Tested tested, std::string message) {
    return {Requirement::Kind::Keys, std::move(keys), tested, std::move(message)};
}

// Each block fills a fresh description in its own scope, so a column it does not mention keeps the
// default from the struct: guard First, answers ByKind, no signal, no banner and no rewarded
// videos. Nothing carries over from the block before.
std::vector<NativeAdDescription> describe() {
    std::vector<NativeAdDescription> all;

    {
        NativeAdDescription d;
        d.module = "MVAdX", d.native = "MVNAdX", d.key = "adx";
        d.ids = Ids::Plain;
        d.sizeParam = "tabletBannerSize", d.sizeDefault = "smallBanner";
        d.requirement = anyId(anyIdMessage(d.module));
        // Both ids are passed although the requirement is met by one of them, so the native module
        // has to cope with the other being unset.
        d.initArgs = [](const NativeAdSettings& s) { return Args{s.bannerId, s.interstitialId}; };
        d.setUp = {S::Init, S::WillBlock, S::AdsLoaded, S::Autorefresh};
        d.clicks = Clicks::Each;
        d.signal = Signal::WillBlock;
        d.bannerSize = sized({320, 50}, [](const std::string& c) {
            // Any choice other than "smallBanner" takes the 728 by 90 size, a misspelt one
            // included. MVJumpTap tests the other way round, so there an unknown choice gives the
            // small size.
            return c == "smallBanner" ? BannerSize{480, 60} : BannerSize{728, 90};
        });
        d.bannerArgs = [](const BannerCall& c) { return Args{c.native.x, c.native.y, sizeName(c)}; };
        // A set-up with only an interstitial id passes the requirement above, so a banner request
        // needs a test of its own id. WhenIdSet does the same for interstitials when only the
        // banner id was given.
        d.bannerNeedsId = true;
        d.interstitial = InterstitialCalls::WhenIdSet;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVAmazonAds", d.native = "MVNAmazonAds", d.key = "amazon";
        d.sizeParam = "tabletBannerSize", d.sizeDefault = "smallBanner";
        d.requirement = keys({"appId"}, Tested::SetUp, "MVAds :: Error :: MVAmazonAds requires appId");
        d.initArgs = [](const NativeAdSettings& s) { return Args{s.params->get("appId")}; };
        d.setUp = {S::Init, S::FakeSuspend, S::AdsLoaded};
        d.signal = Signal::Suspend;
        d.bannerSize = sized({320, 50}, [](const std::string& c) {
            return c == "smallBanner" ? BannerSize{600, 90} : BannerSize{728, 90};
        });
        // The native module places the banner itself from content units.
        d.bannerArgs = [](const BannerCall& c) {
            // Takes c.content, not c.native: passing the native position would subtract the origin
            // and apply the device scale before the module does its own placing.
            return Args{c.content.x, c.content.y, c.phone, c.settings.sizeChoice};
        };
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVAppLovin", d.native = "MVNAppLovin", d.key = "applovin";
        d.paramsOptional = true;
        d.setUp = {S::Init, S::AdsLoaded, S::IncentivizedClosed, S::VideoCallbacks, S::Autorefresh};
        d.clicks = Clicks::Each;
        d.bannerSize = unscaled;
        // The literal 320 and 50 repeat the size that unscaled gives for the anchor move. Change
        // both together, or the banner is placed for one size and requested in another.
        d.bannerArgs = [](const BannerCall& c) { return Args{c.native.x, c.native.y, 320, 50}; };
        d.interstitial = InterstitialCalls::Plain;
        // Depends on IncentivizedClosed in the set-up list: the reward payer registered there is
        // what pays the kept callback. Without that entry no close report would lead to a payment.
        d.rewarded = Rewarded::Direct;
        d.preloadVideoSetup = true;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVChartboost", d.native = "MVNChartboost", d.key = "chartboost";
        // Tested by every call, so an init call after the set-up must still carry both keys, even
        // though it no longer sets the native module up.
        d.requirement = keys({"appId", "appSignature"}, Tested::EveryCall, "MVChartboost - missing app info");
        d.initArgs = [](const NativeAdSettings& s) {
            return Args{s.params->get("appId"), s.params->get("appSignature")};
        };
        d.setUp = {S::Init, S::AdsLoaded, S::ClickAndClose};
        d.guard = Guard::FirstWithNative;
        // The functions travel only through the ClickAndClose entry of the set-up list. Because
        // the guard here lets one call set up, click and close functions given to later init calls
        // do not reach the native module; with MVPlayhaven's guard Every they do.
        d.clicks = Clicks::InSetUp;
        d.answers = Answers::Interstitial;
        d.interstitial = InterstitialCalls::Tag;
        d.rewarded = Rewarded::Forwarding;
        d.moreGames = true;
        // Goes with the guard FirstWithNative: while the native module is absent the adapter
        // counts as not set up, and the caller learns that from the answer of init.
        d.initAnswersSetUp = true;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVFlurryAds", d.native = "MVNFlurryAds", d.key = "flurryads";
        d.ids = Ids::Plain;
        d.requirement = anyId(anyIdMessage(d.module));
        d.initArgs = [](const NativeAdSettings& s) {
            // An absent testMode becomes false, so the native init gets a definite third argument;
            // a value that is present is passed on unchanged.
            const mv::Value testMode = s.params->get("testMode");
            return Args{s.bannerId, s.interstitialId, testMode.isNil() ? mv::Value(false) : testMode};
        };
        d.setUp = {S::Init, S::AdsLoaded, S::Autorefresh};
        d.clicks = Clicks::Each;
        // Only the height places this banner: 50 on a phone, 90 times the vertical content scale on a
        // tablet (doubled on a small-scale iPad), no density factor.
        d.bannerSize = [](const NativeAdSettings&, const Inputs& in) {
            if (!in.platform.tablet) return BannerSize{320, 50};
            double h = 90 * in.contentScaleY;
            // The horizontal scale decides about the doubling although only the height is
            // computed. With both scales at 0.5 the height is 90 * 0.5 = 45; with both at 0.25 it
            // is 22.5, doubled to 45 again.
            if (in.platform.iPad && in.contentScaleX < 0.3) h *= 2;
            return BannerSize{320, h};
        };
        d.anchorMovesYOnly = true;
        d.bannerArgs = [](const BannerCall& c) {
            const mv::Value position = c.settings.params->get("bannerPosition");
            // The x is fixed at 0, whatever position was requested; the horizontal place is left
            // to the bannerPosition text. That text is looked up in the kept parameters at each
            // request.
            return Args{0, c.native.y, position.isNil() ? mv::Value("TopBanner") : position};
        };
        d.bannerNeedsId = true;
        d.interstitial = InterstitialCalls::WhenIdSet;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVInMobi", d.native = "MVNInMobi", d.key = "inmobi";
        d.sizeParam = "tabletBannerSize", d.sizeDefault = "smallBanner";
        // Without the native module a missing appId goes unnoticed here, unlike MVAmazonAds, whose
        // SetUp test fails in both cases.
        d.requirement = keys({"appId"}, Tested::SetUpNative, "MVAds :: Error :: MVInMobi requires appId");
        d.validate = [](const NativeAdSettings& s) {
            const std::string& c = s.sizeChoice;
            // The comparison is exact, including case. "phone" is a valid choice on a tablet too,
            // and the default "smallBanner" passes, so an absent parameter does not fail.
            if (c == "phone" || c == "smallBanner" || c == "largeBanner") return;
            throw ConfigurationError(
                "MVAds :: Error :: MVInMobi received unknown bannerSize: " + c +
                " (tablet: " + (s.tablet ? "true" : "false") +
                ", info.tabletBannerSize: " + s.params->get("tabletBannerSize").toString() + ")");
        };
        d.initArgs = [](const NativeAdSettings& s) { return Args{s.params->get("appId")}; };
        d.setUp = {S::Init, S::AdsLoaded, S::FakeSuspend, S::Autorefresh};
        // The signal column is independent of the registering call: this network registers through
        // FakeSuspend, yet the function it hands over does the will-block work. MVLeadbolt,
        // MVMMedia, MVMobileCore and MVSmaato combine the two in the same way.
        d.signal = Signal::WillBlock;
        d.bannerSize = sized({320, 50}, [](const std::string& c) {
            if (c == "phone") return BannerSize{320, 50};
            // The validate function above has let only three choices through, so what remains for
            // the last size is "largeBanner".
            return c == "smallBanner" ? BannerSize{468, 60} : BannerSize{728, 90};
        });
        d.bannerArgs = [](const BannerCall& c) { return Args{c.native.x, c.native.y, sizeName(c)}; };
        d.interstitial = InterstitialCalls::Plain;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVJumpTap", d.native = "MVNJumpTap", d.key = "jumptap";
        d.ids = Ids::ByDeviceClass;
        d.sizeParam = "bannerSize", d.sizeDefault = "smallBanner";
        d.requirement = anyId(oneOfFourMessage(d.module));
        d.initArgs = [](const NativeAdSettings& s) {
            // The requirement covers the ids only, so appId is passed on as the parameters hold
            // it, set or not.
            return Args{kJumpTapPublisherAlias, s.params->get("appId"), s.bannerId, s.interstitialId};
        };
        d.setUp = {S::Init, S::AdsLoaded, S::FakeSuspend, S::Autorefresh};
        d.clicks = Clicks::Each;
        d.signal = Signal::Suspend;
        d.bannerSize = sized({320, 50}, [](const std::string& c) {
            return c == "largeBanner" ? BannerSize{728, 90} : BannerSize{468, 60};
        });
        d.bannerArgs = [](const BannerCall& c) {
            return Args{c.native.x, c.native.y, c.phone, c.settings.sizeChoice};
        };
        d.bannerNeedsId = true;
        d.interstitial = InterstitialCalls::WhenIdSet;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVLeadbolt", d.native = "MVNLeadbolt", d.key = "leadbolt";
        d.requirement = keys({"appId"}, Tested::SetUpNative, "MVAds :: Error :: MVLeadbolt requires appId");
        d.initArgs = [](const NativeAdSettings& s) { return Args{s.params->get("appId")}; };
        d.setUp = {S::Init, S::AdsLoaded, S::FakeSuspend};
        d.signal = Signal::WillBlock;
        // No bannerArgs are given, so the network has no banner role and bannerSize can stay empty
        // as well. The same holds for MVChartboost, MVMobileCore, MVPlayhaven and MVVungle.
        d.interstitial = InterstitialCalls::Plain;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVMMedia", d.native = "MVNMMedia", d.key = "mmedia";
        d.ids = Ids::Plain;
        d.sizeParam = "tabletBannerSize", d.sizeDefault = "smallBanner";
        d.requirement = anyId(anyIdMessage(d.module));
        d.initArgs = [](const NativeAdSettings& s) { return Args{s.bannerId, s.interstitialId}; };
        d.setUp = {S::Init, S::FakeSuspend, S::AdsLoaded, S::Autorefresh};
        d.clicks = Clicks::Each;
        d.signal = Signal::WillBlock;
        d.bannerSize = sized({320, 50}, [](const std::string& c) {
            return c == "smallBanner" ? BannerSize{480, 60} : BannerSize{728, 90};
        });
        d.bannerArgs = [](const BannerCall& c) {
            return Args{c.native.x, c.native.y, c.phone, c.settings.sizeChoice};
        };
        d.bannerNeedsId = true;
        d.interstitial = InterstitialCalls::WhenIdSet;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVMoPub", d.native = "MVNMoPub", d.key = "mopub";
        d.ids = Ids::ByDeviceClass;
        d.requirement = anyId(oneOfFourMessage(d.module));
        // The native module is initialised for interstitials only; banners need no set-up.
        d.initArgs = [](const NativeAdSettings& s) -> std::optional<Args> {
            // With only a banner id the requirement is met but init is left out. The lambda spells
            // out its return type because nullopt and Args would not deduce to one type.
            if (!isSet(s.interstitialId)) return std::nullopt;
            return Args{s.interstitialId, s.appstoreID};
        };
        d.setUp = {S::Init, S::AdsLoaded, S::Autorefresh};
        d.bannerSize = sized({320, 50}, [](const std::string&) { return BannerSize{728, 90}; });
        d.bannerArgs = [](const BannerCall& c) {
            // The banner id goes along with each request, since the init above carries only the
            // interstitial id.
            return Args{c.native.x, c.native.y, c.settings.bannerId, c.phone};
        };
        d.bannerNeedsId = true;
        d.interstitial = InterstitialCalls::WhenIdSet;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVMobclix", d.native = "MVNMobclix", d.key = "mobclix";
        // There is no default here: when neither parameter is given the choice stays empty, and
        // the init arguments and the size rule below both allow for that.
        d.sizeParam = "ipadBannerSize", d.sizeFallbackParams = {"tabletBannerSize"};
        d.initArgs = [](const NativeAdSettings& s) {
            const mv::Value id = s.params->get("applicationId");
            // The native init gets a second argument only on a tablet with a choice; a phone
            // passes the id alone, even if a size parameter is present.
            if (s.tablet && !s.sizeChoice.empty()) return Args{id, s.sizeChoice};
            return Args{id};
        };
        d.setUp = {S::Init, S::AdsLoaded, S::Autorefresh};
        // Every init call repeats the whole set-up list, so the native init and the registration
        // of the answer router must bear being called again.
        d.guard = Guard::Every;
        d.answers = Answers::Banner;
        d.bannerSize = [](const NativeAdSettings& s, const Inputs& in) {
            if (!in.platform.tablet) return BannerSize{320, 50};
            if (s.sizeChoice == "largeBanner") return scaleBannerSize({728, 90}, in);
            // An iPad without "largeBanner" is scaled per axis with no doubling for small scales:
            // at 0.5 the size is 234 by 30, at 0.25 it is 117 by 15. Other tablets fall through to
            // 320 by 50 unscaled.
            if (in.platform.iPad) return BannerSize{468 * in.contentScaleX, 60 * in.contentScaleY};
            return BannerSize{320, 50};
        };
        d.bannerArgs = [](const BannerCall& c) { return Args{c.native.x, c.native.y}; };
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVMobileCore", d.native = "MVNMobileCore", d.key = "mobilecore";
        d.readsParams = false;
        d.setUp = {S::Init, S::AdsLoaded, S::FakeSuspend};
        d.signal = Signal::WillBlock;
        d.interstitial = InterstitialCalls::Plain;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVPlayhaven", d.native = "MVNPlayhaven", d.key = "playhaven";
        d.requirement = keys({"appToken", "appSecret"}, Tested::EveryCall,
                             "MVAds :: Error :: MVPlayhaven requires appToken and appSecret");
        d.initArgs = [](const NativeAdSettings& s) {
            return Args{s.params->get("appToken"), s.params->get("appSecret")};
        };
        d.setUp = {S::Init, S::AdsLoaded, S::ClickAndClose};
        d.guard = Guard::Every;
        d.clicks = Clicks::InSetUp;
        d.answers = Answers::Interstitial;
        d.interstitial = InterstitialCalls::LowerCaseTag;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        // The three names do not derive from each other here: the native record lacks the "Native"
        // ending of the module, and the key has a form of its own.
        d.module = "MVRevMobNative", d.native = "MVNRevMob", d.key = "revmob_native";
        d.sizeParam = "tabletBannerSize", d.sizeDefault = "smallBanner";
        d.initArgs = [](const NativeAdSettings& s) {
            // The size choice is given once at init, because the banner call below carries only a
            // position.
            return Args{s.params->get("applicationId"), s.sizeChoice};
        };
        d.setUp = {S::Init, S::AdsLoaded};
        d.bannerSize = [](const NativeAdSettings& s, const Inputs& in) {
            // Only a large banner on a tablet is scaled; a small one keeps 320 by 50 content
            // units, as on a phone.
            if (in.platform.tablet && s.sizeChoice == "largeBanner") return scaleBannerSize({768, 90}, in);
            return BannerSize{320, 50};
        };
        d.bannerArgs = [](const BannerCall& c) { return Args{c.native.x, c.native.y}; };
        d.interstitial = InterstitialCalls::Plain;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVSmaato", d.native = "MVNSmaato", d.key = "smaato";
        d.ids = Ids::ByDeviceClass;
        d.requirement = anyId(oneOfFourMessage(d.module));
        // No interstitial id reaches the native module: the id only decides whether a request does.
        d.initArgs = [](const NativeAdSettings& s) { return Args{kSmaatoPublisherId, s.bannerId}; };
        // The list is the order of the native calls. Here Autorefresh precedes AdsLoaded, while
        // the other networks that have both register the answer router first.
        d.setUp = {S::Init, S::FakeSuspend, S::Autorefresh, S::AdsLoaded};
        d.clicks = Clicks::Each;
        d.signal = Signal::WillBlock;
        d.bannerSize = sized({320, 50}, [](const std::string&) { return BannerSize{728, 90}; });
        d.bannerArgs = [](const BannerCall& c) { return Args{c.native.x, c.native.y, c.phone}; };
        d.bannerNeedsId = true;
        d.interstitial = InterstitialCalls::WhenIdSet;
        all.push_back(std::move(d));
    }
    {
        NativeAdDescription d;
        d.module = "MVVungle", d.native = "MVNVungle", d.key = "vungle";
        d.requirement = keys({"appId"}, Tested::EveryCall, "MVVungle - missing app info");
        d.initArgs = [](const NativeAdSettings& s) { return Args{s.params->get("appId")}; };
        d.setUp = {S::Init, S::AdsLoaded, S::IncentivizedClosed, S::VideoCallbacks};
        // With the guard First later init calls skip the set-up, yet their click and close
        // functions still replace the earlier ones. That is why ClickAndClose is not in the list
        // above.
        d.clicks = Clicks::EachAfterSetUpCloseFirst;
        d.answers = Answers::Interstitial;
        d.interstitial = InterstitialCalls::TagWithoutCache;
        d.rewarded = Rewarded::Direct;
        all.push_back(std::move(d));
    }
    return all;
}

}  // namespace

const std::vector<NativeAdDescription>& nativeAdDescriptions() {
    // Built at the first call and constant from then on, so references and pointers into it stay
    // valid until the program ends.
    static const std::vector<NativeAdDescription> all = describe();
    return all;
}

// An exact, case-sensitive search by module name without the "mvlibrary.MVNatives." prefix. The
// pointer refers into the static list, so the caller must not delete it.
const NativeAdDescription* nativeAdDescription(std::string_view module) {
    for (const auto& d : nativeAdDescriptions())
        if (d.module == module) return &d;
    return nullptr;
}

namespace {

platform::ModuleLoader loaderFor(const char* module) {
    // The closure keeps the pointer, not a copy of the text, so callers must pass a string that
    // lives as long as the program, as the literals below do. The lookup waits until the loader
    // runs, so registering does not build the descriptions.
    return [module](platform::Engine& engine) {
        const NativeAdDescription* d = nativeAdDescription(module);
        mv::check(d != nullptr, std::string("MVAds : no description of ") + module);
        return mv::Value(MVNativeAdNetwork::load(engine, *d));
    };
}

// These objects exist for the effect of their constructors during static initialisation. A new
// network needs a block in describe and a line here, and the name given to loaderFor must equal
// d.module exactly, or the lookup finds nothing when the module loads.
const platform::RegisterModule adx("mvlibrary.MVNatives.MVAdX", loaderFor("MVAdX"));
const platform::RegisterModule amazon("mvlibrary.MVNatives.MVAmazonAds", loaderFor("MVAmazonAds"));
const platform::RegisterModule applovin("mvlibrary.MVNatives.MVAppLovin", loaderFor("MVAppLovin"));
const platform::RegisterModule chartboost("mvlibrary.MVNatives.MVChartboost", loaderFor("MVChartboost"));
const platform::RegisterModule flurry("mvlibrary.MVNatives.MVFlurryAds", loaderFor("MVFlurryAds"));
const platform::RegisterModule inmobi("mvlibrary.MVNatives.MVInMobi", loaderFor("MVInMobi"));
const platform::RegisterModule jumptap("mvlibrary.MVNatives.MVJumpTap", loaderFor("MVJumpTap"));
const platform::RegisterModule leadbolt("mvlibrary.MVNatives.MVLeadbolt", loaderFor("MVLeadbolt"));
const platform::RegisterModule mmedia("mvlibrary.MVNatives.MVMMedia", loaderFor("MVMMedia"));
const platform::RegisterModule mopub("mvlibrary.MVNatives.MVMoPub", loaderFor("MVMoPub"));
const platform::RegisterModule mobclix("mvlibrary.MVNatives.MVMobclix", loaderFor("MVMobclix"));
const platform::RegisterModule mobilecore("mvlibrary.MVNatives.MVMobileCore", loaderFor("MVMobileCore"));
const platform::RegisterModule playhaven("mvlibrary.MVNatives.MVPlayhaven", loaderFor("MVPlayhaven"));
const platform::RegisterModule revmob("mvlibrary.MVNatives.MVRevMobNative", loaderFor("MVRevMobNative"));
const platform::RegisterModule smaato("mvlibrary.MVNatives.MVSmaato", loaderFor("MVSmaato"));
const platform::RegisterModule vungle("mvlibrary.MVNatives.MVVungle", loaderFor("MVVungle"));

}  // namespace

}  // namespace mvlibrary::ads
