/*
 * Checks how a downloaded ads document becomes registered ad networks, and how the ads facade then
 * routes banner, interstitial, more-games and rewarded requests to them. The networks are fakes
 * that write each call to a shared log, so a test normally loads the facade, empties the log,
 * acts, and compares the lines that follow. Table-driven cases go through a real loopback HTTP
 * server. The later tests hand the document straight to the facade after its download has failed
 * for want of an address. Work is finished from the frame loop, so many checks need a few frames
 * to run first.
 */
#include "mvlibrary/ads/MVAds.h"

#include "mvlibrary/ads/AdsManagersRig.h"
#include "mvlibrary/ads/MVAdsMoreGames.h"
#include "mvlibrary/ads/MVBanner.h"
#include "mvlibrary/ads/MVDummyInterstitial.h"
#include "mvlibrary/ads/MVIncentivizedInterstitial.h"
#include "mvlibrary/ads/MVInterstitial.h"
#include "mvlibrary/economy/MVCredits.h"
#include "platform/core/Events.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using mvlibrary::ads::kMVAdsIncentivizedInterstitialType;
using mvlibrary::ads::MVAds;
using testing_support::AdsManagersRig;

const std::string kFailed = "MVAds :: Error ::  Download of ads information failed";
const std::string kInvalid = "MVAds :: Error :: Ad info response contained invalid json";
const std::string kDummies = "MVAds :: Warning ::  Using Dummy Ads !!!";

// The entries are chosen to differ. mopub serves two managers and chartboost three, vungle carries
// two types that end up as log lines instead of registrations, and nosuch has a name without a
// module. The expected lists of the table below depend on this mix, so a change here moves many
// cases at once.
const std::string kNetworks = R"([
    {"name": "mopub", "type": ["banner", "interstitial"], "enabled": true, "weight": 1},
    {"name": "chartboost", "type": ["moreGames", "incentivizedInterstitial", "interstitial"], "enabled": true,
     "incentivizedInterstitialWeight": 1},
    {"name": "vungle", "type": ["incentivizedInterstitial", "alert", "sound"], "enabled": true, "weight": 1},
    {"name": "nosuch", "type": ["banner"], "enabled": true}])";
// HomeScreen names mopub alone, which is why the interstitial test expects mopub to show although
// chartboost is registered for interstitials too.
const std::string kRules = R"({"interstitials": {"HomeScreen": {"networks": ["mopub"]}}, "banner": {}})";

// Puts a chosen configs object beside the fixed networks and rules. The argument is pasted in as
// raw JSON, so it has to be a complete value such as {} or {"debug": true}.
std::string document(const std::string& configs) {
    return R"({"configs": )" + configs + R"(, "networks": )" + kNetworks + R"(, "types": )" + kRules + "}";
}

struct Ads : AdsManagersRig {
    // The fakes are made before any facade exists, so they are in place when a document is handled
    // and its networks are looked up. adx appears in no standard document; it serves the case with
    // mistyped values.
    explicit Ads(bool debugBuild = false, std::string resourceDir = {})
        : AdsManagersRig(debugBuild, {}, std::move(resourceDir)) {
        fake("mopub");
        fake("chartboost")->initAnswer = true;
        fake("vungle");
        fake("adx");
    }
    std::shared_ptr<MVAds> ads;
    // Keeps the facade in the rig so that tests can reach it later. Calling this twice on one rig
    // must not start a second download, which the one-request test relies on.
    std::shared_ptr<MVAds> load() {
        ads = MVAds::of(engine);
        return ads;
    }
    // Loads the facade with no address: the download fails, then the document is handed in.
    std::shared_ptr<MVAds> loadWith(const std::string& text) {
        load();
        // The missing address is reported from the frame loop. Running one frame gets that failure
        // over with before the document goes in, and it leaves a failure line in the log.
        frames(1);
        ads->handleDocument(text);
        return ads;
    }
    // Lists the keys in the map's own order, which is why chartboost comes before mopub although
    // the document names them the other way round. A null manager gives an empty list, so cases
    // where no document was accepted can be compared in the same way.
    template <class M>
    static std::vector<std::string> keys(const M& manager) {
        std::vector<std::string> out;
        if (manager)
            for (const auto& [key, registration] : manager->networks())
                out.push_back(key);
        return out;
    }
};

