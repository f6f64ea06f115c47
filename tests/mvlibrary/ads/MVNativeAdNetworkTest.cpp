/*
 * Checks one native advertising module class against the description of each network, recording
 * the calls it makes to a fake native module. A module is loaded or made for an engine,
 * initialised with its parameters, and only then asked for banners or interstitials.
 * Initialisation registers functions with the native side; the tests fire those to play its
 * answers, then run a frame or a poll, because the answers are delivered later and not inside the
 * native call. Expected calls are mostly compared as text, so their order and their arguments both
 * count.
 */
#include "mvlibrary/ads/MVNativeAdNetwork.h"

#include "mvlibrary/ads/AdsRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using mvlibrary::ads::AdNetworkModule;
using mvlibrary::ads::BannerAnchor;
using mvlibrary::ads::ConfigurationError;
using mvlibrary::ads::MVNativeAdNetwork;
using mvlibrary::ads::nativeAdDescription;
using mvlibrary::ads::nativeAdDescriptions;
using testing_support::AdsRig;
using testing_support::callsText;
using testing_support::device;
using testing_support::params;

// These do nothing when called. The tests only look at whether a function was passed or not, which
// decides whether the click and close registrations appear among the native calls.
const mvlibrary::ads::Action kClick = [] {};
const mvlibrary::ads::Action kClose = [] {};