// The cases fill this aggregate by position. A new field belongs at the end, or the run of four
// flags and four lists in each case shifts without a compile error wherever the types still fit.
struct DocumentCase {
    const char* name;
    int status;
    std::string body;
    bool refused = false, noAdsCredit = false, debugBuild = false, configurationError = false;
    std::vector<std::string> banner, interstitial, moreGames, incentivized;
    std::vector<std::string> lines;  // each as often as listed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DocumentCase. Without it a failing case is printed as raw bytes instead of its name.
void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.name;
}

class AdsDocument : public ::testing::TestWithParam<DocumentCase> {};

// Each case runs the whole path: serve a body, load, wait for the transfer, then compare the keys
// of the four managers and the number of times each known message was logged.
TEST_P(AdsDocument, RegistersWhatTheDocumentAndTheCreditAllowAndSaysWhatItSkipped) {
    const DocumentCase& c = GetParam();
    // Declared before the rig so that it is destroyed after it; the engine's client never outlives
    // the server it talks to.
    testing_support::LoopbackServer server;
    server.on("/ads/zavru-ads-and.json", {.status = c.status, .body = c.body});
    Ads rig(c.debugBuild);
    rig.adsAddress(c.refused ? testing_support::LoopbackServer::refusedUrl("/ads/zavru-ads-and.json")
                             : server.url("/ads/zavru-ads-and.json"));
    // The credit and the adapter error have to be in place before the load, because registration
    // consults them while the document is handled. A credit gained afterwards leaves the networks
    // registered, as a later test shows.
    if (c.noAdsCredit) rig.credits(R"({"kCreditNoAds": 1})");
    if (c.configurationError) rig.fake("mopub")->configurationError = "MVMoPub - missing ids";
    rig.load();
    // Waiting for no pending transfers covers the refused and failed requests as well as the
    // answered ones. The two frames after it give the result time to reach the facade.
    rig.runUntil([&] { return rig.engine.http().pending() == 0; });
    rig.frames(2);

    EXPECT_EQ(Ads::keys(rig.ads->banner()), c.banner);
    EXPECT_EQ(Ads::keys(rig.ads->interstitial()), c.interstitial);
    EXPECT_EQ(Ads::keys(rig.ads->moreGames()), c.moreGames);
    EXPECT_EQ(Ads::keys(rig.ads->incentivized()), c.incentivized);
    // Each message is counted in each case, also where zero is expected, so an unwanted warning
    // fails the test. A message missing from this list is not checked at all, even if a case names
    // it in its lines.
    for (const std::string& line :
         {kFailed, kInvalid, kDummies, std::string("alert network"), std::string("sound network"),
          std::string("MVMoPub - missing ids"),
          std::string("Warning :: MVAds :: Couldn't find module for network \tnosuch"),
          std::string("MVBanner :: Warning :: Banner in Debug Mode, will load only Dummy Module"),
          std::string("MVInterstitial :: Warning :: Interstitial in Debug Mode, will "
                      "load only Dummy Module")}) {
        const auto expected = static_cast<std::size_t>(std::count(c.lines.begin(), c.lines.end(), line));
        EXPECT_EQ(rig.count(line), expected) << line;
    }
}

const std::vector<std::string> kAll = {"chartboost", "mopub"};
// The nosuch line is absent from two cases that still expect the alert and sound lines. nosuch is
// a banner entry, and its module is not looked up when the credit blocks banners or when debug
// mode puts the placeholder in its place.
const std::vector<std::string> kSkipped = {"Warning :: MVAds :: Couldn't find module for network \tnosuch",
                                           "alert network", "sound network"};

// Takes the list by value, so the shared constant a case starts from stays unchanged.
std::vector<std::string> with(std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
}

// Debug mode needs both the document's flag and a debug build; either alone registers the normal
// networks. Repeated lines count attempts: two banner entries and two interstitial entries give
// two debug warnings each, and mopub's error appears twice because two managers try it. Among the
// mistyped entries a string for type, a number inside the type list, or "true" as a string drops
// the entry, while adx survives an unknown type, an unknown key and a weight given as text. An
// empty body counts as a failed download, not as invalid JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsDocument,
    ::testing::Values(
        DocumentCase{"Plain",
                     200,
                     document("{}"),
                     false,
                     false,
                     false,
                     false,
                     {"mopub"},
                     kAll,
                     {"chartboost"},
                     {"chartboost", "vungle"},
                     kSkipped},
        DocumentCase{"NoAdsCreditHeld",
                     200,
                     document("{}"),
                     false,
                     true,
                     false,
                     false,
                     {},
                     {},
                     {"chartboost"},
                     {"chartboost", "vungle"},
                     {"alert network", "sound network"}},
        DocumentCase{"DebugInAReleaseBuild",
                     200,
                     document(R"({"debug": true})"),
                     false,
                     false,
                     false,
                     false,
                     {"mopub"},
                     kAll,
                     {"chartboost"},
                     {"chartboost", "vungle"},
                     kSkipped},
        DocumentCase{
            "DebugInADebugBuild",
            200,
            document(R"({"debug": true})"),
            false,
            false,
            true,
            false,
            {"dummyBanner"},
            {"dummyInterstitial"},
            {"chartboost"},
            {"chartboost", "vungle"},
            with({kDummies, "alert network", "sound network"},
                 {"MVBanner :: Warning :: Banner in Debug Mode, will load only Dummy Module",
                  "MVBanner :: Warning :: Banner in Debug Mode, will load only Dummy Module",
                  "MVInterstitial :: Warning :: Interstitial in Debug Mode, will load only Dummy Module",
                  "MVInterstitial :: Warning :: Interstitial in Debug Mode, will load only Dummy Module"})},
        DocumentCase{"AnAdapterConfigurationError",
                     200,
                     document("{}"),
                     false,
                     false,
                     false,
                     true,
                     {},
                     {"chartboost"},
                     {"chartboost"},
                     {"chartboost", "vungle"},
                     with(kSkipped, {"MVMoPub - missing ids", "MVMoPub - missing ids"})},
        DocumentCase{"UnknownKeysAndMistypedValues",
                     200,
                     R"({"configs": {"debug": "yes", "banner": 3, "later": {}},
                         "networks": [5, "mopub",
                           {"name": "mopub", "type": "banner", "enabled": true, "weight": 1},
                           {"name": "vungle", "type": ["incentivizedInterstitial", 4], "enabled": true},
                           {"name": "chartboost", "type": ["moreGames"], "enabled": "true"},
                           {"name": "adx", "type": ["banner", "video"], "enabled": true, "weight": "1",
                            "colour": "red"}],
                         "types": {"interstitials": [1], "audio": {}}, "extra": 1})",
                     false,
                     false,
                     false,
                     false,
                     {"adx"},
                     {},
                     {},
                     {},
                     {}},
        DocumentCase{"NetworksAsAnObject",
                     200,
                     R"({"networks": {"a": {"name": "mopub", "type": ["interstitial"], "enabled": true}}})",
                     false,
                     false,
                     false,
                     false,
                     {},
                     {"mopub"},
                     {},
                     {},
                     {}},
        DocumentCase{"MissingSections", 200, "{}", false, false, false, false, {}, {}, {}, {}, {}},
        DocumentCase{
            "NotJson", 200, "<html>ads</html>", false, false, false, false, {}, {}, {}, {}, {kInvalid}},
        DocumentCase{"NotAnObject", 200, "[1, 2]", false, false, false, false, {}, {}, {}, {}, {kInvalid}},
        DocumentCase{"Empty", 200, "", false, false, false, false, {}, {}, {}, {}, {kFailed}},
        DocumentCase{
            "ServerError", 500, document("{}"), false, false, false, false, {}, {}, {}, {}, {kFailed}},
        DocumentCase{"Refused", 200, document("{}"), true, false, false, false, {}, {}, {}, {}, {kFailed}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers both ends of the request count: repeated loads share one download, and a launch without
// an address sends nothing but still reports the failure.
TEST(Ads, OneRequestPerLaunchForTheStoresDocumentAndNoneWithoutAnAddress) {
    testing_support::LoopbackServer server;
    server.on("/ads/zavru-ads-and.json", {.status = 200, .body = document("{}")});
    {
        Ads rig;
        rig.adsAddress(server.url("/ads/zavru-ads-and.json"));
        rig.load();
        // A second load and an explicit init come while the first request may still be out. The
        // server's count of one shows that neither repeats it.
        rig.load()->init();
        rig.runUntil([&] { return rig.engine.http().pending() == 0; });
        rig.frames(2);
        EXPECT_TRUE(rig.ads->documentHandled());
        EXPECT_TRUE(rig.ads->interstitial()->rule("HomeScreen"));
    }
    // Asserted rather than expected, because the next two lines index the first request and would
    // read past an empty list.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/ads/zavru-ads-and.json");

    // A fresh rig without adsAddress. Its failure line is absent right after the load and present
    // once after two frames, and the offer queries then answer false instead of failing for want
    // of a document.
    Ads rig;
    rig.load();
    EXPECT_EQ(rig.count(kFailed), 0u) << "the failure comes from the frame loop, not the load";
    rig.frames(2);
    EXPECT_EQ(rig.count(kFailed), 1u);
    EXPECT_EQ(rig.engine.http().pending(), 0u);
    EXPECT_FALSE(rig.ads->hasIncentivizedOfferAvailable());
    EXPECT_FALSE(rig.ads->hasMoreGamesNetwork());
}

// The store flags pick one of three configured addresses. The server has no answers set up, since
// only the path that was asked for matters here.
TEST(Ads, AnotherStoreAsksForItsOwnDocument) {
    for (const auto& [store, path] :
         {std::pair{"apple", "/ads/zavru-ads-ios.json"}, std::pair{"amazon", "/ads/zavru-ads-amz.json"}}) {
        testing_support::LoopbackServer server;
        Ads rig;
        // The flags and the address module are set before the load, as the facade picks its
        // address from them at that point.
        rig.engine.globals().set("MVStore", mv::record({{"google", false},
                                                        {"apple", std::string(store) == "apple"},
                                                        {"amazon", std::string(store) == "amazon"}}));
        const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
        rig.engine.modules().define("MVConfig.MVAdsConfig", [base](platform::Engine&) {
            return mv::Value(mv::record({{"urlAndroid", base + "/ads/zavru-ads-and.json"},
                                         {"urliOS", base + "/ads/zavru-ads-ios.json"},
                                         {"urlAmazon", base + "/ads/zavru-ads-amz.json"}}));
        });
        rig.load();
        rig.runUntil([&] { return rig.engine.http().pending() == 0; });
        ASSERT_EQ(server.requests().size(), 1u) << store;
        EXPECT_EQ(server.requests()[0].path, path);
    }
}

// Follows the facade's banner flag: hiding without a show does nothing, a second show is absorbed,
// and a suspend hides the banner and clears the flag, so a later resume brings nothing back.
TEST(Ads, TheBannerFlagStartsOneRotationAndASuspendEndsIt) {
    Ads rig;
    rig.loadWith(document("{}"));
    rig.takeLog();
    rig.ads->hideBanner();
    EXPECT_TRUE(rig.takeLog().empty()) << "no banner was asked for";
    rig.ads->showBanner();
    rig.ads->showBanner();
    EXPECT_EQ(rig.takeLog(), std::vector<std::string>{"mopub showBanner"});
    EXPECT_TRUE(rig.ads->showingBanner());
    // Answers the request as loaded, so the suspend meets a banner that is really on screen and
    // not one still being waited for.
    rig.fake("mopub")->bannerAnswer(true, "mopub");

    auto suspend = platform::makeEvent("system");
    suspend->set("type", "applicationSuspend");
    rig.engine.runtime().dispatchEvent(suspend);
    EXPECT_EQ(rig.takeLog(), std::vector<std::string>{"mopub hideBanner"});
    EXPECT_FALSE(rig.ads->showingBanner());
    auto resume = platform::makeEvent("system");
    resume->set("type", "applicationResume");
    rig.engine.runtime().dispatchEvent(resume);
    rig.frames(2);
    EXPECT_FALSE(rig.ads->showingBanner());
    EXPECT_TRUE(rig.takeLog().empty());
}

// The first position and anchor are set before any show and cause no network calls to check. Once
// a banner shows, a move has to hide it and request it again, because the place is taken at the
// time of the request.
TEST(Ads, MovingAShowingBannerHidesItAndAsksAgainAtTheNewPlace) {
    Ads rig;
    rig.loadWith(document("{}"));
    rig.ads->setBannerPosition(10, 20);
    rig.ads->setBannerAnchorPoint(mvlibrary::ads::anchor::center);
    EXPECT_EQ(rig.ads->banner()->x(), 10);
    rig.ads->showBanner();
    rig.fake("mopub")->bannerAnswer(true, "mopub");
    rig.takeLog();
    rig.ads->setBannerPosition(240, 300);
    EXPECT_EQ(rig.takeLog(), (std::vector<std::string>{"mopub hideBanner", "mopub showBanner"}));
    EXPECT_EQ(rig.ads->banner()->x(), 240);
    EXPECT_EQ(rig.ads->banner()->y(), 300);
    // The anchor set earlier survives the move: center still gives an offset of half the width.
    EXPECT_EQ(rig.ads->banner()->anchor()->dx, 0.5);
    EXPECT_TRUE(rig.ads->showingBanner());
}

TEST(Ads, AnInterstitialTurnsDisplayBackOnAndHidesTheBannerFirst) {
    Ads rig;
    rig.loadWith(document("{}"));
    rig.ads->showBanner();
    // Switches display off on the networks, as the last lines of this test confirm. The
    // interstitial request therefore has to switch it back on before it can show anything.
    rig.ads->ignorePendingInterstitial();
    rig.takeLog();
    rig.ads->showInterstitial("HomeScreen");
    rig.frames(1);
    const auto log = rig.takeLog();
    // Order matters at the two ends of the log: the banner goes first and the interstitial comes
    // last. The enabling lines may fall anywhere between them, so they are searched for, not
    // compared by position.
    EXPECT_EQ(log.front(), "mopub hideBanner");
    EXPECT_NE(std::find(log.begin(), log.end(), "chartboost enabled"), log.end());
    EXPECT_EQ(log.back(), "mopub showInterstitial HomeScreen");
    EXPECT_TRUE(rig.fake("mopub")->enabled);
    rig.ads->ignorePendingInterstitial();
    EXPECT_FALSE(rig.fake("mopub")->enabled);
    EXPECT_FALSE(rig.fake("chartboost")->enabled);
}

// Buys the credit after the networks are registered, then takes it away again. The check is thus
// made at each request and not just once at load time.
TEST(Ads, TheNoAdsCreditRefusesTheCreditCheckedRequestsWithoutCountingThem) {
    Ads rig;
    rig.loadWith(document("{}"));
    EXPECT_FALSE(rig.ads->hasNoAdsCredits());
    ASSERT_TRUE(mvlibrary::MVCredits::of(rig.engine)->setCredits("kCreditNoAds", 1));
    EXPECT_TRUE(rig.ads->hasNoAdsCredits());
    rig.takeLog();
    rig.ads->showInterstitialIfNoCredits("HomeScreen");
    rig.ads->showBannerIfNoCredits();
    rig.frames(1);
    // The show count feeds the interstitial bookkeeping, so a refused request must leave it at 0.
    // After the credit is back to 0, the same request raises it to 1.
    EXPECT_EQ(rig.ads->interstitial()->showCount(), 0) << "not even counted";
    EXPECT_FALSE(rig.ads->showingBanner());
    EXPECT_TRUE(rig.takeLog().empty());
    EXPECT_EQ(Ads::keys(rig.ads->interstitial()), kAll) << "bought later: the networks stay registered";

    ASSERT_TRUE(mvlibrary::MVCredits::of(rig.engine)->setCredits("kCreditNoAds", 0));
    rig.ads->showInterstitialIfNoCredits("HomeScreen");
    rig.ads->showBannerIfNoCredits();
    EXPECT_EQ(rig.ads->interstitial()->showCount(), 1);
    EXPECT_TRUE(rig.ads->showingBanner());
}

TEST(Ads, ARewardedOfferAssertsItsArgumentsAndRunsTheRewardUnderProtection) {
    Ads rig;
    rig.loadWith(document("{}"));
    rig.fake("chartboost")->offer = true;
    EXPECT_TRUE(rig.ads->hasIncentivizedOfferAvailable());
    EXPECT_EQ(rig.ads->getIncentivizedOfferTypesAvaible(),
              std::vector<std::string>{std::string(kMVAdsIncentivizedInterstitialType)});
    // A bare EXPECT_THROW would not look at the text. ADD_FAILURE catches the path where nothing
    // is thrown, which would otherwise pass unnoticed.
    try {
        rig.ads->showIncentivizedOffer(nullptr, std::string(kMVAdsIncentivizedInterstitialType));
        ADD_FAILURE() << "no assertion";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "MVAds :: Error :: showIncentivizedInterstitial requires a callback function");
    }
    try {
        rig.ads->showIncentivizedOffer([](bool) {}, std::nullopt);
        ADD_FAILURE() << "no assertion";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "MVAds :: Error must specify and incentivedOffer type");
    }
    rig.takeLog();
    // An unknown offer type is dropped quietly: no assertion and no network call, unlike a missing
    // type.
    rig.ads->showIncentivizedOffer([](bool) {}, std::string("kOtherOffer"));
    EXPECT_TRUE(rig.takeLog().empty());

    const std::string type(kMVAdsIncentivizedInterstitialType);
    // Three ways to give the options. None at all shows the close button, a table without
    // showCloseButton hides it, and a table with it set to true shows it. Passing an empty or
    // unrelated table is therefore not the same as passing nothing.
    rig.ads->showIncentivizedOffer([](bool) {}, type);
    rig.ads->showIncentivizedOffer([](bool) {}, type, testing_support::json(R"({"other": 1})"));
    rig.ads->showIncentivizedOffer([](bool) {}, type, testing_support::json(R"({"showCloseButton": true})"));
    EXPECT_EQ(rig.takeLog(), (std::vector<std::string>{"chartboost showIncentivized close",
                                                       "chartboost showIncentivized noclose",
                                                       "chartboost showIncentivized close"}));
}