// Set-up: the native calls of one or two init calls, in order, or the configuration error.
TEST(NativeAdNetworks, SetUpCallsFollowEachNetworksRow) {
    struct Case {
        const char* module;
        const char* params;  // JSON; "null" for no record
        // When false, no fake is installed and the module has to work, or report its error,
        // without its native side.
        bool native;
        std::vector<bool> clicks;  // one init per entry: with the click and close functions or not
        const char* calls;
        // Empty when the set-up is expected to succeed; otherwise the whole text of the exception.
        const char* error;
    };
    const std::string clickClose = "registerDidClickCallback(fn) registerDidCloseCallback(fn)";
    // Calls are written in order with a space between them, and a parameter that was not given
    // shows as nil: AdX with only a bannerId of b gives init(b,nil). Rows with an error expect no
    // calls, so requirements must be tested before anything native is touched. Rows with two init
    // calls show what is repeated: Chartboost does everything once, Vungle repeats only the click
    // and close functions, Playhaven and Mobclix start over. JumpTap accepts a tablet interstitial
    // id as enough, yet passes nil for it here.
    const Case cases[] = {
        // The interstitial manager first: its functions reach the native module before its init.
        {"MVAdX",
         R"({"bannerId":"b","interstitialId":"i"})",
         true,
         {true},
         "registerDidClickCallback(fn) registerDidCloseCallback(fn) init(b,i) "
         "registerWillBlockUICallback(fn) "
         "registerAdsLoadedCallback(fn) setAutorefresh(false)",
         ""},
        // The banner rotation first: set up once; the later init only registers the functions.
        {"MVAdX",
         R"({"bannerId":"b","autorefresh":true})",
         true,
         {false, true},
         "init(b,nil) registerWillBlockUICallback(fn) registerAdsLoadedCallback(fn) setAutorefresh(true) "
         "registerDidClickCallback(fn) registerDidCloseCallback(fn)",
         ""},
        {"MVAdX",
         "{}",
         true,
         {true},
         "",
         "MVAds :: Error :: MVAdX requires at least a bannerId or an interstitialId"},
        {"MVAdX",
         "{}",
         false,
         {false},
         "",
         "MVAds :: Error :: MVAdX requires at least a bannerId or an interstitialId"},
        {"MVAdX",
         "null",
         true,
         {false},
         "",
         "MVAds :: Error :: MVAdX requires at least a bannerId or an interstitialId"},
        {"MVAmazonAds",
         R"({"appId":"a"})",
         true,
         {true},
         "init(a) registerFakeSuspend(fn) registerAdsLoadedCallback(fn)",
         ""},
        {"MVAmazonAds", "{}", false, {false}, "", "MVAds :: Error :: MVAmazonAds requires appId"},
        {"MVAppLovin",
         "null",
         true,
         {true},
         "registerDidClickCallback(fn) registerDidCloseCallback(fn) init() registerAdsLoadedCallback(fn) "
         "registerIncentivizedClosedCallback(fn) registerVideoCallbacks(fn,fn) setAutorefresh(false)",
         ""},
        {"MVChartboost",
         R"({"appId":"a","appSignature":"s"})",
         true,
         {true, true},
         "init(a,s) registerAdsLoadedCallback(fn) registerDidClickCallback(fn) registerDidCloseCallback(fn)",
         ""},
        {"MVChartboost", R"({"appId":"a"})", false, {false}, "", "MVChartboost - missing app info"},
        {"MVFlurryAds",
         R"({"interstitialId":"i","testMode":true})",
         true,
         {true},
         "registerDidClickCallback(fn) registerDidCloseCallback(fn) init(nil,i,true) "
         "registerAdsLoadedCallback(fn) "
         "setAutorefresh(false)",
         ""},
        {"MVFlurryAds",
         R"({"appId":"a"})",
         false,
         {false},
         "",
         "MVAds :: Error :: MVFlurryAds requires at least a bannerId or an interstitialId"},
        {"MVInMobi",
         R"({"appId":"a","autorefresh":true})",
         true,
         {true},
         "init(a) registerAdsLoadedCallback(fn) registerFakeSuspend(fn) setAutorefresh(true)",
         ""},
        {"MVInMobi", "{}", true, {false}, "", "MVAds :: Error :: MVInMobi requires appId"},
        {"MVInMobi", "{}", false, {false}, "", ""},  // tested only with the native module
        {"MVJumpTap",
         R"({"phoneBannerId":"pb","tabletInterstitialId":"ti","appId":"a"})",
         true,
         {true},
         "registerDidClickCallback(fn) registerDidCloseCallback(fn) init(pa_mirvo_gamestudi,a,pb,nil) "
         "registerAdsLoadedCallback(fn) registerFakeSuspend(fn) setAutorefresh(false)",
         ""},
        {"MVJumpTap",
         R"({"appId":"a"})",
         true,
         {false},
         "",
         "MVAds :: Error :: MVJumpTap requires at least one bannerId or one interstitialId"},
        {"MVLeadbolt",
         R"({"appId":"a"})",
         true,
         {true},
         "init(a) registerAdsLoadedCallback(fn) registerFakeSuspend(fn)",
         ""},
        {"MVLeadbolt", "{}", true, {false}, "", "MVAds :: Error :: MVLeadbolt requires appId"},
        {"MVLeadbolt", "{}", false, {false}, "", ""},
        {"MVMMedia",
         R"({"bannerId":"b"})",
         true,
         {true},
         "registerDidClickCallback(fn) registerDidCloseCallback(fn) init(b,nil) registerFakeSuspend(fn) "
         "registerAdsLoadedCallback(fn) setAutorefresh(false)",
         ""},
        {"MVMMedia",
         "{}",
         false,
         {false},
         "",
         "MVAds :: Error :: MVMMedia requires at least a bannerId or an interstitialId"},
        // Banner ids only: no native init at all.
        {"MVMoPub",
         R"({"phoneBannerId":"pb"})",
         true,
         {true},
         "registerAdsLoadedCallback(fn) setAutorefresh(false)",
         ""},
        {"MVMoPub",
         R"({"phoneInterstitialId":"pi"})",
         true,
         {false},
         "init(pi,947310265) registerAdsLoadedCallback(fn) setAutorefresh(false)",
         ""},
        {"MVMoPub",
         "{}",
         false,
         {false},
         "",
         "MVAds :: Error :: MVMoPub requires at least one bannerId or one interstitialId"},
        // Every call sets it up again.
        {"MVMobclix",
         R"({"applicationId":"m","tabletBannerSize":"largeBanner"})",
         true,
         {false, true},
         "init(m) registerAdsLoadedCallback(fn) setAutorefresh(false) init(m) registerAdsLoadedCallback(fn) "
         "setAutorefresh(false)",
         ""},
        {"MVMobclix", "null", false, {false}, "", "MVAds :: Error :: MVMobclix requires networkParams"},
        {"MVMobileCore",
         "null",
         true,
         {true},
         "init() registerAdsLoadedCallback(fn) registerFakeSuspend(fn)",
         ""},
        {"MVPlayhaven",
         R"({"appToken":"t","appSecret":"s"})",
         true,
         {true, true},
         "init(t,s) registerAdsLoadedCallback(fn) registerDidClickCallback(fn) registerDidCloseCallback(fn) "
         "init(t,s) registerAdsLoadedCallback(fn) registerDidClickCallback(fn) registerDidCloseCallback(fn)",
         ""},
        {"MVPlayhaven",
         R"({"appToken":"t"})",
         false,
         {false},
         "",
         "MVAds :: Error :: MVPlayhaven requires appToken and appSecret"},
        {"MVRevMobNative",
         R"({"applicationId":"r"})",
         true,
         {true},
         "init(r,smallBanner) registerAdsLoadedCallback(fn)",
         ""},
        // No interstitial id reaches the native module.
        {"MVSmaato",
         R"({"phoneBannerId":"pb","phoneInterstitialId":"pi"})",
         true,
         {true},
         "registerDidClickCallback(fn) registerDidCloseCallback(fn) init(581362957,pb) "
         "registerFakeSuspend(fn) "
         "setAutorefresh(false) registerAdsLoadedCallback(fn)",
         ""},
        {"MVSmaato",
         R"({"appId":"a"})",
         false,
         {false},
         "",
         "MVAds :: Error :: MVSmaato requires at least one bannerId or one interstitialId"},
        // After the set-up on every call that carries them, close first.
        {"MVVungle",
         R"({"appId":"v"})",
         true,
         {true, true},
         "init(v) registerAdsLoadedCallback(fn) registerIncentivizedClosedCallback(fn) "
         "registerVideoCallbacks(fn,fn) "
         "registerDidCloseCallback(fn) registerDidClickCallback(fn) registerDidCloseCallback(fn) "
         "registerDidClickCallback(fn)",
         ""},
        {"MVVungle", "{}", false, {false}, "", "MVVungle - missing app info"},
    };
    for (const Case& c : cases) {
        AdsRig rig;
        const auto* d = nativeAdDescription(c.module);
        ASSERT_NE(d, nullptr) << c.module;
        std::shared_ptr<platform::FakeNativeModule> fake;
        // Installed before the module is loaded, so that loading finds the fake as the native
        // side.
        if (c.native) fake = rig.engine.nativeModules().installFake(d->native);
        auto module = rig.load(c.module);
        ASSERT_NE(module, nullptr) << c.module;
        std::string error;
        // All init calls of a row share one try block, so the first error ends the row and the
        // calls made before it are still compared below.
        try {
            for (bool withClicks : c.clicks)
                (void)module->init(params(c.params), withClicks ? kClick : nullptr,
                                   withClicks ? kClose : nullptr);
        } catch (const ConfigurationError& e) {
            error = e.what();
        }
        const std::string what = std::string(c.module) + " " + c.params;
        EXPECT_EQ(error, c.error) << what;
        // With no fake there is nothing to record and the text is empty, which is why rows without
        // a native module leave their calls empty.
        EXPECT_EQ(fake ? callsText(*fake) : std::string(), c.calls) << what;
    }
}