// The reward callback belongs to the game and may throw. The function handed to the network has to
// catch that, report it as an unhandledError event and return normally, or the error would unwind
// into the network's code.
TEST(Ads, AnErrorInTheRewardIsPostedAndGoesNoFurther) {
    Ads rig;
    rig.loadWith(document("{}"));
    rig.fake("chartboost")->offer = true;
    std::vector<std::string> errors;
    rig.engine.runtime().addEventListener("unhandledError", mv::Value([&](mv::Args a) {
                                              errors.push_back(mv::arg(a, 0).table()->string("errorMessage"));
                                              return true;
                                          }));
    std::vector<bool> rewards;
    rig.ads->showIncentivizedOffer(
        [&](bool give) {
            rewards.push_back(give);
            throw mv::Error("the shop broke");
        },
        std::string(kMVAdsIncentivizedInterstitialType));
    // Makes sure the network really received a function, since calling an empty one would throw an
    // exception of its own and blur the result.
    ASSERT_TRUE(rig.fake("chartboost")->reward);
    EXPECT_NO_THROW(rig.fake("chartboost")->reward(true));
    EXPECT_EQ(rewards, std::vector<bool>{true});
    ASSERT_EQ(errors.size(), 1u);
    // Searches for the text instead of comparing it whole, so the posted message may carry more
    // than the thrown one.
    EXPECT_NE(errors[0].find("the shop broke"), std::string::npos);
}