// A first good init must not let a later one with missing parameters pass. These three networks
// test their requirements on every call, with or without the native module. The shared parameter
// record holds the keys of all three, and each takes its own.
TEST(NativeAdNetworks, RequirementsTestedOnEveryCallFailLaterCallsToo) {
    for (const char* module : {"MVChartboost", "MVPlayhaven", "MVVungle"}) {
        for (bool native : {true, false}) {
            AdsRig rig;
            std::shared_ptr<platform::FakeNativeModule> fake;
            if (native) fake = rig.engine.nativeModules().installFake(nativeAdDescription(module)->native);
            auto m = rig.load(module);
            (void)m->init(params(R"({"appId":"a","appSignature":"s","appToken":"t","appSecret":"x"})"));
            // Taken after the good init, so that only calls made by the failing one could change
            // it. The click and close functions passed there must not be registered before the
            // error is raised.
            const std::size_t before = fake ? fake->calls().size() : 0;
            EXPECT_THROW((void)m->init(params("{}"), kClick, kClose), ConfigurationError) << module;
            if (fake) {
                EXPECT_EQ(fake->calls().size(), before) << module << ": a native call before the error";
            }
        }
    }
}

// The result has three states: false when Chartboost has no native module, true once it is set up,
// and no value at all from AdX, which does not report this. Callers must therefore tell an empty
// result from false.
TEST(NativeAdNetworks, ChartboostAnswersWhetherItIsSetUpAndSetsUpOnce) {
    const auto good = params(R"({"appId":"a","appSignature":"s"})");
    {
        AdsRig rig;
        auto m = rig.load("MVChartboost");
        EXPECT_EQ(m->init(good), std::optional<bool>(false));
    }
    AdsRig rig;
    auto fake = rig.engine.nativeModules().installFake("MVNChartboost");
    auto m = rig.load("MVChartboost");
    // The interstitial manager, the more-games chooser and the rewarded-video chooser.
    EXPECT_EQ(m->init(good, kClick, kClose), std::optional<bool>(true));
    EXPECT_EQ(m->init(good), std::optional<bool>(true));
    EXPECT_EQ(m->init(good), std::optional<bool>(true));
    // Three init calls gave one native init, since the choosers and the manager share the same
    // module object.
    EXPECT_EQ(fake->count("init"), 1u);
    EXPECT_EQ(rig.load("MVAdX")->init(params(R"({"bannerId":"b"})")), std::nullopt);
}

// Pointers are compared, so this is about identity: loading twice in one engine has to give the
// same object, or callbacks and set-up state would be split between copies.
TEST(NativeAdNetworks, OneModuleObjectPerNetworkAndEngine) {
    AdsRig rig;
    EXPECT_EQ(rig.load("MVVungle"), rig.load("MVVungle"));
    EXPECT_NE(rig.load("MVVungle"), rig.load("MVAppLovin"));
    auto entry = mvlibrary::ads::adNetworkEntry("revmob_native");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->module, "MVNatives.MVRevMobNative");
    EXPECT_TRUE(entry->serves(mvlibrary::ads::AdRole::Banner));
    EXPECT_FALSE(entry->serves(mvlibrary::ads::AdRole::Incentivized));
    // The entry's module name starts with "MVNatives.", which is 10 characters, so substr(10)
    // leaves MVRevMobNative, the form that load takes here.
    EXPECT_EQ(rig.load(std::string(entry->module.substr(10))), rig.load("MVRevMobNative"));
    EXPECT_FALSE(mvlibrary::ads::adNetworkEntry("flurryads"));
}

// Without its native module each network prints its line once and then is silent.
TEST(NativeAdNetworks, WithoutTheirNativeModulesTheNetworksPrintOneLineAndNeverAnswer) {
    AdsRig rig;
    auto seen = rig.watch({mvlibrary::kMVWillBlockUI, "kMVAdsWillStartVideo", "kMVAdsDidStopVideo"});
    int answers = 0;
    // Holds enough parameters for every network at once, so that init raises no configuration
    // error and the loop reaches the calls after it.
    const auto all =
        params(R"({"bannerId":"b","interstitialId":"i","appId":"a","appSignature":"s","appToken":"t",
        "appSecret":"x","phoneBannerId":"pb","phoneInterstitialId":"pi","applicationId":"m"})");
    for (const auto& d : nativeAdDescriptions()) {
        auto m = rig.load(d.module);
        ASSERT_NE(m, nullptr) << d.module;
        (void)rig.load(d.module);
        (void)m->init(all, kClick, kClose);
        // From here each operation of the module is called once, and none may fail, print or
        // answer. A caller therefore cannot wait for a reply from a network whose native module is
        // missing.
        m->showBanner(10, 10, BannerAnchor{0.5, 1}, [&](bool, const std::string&) { ++answers; });
        m->showInterstitial("HomeScreen", [&](bool) { ++answers; });
        m->cacheScreen("HomeScreen");
        m->interstitialEnabled(true);
        m->showIncentivizedInterstitial([&](bool) { ++answers; }, true);
        m->additionalIncentivizedSetup(nullptr);
        m->registerMoreGamesClosedListener([&] { ++answers; });
        m->showMoreGames();
        m->hideBanner();
        EXPECT_FALSE(m->hasOfferAvailable()) << d.module;
        EXPECT_EQ(rig.countPrinted("Vexa Enterprise: " + d.native + " missing."), 1u) << d.module;
    }
    // Answers are normally delivered on a later frame, so the zero below would prove little
    // without running some frames first.
    for (int i = 0; i < 5; ++i)
        rig.engine.runFrame();
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(seen->empty());
    // One line for each description and nothing else: the second load, init and the calls after it
    // added no output.
    EXPECT_EQ(rig.printed->size(), nativeAdDescriptions().size());
}