// A placeholder named openly as a network works in a release build too; the debug flag governs the
// forced switch to placeholders, not this entry.
TEST(Ads, AReleaseBuildsDocumentOfPlaceholdersBringsThePlaceholderInterstitialAndCountsIt) {
    Ads rig(false, ZAVRU_RESOURCE_DIR);
    rig.loadWith(R"({"networks": [{"name": "dummyInterstitial", "type": ["interstitial"], "enabled": true,
                                    "interstitialWeight": 100}],
                     "types": {"interstitials": {"HomeScreen": {}}}})");
    const auto placeholder = std::dynamic_pointer_cast<mvlibrary::ads::MVDummyInterstitial>(
        rig.ads->interstitial()->networks().at("dummyInterstitial").module);
    ASSERT_NE(placeholder, nullptr);
    rig.ads->showInterstitialIfNoCredits("HomeScreen");
    // The placeholder appears some frames after the request. The loop stops as soon as it does and
    // gives up after 200 frames, so a failure ends the test instead of hanging it.
    for (int i = 0; i < 200 && !placeholder->interstitial(); ++i)
        rig.frames(1);
    EXPECT_NE(placeholder->interstitial(), nullptr);
    // The count is read back from the file in the documents folder, which proves it was saved and
    // not merely held in memory.
    const auto text = platform::files::read(rig.documents + "/MVInterstitialInfo.json");
    ASSERT_TRUE(text);
    EXPECT_EQ(testing_support::json(*text)->number("showCount"), 1);
}

}  // namespace