// Banner geometry: the size worked out at set-up and the native position by device.
struct BannerRig {
    // The order of the members matters: the rig is built first and destroyed last, so the engine
    // outlives the module that works on it.
    AdsRig rig;
    std::shared_ptr<platform::FakeNativeModule> fake;
    std::shared_ptr<MVNativeAdNetwork> module;
    // Makes the module directly instead of through load, so that each test can choose the device.
    // The fake is installed before its table is fetched, and init runs here because the banner
    // size is worked out during set-up.
    BannerRig(const char* name, const mvlibrary::nativeinfo::NativeInputs& in, const char* json) {
        const auto* d = nativeAdDescription(name);
        fake = rig.engine.nativeModules().installFake(d->native);
        module =
            MVNativeAdNetwork::make(rig.engine, *d, in, rig.engine.nativeModules().load(d->native).table());
        (void)module->init(params(json));
    }
    // Joins the arguments of the latest native showBanner with commas, for example "0,430,phone".
    // The word "none" keeps a missing call apart from a call without arguments.
    std::string lastBanner() const {
        auto calls = fake->calls("showBanner");
        if (calls.empty()) return "none";
        std::string out;
        for (const auto& a : calls.back().args)
            out += (out.empty() ? "" : ",") + testing_support::argText(a);
        return out;
    }
};

TEST(NativeAdNetworks, BannerSizesAndNativePositionsByDevice) {
    struct Case {
        const char* what;
        const char* module;
        mvlibrary::nativeinfo::NativeInputs device;
        const char* params;
        // The position is given in content coordinates. With an anchor it names that point of the
        // banner, and without one its top left corner.
        double x, y;
        std::optional<BannerAnchor> anchor;
        // The expected banner size in content units, as the caller sees it; the native position
        // below may be on another scale.
        double width, height;
        const char* args;
    };
    // Takes the device by value and returns the changed copy. A negative left edge means that the
    // screen begins to the left of the content, as with letterboxing.
    auto withOrigin = [](mvlibrary::nativeinfo::NativeInputs in, double left, double top) {
        in.screenLeft = left;
        in.screenTop = top;
        return in;
    };
    // The anchor is taken off first: on the iPhone 160 - 0.5 x 320 = 0 and 480 - 1 x 50 = 430.
    // Then the screen edge is removed and the result scaled: on the Android phone (90 + 10) x 1.5
    // = 150 and 60 x 1.5 = 90, and on the iPad 100 and 50 become 200 and 100. Amazon stops after
    // the first step: 100 - 150 = -50 and 50 - 22.5 = 27.5, with neither edge nor scale applied.
    const Case cases[] = {
        {"iPhone, bottom centre", "MVAdX", device("iphone", 0.5, 0.5), R"({"bannerId":"b"})", 160, 480,
         BannerAnchor{0.5, 1}, 320, 50, "0,430,phone"},
        {"desktop takes the iPhone's rules", "MVAdX", withOrigin(device("desktop", 0.5, 0.5), -40, 0),
         R"({"bannerId":"b"})", 0, 0, std::nullopt, 320, 50, "40,0,phone"},
        {"iPad below 0.3", "MVAdX", device("ipad", 0.25, 0.25), R"({"bannerId":"b"})", 100, 50, std::nullopt,
         240, 30, "200,100,smallBanner"},
        {"iPad large", "MVAdX", device("ipad", 0.5, 0.5),
         R"({"bannerId":"b","tabletBannerSize":"largeBanner"})", 100, 50, std::nullopt, 364, 45,
         "200,100,largeBanner"},
        {"Android phone 240 dpi at 2/3", "MVAdX",
         withOrigin(device("android-phone", 2.0 / 3, 2.0 / 3, 240), -10, 0), R"({"bannerId":"b"})", 90, 60,
         std::nullopt, 320, 50, "150,90,phone"},
        {"Android tablet: density and scale", "MVMMedia", device("android-tablet", 0.5, 0.5, 320),
         R"({"bannerId":"b"})", 0, 0, BannerAnchor{1, 1}, 480, 60, "-960,-120,false,smallBanner"},
        {"InMobi phone size on a tablet", "MVInMobi", device("ipad", 0.5, 0.5), R"({"appId":"a",
         "tabletBannerSize":"phone"})",
         0, 0, std::nullopt, 160, 25, "0,0,phone"},
        {"Amazon: content position after the anchor move", "MVAmazonAds",
         withOrigin(device("ipad", 0.25, 0.25), -10, 0), R"({"appId":"a"})", 100, 50, BannerAnchor{0.5, 0.5},
         300, 45, "-50,27.5,false,smallBanner"},
        {"Flurry: the vertical position only", "MVFlurryAds", device("iphone", 1, 1), R"({"bannerId":"b"})",
         160, 320, BannerAnchor{0.5, 1}, 320, 50, "0,270,TopBanner"},
        {"AppLovin: 320 x 50 everywhere", "MVAppLovin", device("ipad", 0.25, 0.25), "{}", 100, 50,
         std::nullopt, 320, 50, "200,100,320,50"},
        {"MoPub: banner id of the device class", "MVMoPub", device("ipad", 0.5, 0.5),
         R"({"phoneBannerId":"pb","tabletBannerId":"tb"})", 10, 10, std::nullopt, 364, 45, "20,20,tb,false"},
        {"JumpTap: phone flag and size name", "MVJumpTap", device("iphone", 1, 1),
         R"({"phoneBannerId":"pb"})", 5, 6, std::nullopt, 320, 50, "5,6,true,smallBanner"},
        {"Smaato: phone flag", "MVSmaato", device("iphone", 1, 1), R"({"phoneBannerId":"pb"})", 5, 6,
         std::nullopt, 320, 50, "5,6,true"},
        {"Mobclix on an iPad: no doubling", "MVMobclix", device("ipad", 0.25, 0.25),
         R"({"applicationId":"m"})", 0, 0, std::nullopt, 117, 15, "0,0"},
        {"RevMob native large on a tablet", "MVRevMobNative", device("ipad", 0.5, 0.5),
         R"({"tabletBannerSize":"largeBanner"})", 0, 0, std::nullopt, 384, 45, "0,0"},
    };
    for (const Case& c : cases) {
        BannerRig b(c.module, c.device, c.params);
        // The size is read before any banner is shown, since callers may lay out the screen around
        // it as soon as init has returned.
        EXPECT_EQ(b.module->bannerSize(), (mvlibrary::ads::BannerSize{c.width, c.height})) << c.what;
        b.module->showBanner(c.x, c.y, c.anchor, [](bool, const std::string&) {});
        EXPECT_EQ(b.lastBanner(), c.args) << c.what;
    }
}

// The size name is tested even on a phone, where a tablet size would not be used, and even without
// a native table. A misspelt setting is thus reported on whichever device it is tried.
TEST(NativeAdNetworks, InMobiRejectsAnUnknownTabletSize) {
    AdsRig rig;
    const auto* d = nativeAdDescription("MVInMobi");
    for (bool tablet : {true, false}) {
        auto m =
            MVNativeAdNetwork::make(rig.engine, *d, device(tablet ? "ipad" : "iphone", 0.5, 0.5), nullptr);
        try {
            (void)m->init(params(R"({"appId":"a","tabletBannerSize":"huge"})"));
            // Reached only when init returns normally, which would otherwise let the test pass
            // without comparing a message.
            ADD_FAILURE() << "no error";
        } catch (const ConfigurationError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("MVAds :: Error :: MVInMobi received unknown bannerSize: huge "
                                  "(tablet: ") +
                          (tablet ? "true" : "false") + ", info.tabletBannerSize: huge)");
        }
    }
}

// The parameters hold only interstitial ids, which is enough for set-up to succeed but leaves
// nothing to ask a banner with. The network has to refuse by itself, at once and with its own key,
// so that the caller can turn to another one.
TEST(NativeAdNetworks, AMissingBannerIdAnswersFalseBeforeShowBannerReturns) {
    for (const char* module : {"MVAdX", "MVFlurryAds", "MVMMedia", "MVJumpTap", "MVMoPub", "MVSmaato"}) {
        BannerRig b(module, device("iphone", 1, 1), R"({"interstitialId":"i","phoneInterstitialId":"pi"})");
        std::vector<std::string> answers;
        b.module->showBanner(0, 0, std::nullopt, [&](bool loaded, const std::string& key) {
            answers.push_back((loaded ? "+" : "-") + key);
        });
        // Stops this test if there is no answer, because the next line reads the first element. No
        // frame has been run, so an answer that was put off would fail here.
        ASSERT_EQ(answers.size(), 1u) << module;
        EXPECT_EQ(answers[0], "-" + nativeAdDescription(module)->key);
        EXPECT_EQ(b.fake->count("showBanner"), 0u) << module;
    }
}

TEST(NativeAdNetworks, AnswersReachTheLastCallbackOfTheirKind) {
    BannerRig b("MVAdX", device("iphone", 1, 1), R"({"bannerId":"b","interstitialId":"i"})");
    std::vector<std::string> log;
    // This callback is replaced by the next request before any answer arrives, so "first" must
    // never appear in the log.
    b.module->showBanner(0, 0, std::nullopt,
                         [&](bool l, const std::string& k) { log.push_back("first " + k); });
    b.module->showBanner(0, 0, std::nullopt, [&](bool l, const std::string& k) {
        log.push_back(std::string(l ? "+" : "-") + k);
    });
    b.module->showInterstitial("HomeScreen",
                               [&](bool l) { log.push_back(l ? "+interstitial" : "-interstitial"); });
    // The first argument is the result and the second says which kind of request it answers. That
    // is how a banner and an interstitial waiting at the same time are told apart.
    b.fake->fireLast("registerAdsLoadedCallback", {true, "banner"});
    b.fake->fireLast("registerAdsLoadedCallback", {false, "interstitial"});
    EXPECT_TRUE(log.empty()) << "answered inside the native call";
    b.rig.engine.runFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"+adx", "-interstitial"}));
    // Not cleared: a late answer reaches the last callback given.
    b.fake->fireLast("registerAdsLoadedCallback", {true, "banner"});
    b.rig.engine.runFrame();
    // The last entry before this was "-interstitial", so finding "+adx" again proves that a new
    // one was added.
    EXPECT_EQ(log.back(), "+adx");
    // A banner request without a callback keeps the one before it.
    b.module->showBanner(0, 0, std::nullopt, nullptr);
    b.fake->fireLast("registerAdsLoadedCallback", {false, "banner"});
    b.rig.engine.runFrame();
    EXPECT_EQ(log.back(), "-adx");
}

// These native modules report only whether the advertisement loaded. Since each serves a single
// kind, the module passes the result to that one: the interstitial callback for the first three
// and the banner callback for Mobclix.
TEST(NativeAdNetworks, AnswersWithoutAKindGoToTheOneRoleTheNativeServes) {
    for (const char* module : {"MVChartboost", "MVPlayhaven", "MVVungle"}) {
        BannerRig b(module, device("iphone", 1, 1), R"({"appId":"a","appSignature":"s","appToken":"t",
            "appSecret":"x"})");
        std::vector<bool> answers;
        b.module->showInterstitial("HomeScreen", [&](bool l) { answers.push_back(l); });
        b.fake->fireLast("registerAdsLoadedCallback", {true});
        b.rig.engine.runFrame();
        EXPECT_EQ(answers, std::vector<bool>{true}) << module;
    }
    BannerRig b("MVMobclix", device("iphone", 1, 1), R"({"applicationId":"m"})");
    std::vector<std::string> answers;
    b.module->showBanner(0, 0, std::nullopt, [&](bool l, const std::string& k) { answers.push_back(k); });
    b.fake->fireLast("registerAdsLoadedCallback", {true});
    b.rig.engine.runFrame();
    EXPECT_EQ(answers, std::vector<std::string>{"mobclix"});
}

// Playhaven gets the tag in lower case and Chartboost as it was given, while AppLovin and AdX get
// no tag. Vungle has no call for caching. AdX with only a banner id, and MoPub on a phone with
// only a tablet interstitial id, have nothing to show and pass on just the enabled flag.
TEST(NativeAdNetworks, InterstitialCallsByNetwork) {
    struct Case {
        const char* module;
        const char* params;
        const char* calls;  // showInterstitial, cacheScreen, interstitialEnabled
    };
    const Case cases[] = {
        {"MVPlayhaven", R"({"appToken":"t","appSecret":"s"})",
         "showInterstitial(gameoverscreen) cacheInterstitial(gameoverscreen) interstitialEnabled(false)"},
        {"MVChartboost", R"({"appId":"a","appSignature":"s"})",
         "showInterstitial(GameOverScreen) cacheInterstitial(GameOverScreen) interstitialEnabled(false)"},
        {"MVVungle", R"({"appId":"a"})", "showInterstitial(GameOverScreen) interstitialEnabled(false)"},
        {"MVAppLovin", "{}", "showInterstitial() cacheInterstitial() interstitialEnabled(false)"},
        {"MVAdX", R"({"interstitialId":"i"})",
         "showInterstitial() cacheInterstitial() interstitialEnabled(false)"},
        {"MVAdX", R"({"bannerId":"b"})", "interstitialEnabled(false)"},
        {"MVMoPub", R"({"tabletInterstitialId":"ti","phoneBannerId":"pb"})", "interstitialEnabled(false)"},
    };
    for (const Case& c : cases) {
        BannerRig b(c.module, device("iphone", 1, 1), c.params);
        // Marks where the set-up calls end, so that the loop below collects only what the three
        // requests added.
        const std::size_t setUp = b.fake->calls().size();
        std::vector<bool> answers;
        b.module->showInterstitial("GameOverScreen", [&](bool l) { answers.push_back(l); });
        b.module->cacheScreen("GameOverScreen");
        b.module->interstitialEnabled(false);
        std::string calls;
        for (std::size_t i = setUp; i < b.fake->calls().size(); ++i) {
            const auto& call = b.fake->calls()[i];
            calls += (calls.empty() ? "" : " ") + call.operation + "(";
            for (std::size_t j = 0; j < call.args.size(); ++j)
                calls += (j ? "," : "") + testing_support::argText(call.args[j]);
            calls += ")";
        }
        EXPECT_EQ(calls, c.calls) << c.module << " " << c.params;
        // Without the interstitial id the answer is false, before showInterstitial returned.
        const bool withoutId = std::string(c.calls).find("showInterstitial") == std::string::npos;
        EXPECT_EQ(answers, withoutId ? std::vector<bool>{false} : std::vector<bool>{}) << c.module;
    }
}

// InMobi and Smaato register a function for a fake suspend, AdX one for blocking the interface,
// but all three only post the notification. No system event may be sent, since its listeners would
// take it for a real suspension.
TEST(NativeAdNetworks, WillBlockPostsOnceOnTheDefaultCentre) {
    for (const char* module : {"MVAdX", "MVInMobi", "MVSmaato"}) {
        BannerRig b(module, device("iphone", 1, 1), R"({"bannerId":"b","appId":"a","phoneBannerId":"pb"})");
        auto seen = b.rig.watch({mvlibrary::kMVWillBlockUI});
        int suspends = 0;
        b.rig.engine.runtime().addEventListener("system", mv::Value([&](mv::Args) { ++suspends; }));
        const char* registration =
            std::string(module) == "MVAdX" ? "registerWillBlockUICallback" : "registerFakeSuspend";
        b.fake->fireLast(registration);
        // Delivers what the native side fired. Before this the function has only been queued and
        // nothing would have been posted.
        b.rig.engine.nativeModules().poll();
        EXPECT_EQ(seen->size(), 1u) << module;
        EXPECT_EQ(suspends, 0) << module;
    }
}

// Amazon and JumpTap use the same registration as the networks in the test before, but here it
// sends a real applicationSuspend system event and posts no notification. Whatever listens for
// suspension then acts, and the settings file saving itself is the visible proof.
TEST(NativeAdNetworks, AFakeSuspendIsASuspensionForEveryListener) {
    for (const char* module : {"MVAmazonAds", "MVJumpTap"}) {
        BannerRig b(module, device("iphone", 1, 1), R"({"appId":"a","phoneBannerId":"pb"})");
        auto seen = b.rig.watch({mvlibrary::kMVWillBlockUI});
        // The settings object is taken from the same engine as the module, so that both share the
        // runtime on which the event is sent.
        auto settings = mvlibrary::MVSettingsFile::of(b.rig.engine);
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(settings->write("kept", "on suspend", true));
        const std::string file = b.rig.documents.path() + "/MVSettingsFile.json";
        std::vector<std::string> types;
        b.rig.engine.runtime().addEventListener("system", mv::Value([&](mv::Args a) {
                                                    types.push_back(a[0].table()->get("type").stringOr(""));
                                                }));
        b.fake->fireLast("registerFakeSuspend");
        b.rig.engine.nativeModules().poll();
        EXPECT_EQ(types, std::vector<std::string>{"applicationSuspend"}) << module;
        EXPECT_TRUE(seen->empty()) << module;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // The written text must be found on disk once the event has been handled. Searching for
        // the value alone keeps the test independent of how the file is laid out.
        EXPECT_NE(text.str().find("on suspend"), std::string::npos)
            << module << ": the settings were not saved";
    }
}

}  // namespace
