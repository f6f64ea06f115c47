/*
 * Drives an interstitial manager with fake network modules and checks which network is asked,
 * when, and what is printed, posted and saved. A test registers networks, gives the screens their
 * rules, then makes a request and runs a frame, because the network is asked on a later tick. The
 * fake keeps the answer function it was handed, and the test calls it with true or false to play
 * the network's reply. Until that reply, or until 30 seconds have passed, a further request is
 * refused, so tests that need several requests served answer in between.
 */
#include "mvlibrary/ads/MVInterstitial.h"

#include "mvlibrary/ads/AdsManagersRig.h"
#include "platform/io/Files.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::MVInterstitial;
using testing_support::AdsManagersRig;
using testing_support::json;

// These texts are matched against the rig's printed lines through count, so a change to the
// manager's wording must be made here too.
const std::string kSkipping = "MVAds :: WARNING :: Still skipping calls";
const std::string kWaiting = "MVAds :: WARNING :: Already waiting for an interstitial, ignoring call";
const std::string kNoNetwork = "MVAds :: Warning :: Trying to display interstitial with no network enabled";

struct Interstitials : AdsManagersRig {
    using AdsManagersRig::AdsManagersRig;
    // The base rig is constructed before this member, so the engine already exists when the
    // manager is taken from it.
    std::shared_ptr<MVInterstitial> manager = MVInterstitial::of(engine);

    // The fake is installed before the entry is registered, because registration loads the module.
    // The extra text is raw JSON members without a leading comma: add("mopub", "\"weight\": 1")
    // sends name, type and enabled, followed by "weight": 1.
    void add(const std::string& key, const std::string& extra = "") {
        fake(key);
        manager->addNetwork(json(R"({"name": ")" + key + R"(", "type": ["interstitial"], "enabled": true)" +
                                 (extra.empty() ? "" : ", " + extra) + "}"));
    }
    // A request as the facade makes it, and the frame on which the network is asked.
    void request(const std::string& tag) {
        // The call alone only puts the request on the wait list. Without the frame after it the
        // fake would not yet have been asked, and its answer function would still be empty.
        manager->showInterstitial(tag);
        frames(1);
    }
    // Reads the file afresh on each call, so it shows what reached the disk and not the manager's
    // own count. A file that cannot be read gives a marker text in place of a count.
    std::string savedCount() const {
        const auto text = platform::files::read(documents + "/MVInterstitialInfo.json");
        return text ? *text : "<none>";
    }
};

// The count goes up before it is compared with the limit of 2: requests one and two make it 1 and
// 2 and are skipped, the third makes it 3 and reaches the network.
TEST(Interstitial, ShowAfterCallsRefusesTheFirstRequestsEachCountedAndSavedAcrossLaunches) {
    // Declared outside the inner block so that the directory outlives the first rig and the second
    // one finds the file left there.
    testing_support::TempDir documents;
    {
        Interstitials rig(false, documents.path());
        rig.manager->setConfiguration(json(R"({"showAfterCalls": 2})"));
        rig.add("mopub", R"("weight": 1)");
        rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": ["mopub"]}})"));
        rig.request("HomeScreen");
        EXPECT_EQ(json(rig.savedCount())->number("showCount"), 1);
        rig.request("HomeScreen");
        EXPECT_EQ(json(rig.savedCount())->number("showCount"), 2);
        EXPECT_EQ(rig.count(kSkipping), 2u);
        EXPECT_TRUE(rig.fake("mopub")->calls() == std::vector<std::string>{"init"});
        rig.request("HomeScreen");
        EXPECT_EQ(rig.count(kSkipping), 2u);
        EXPECT_EQ(rig.fake("mopub")->calls(),
                  (std::vector<std::string>{"init", "showInterstitial HomeScreen"}));
        EXPECT_EQ(rig.manager->showCount(), 3);
    }
    // This second launch has no networks, settings or rules, yet its request still takes the saved
    // count from 3 to 4. Counting does not depend on a network being able to serve.
    Interstitials next(false, documents.path());
    EXPECT_EQ(next.manager->showCount(), 3) << "the count goes on from the file";
    next.request("HomeScreen");
    EXPECT_EQ(json(next.savedCount())->number("showCount"), 4);
}

// The three texts fail in different ways: a count of the wrong type, text that is not JSON, and
// valid JSON that is not an object. None may stop the manager from starting, and the first request
// must replace the bad file with a count of 1.
TEST(Interstitial, AnUnreadableCountFileStartsAtZero) {
    for (const char* text : {"{\"showCount\": \"many\"}", "not json", "[3]"}) {
        testing_support::TempDir documents;
        // The file has to be in place before the rig is built, since the manager is created along
        // with it.
        ASSERT_TRUE(platform::files::write(documents / "MVInterstitialInfo.json", text).ok());
        Interstitials rig(false, documents.path());
        EXPECT_EQ(rig.manager->showCount(), 0) << text;
        rig.request("HomeScreen");
        EXPECT_EQ(json(rig.savedCount())->number("showCount"), 1) << text;
    }
}

// Times run from the first attempt. At 30 s GameOverScreen is inside the 60 s cut-off and is held
// back, while Bonus ignores the cut-off, is served twice and moves the last attempt to about 30 s.
// After another 59 s GameOverScreen is still held back; 2 s later, at about 61 s, it is served.
TEST(Interstitial, TheCutOffHoldsBackEveryTagButOneThatIgnoresIt) {
    Interstitials rig;
    rig.manager->setConfiguration(json(R"({"cutOffTimer": 60})"));
    rig.add("mopub", R"("weight": 1)");
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": []},
                                         "GameOverScreen": {"networks": ["mopub"]},
                                         "Bonus": {"networks": ["mopub"], "ignoreCutOff": true}})"));
    rig.request("HomeScreen");
    EXPECT_EQ(rig.count(kNoNetwork), 1u) << "an attempt, though no network could serve it";
    rig.wait(30000);
    // Remembering the number of printed lines catches a message of whatever wording, which a count
    // of one known text would not.
    const std::size_t lines = rig.printed->size();
    rig.request("GameOverScreen");
    EXPECT_EQ(rig.printed->size(), lines) << "held back without a message";
    EXPECT_EQ(rig.fake("mopub")->calls(), std::vector<std::string>{"init"});
    rig.request("Bonus");
    EXPECT_EQ(rig.fake("mopub")->calls(), (std::vector<std::string>{"init", "showInterstitial Bonus"}));
    // The reply ends the wait. Without it the next Bonus request would be refused as already
    // waiting, and the test would say nothing about the cut-off.
    rig.fake("mopub")->interstitialAnswer(true);
    rig.request("Bonus");
    EXPECT_EQ(rig.fake("mopub")->calls().size(), 3u) << "the cut-off never holds back that tag";
    rig.fake("mopub")->interstitialAnswer(true);
    // The ignoring tag set the last attempt too: 60 s from it, not from the home attempt.
    rig.wait(59000);
    rig.request("GameOverScreen");
    EXPECT_EQ(rig.fake("mopub")->calls().size(), 3u);
    rig.wait(2000);
    rig.request("GameOverScreen");
    EXPECT_EQ(rig.fake("mopub")->calls().back(), "showInterstitial GameOverScreen");
    EXPECT_EQ(rig.manager->showCount(), 6) << "every request was counted";
}

// A tag with no rule is let through at random, so the test counts over many requests. At 3 in 10,
// 300 requests give about 90 shows, and the limits are 60 and 120. For independent draws the
// standard deviation is about 8, which puts both limits nearly four deviations away.
TEST(Interstitial, ATagWithoutARuleTakesTheFallbackRuleAndAsksWithItsOwnTag) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    int asked = 0;
    const int requests = 300;
    for (int i = 0; i < requests; ++i) {
        rig.request("ShopScreen");
        // The answer function is present only if this request got through. It is cleared after
        // use, or the next refused request would find the old one and be counted as asked.
        if (rig.fake("mopub")->interstitialAnswer) {
            ++asked;
            rig.fake("mopub")->interstitialAnswer(true);
            rig.fake("mopub")->interstitialAnswer = nullptr;
        }
    }
    for (const auto& call : rig.fake("mopub")->calls())
        if (call != "init") {
            EXPECT_EQ(call, "showInterstitial ShopScreen");
        }
    // The fallback rule lets 3 in 10 through.
    EXPECT_GT(asked, requests * 0.2);
    EXPECT_LT(asked, requests * 0.4);
}

// The first request is left unanswered on purpose, so the second finds it still waiting. The count
// of 2 shows that counting comes before the waiting test.
TEST(Interstitial, AWaitingRequestRefusesTheNextOneWhichIsStillCounted) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": ["mopub"]}})"));
    rig.request("HomeScreen");
    rig.request("HomeScreen");
    EXPECT_EQ(rig.count(kWaiting), 1u);
    EXPECT_EQ(rig.manager->showCount(), 2);
}

// A list may hold plain keys and objects with a name, and both forms of one key count as the same
// network. The first place is kept, the 7 is dropped as neither form, and vungle stays although it
// was never registered.
TEST(Interstitial, AListNamingAKeyTwiceHoldsItOnce) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    rig.manager->addScreensInfo(
        json(R"({"HomeScreen": {"networks": ["mopub", {"name": "mopub"}, "vungle", 7]}})"));
    EXPECT_EQ(rig.manager->rule("HomeScreen")->networks, (std::vector<std::string>{"mopub", "vungle"}));
}

TEST(Interstitial, PerScreenOverridesApplyOnTheirScreenOnlyAndOnlyToNetworksAlreadyRegistered) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    rig.add("chartboost", R"("weight": 1)");
    // vungle registers after the rules: its override is not attached.
    rig.manager->addScreensInfo(json(R"({
        "HomeScreen": {"networks": [{"name": "mopub", "interstitialWeight": 0}, "chartboost"]},
        "GameOverScreen": {"networks": ["mopub"]},
        "ShopScreen": {"networks": [{"name": "vungle", "interstitialWeight": 0}]}})"));
    // Registering vungle only after the rules is the point of this step: moved above
    // addScreensInfo, its weight of 0 for ShopScreen would be attached and the last check would
    // fail.
    rig.add("vungle", R"("weight": 1)");
    // With equal weights of 1, mopub would stay undrawn in 20 fair draws only about once in a
    // million runs, so 20 rounds are enough to show that its weight on this screen is 0.
    for (int i = 0; i < 20; ++i) {
        rig.request("HomeScreen");
        ASSERT_TRUE(rig.fake("chartboost")->interstitialAnswer) << "mopub is out of the draw on this screen";
        rig.fake("chartboost")->interstitialAnswer(true);
        rig.fake("chartboost")->interstitialAnswer = nullptr;
    }
    EXPECT_EQ(rig.fake("mopub")->calls(), std::vector<std::string>{"init"});
    rig.request("GameOverScreen");
    EXPECT_EQ(rig.fake("mopub")->calls().back(), "showInterstitial GameOverScreen");
    rig.fake("mopub")->interstitialAnswer(true);
    // The rule lists vungle alone with a weight of 0, yet it is asked, because its registered
    // weight of 1 still applies.
    rig.request("ShopScreen");
    EXPECT_EQ(rig.fake("vungle")->calls().back(), "showInterstitial ShopScreen");
}

// Only mopub has a weight, so it is drawn first. After each failure the lowest priority number not
// yet tried goes next: adx and vungle share 1 and adx, the later of the two, wins, then chartboost
// with 2, then mopub again with 3. A priority of 0 keeps inmobi out altogether.
TEST(Interstitial, BackfillsGoByPriorityTiesToTheLaterKeyAndTheFirstKeyMayReturnOnce) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1, "interstitialBackfillPriority": 3)");
    rig.add("chartboost", R"("interstitialBackfillPriority": 2)");
    rig.add("vungle", R"("interstitialBackfillPriority": 1)");
    rig.add("adx", R"("interstitialBackfillPriority": 1)");
    rig.add("inmobi", R"("interstitialBackfillPriority": 0)");
    rig.manager->addScreensInfo(
        json(R"({"HomeScreen": {"networks": ["mopub", "chartboost", "vungle", "adx", "inmobi"]}})"));
    rig.request("HomeScreen");
    std::vector<std::string> asked;
    std::string current = "mopub";
    // Five requests are expected and the sixth round should find nobody asked. The limit keeps a
    // list that went round for ever from hanging the test.
    for (int i = 0; i < 6 && !current.empty(); ++i) {
        asked.push_back(current);
        ASSERT_TRUE(rig.fake(current)->interstitialAnswer) << current;
        // The function is taken out and its slot emptied before the call, because the backfill may
        // ask the same fake again. Clearing afterwards could wipe out the new answer function.
        auto answer = std::move(rig.fake(current)->interstitialAnswer);
        rig.fake(current)->interstitialAnswer = nullptr;
        answer(false);
        rig.frames(3);  // the backfill 1 ms later, the network on the next tick
        current.clear();
        for (const auto& [key, fake] : rig.fakes)
            if (fake->interstitialAnswer) current = key;
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"mopub", "adx", "vungle", "chartboost", "mopub"}));
    EXPECT_TRUE(rig.manager->backfillList().empty()) << "every network failed: the list starts again";
    EXPECT_TRUE(rig.manager->waitList().empty());
    EXPECT_EQ(rig.manager->showCount(), 1) << "backfills are not counted";
}

// Only chartboost has a weight, so it is asked first on both screens and then fails. On HomeScreen
// mopub's 1 is replaced by 5 and vungle's 2 goes first; on GameOverScreen mopub keeps its 1 and
// goes before vungle.
TEST(Interstitial, APerScreenBackfillPriorityRanksTheNetworkOnThatScreenOnly) {
    Interstitials rig;
    rig.add("mopub", R"("interstitialBackfillPriority": 1)");
    rig.add("chartboost", R"("weight": 1)");
    rig.add("vungle", R"("interstitialBackfillPriority": 2)");
    rig.manager->addScreensInfo(json(R"({
        "HomeScreen": {"networks": ["chartboost", {"name": "mopub", "interstitialBackfillPriority": 5}, "vungle"]},
        "GameOverScreen": {"networks": ["chartboost", "mopub", "vungle"]}})"));
    for (const auto& [tag, expected] :
         {std::pair{"HomeScreen", "vungle"}, std::pair{"GameOverScreen", "mopub"}}) {
        rig.request(tag);
        auto answer = std::move(rig.fake("chartboost")->interstitialAnswer);
        rig.fake("chartboost")->interstitialAnswer = nullptr;
        answer(false);
        rig.frames(3);
        ASSERT_TRUE(rig.fake(expected)->interstitialAnswer) << tag;
        EXPECT_EQ(rig.fake(expected)->calls().back(), std::string("showInterstitial ") + tag);
        rig.fake(expected)->interstitialAnswer(true);
        rig.fake(expected)->interstitialAnswer = nullptr;
    }
}

// The refused request at 29 s does not restart the wait, which still ends 30 s after the first
// one. From then on a failure is ignored, but a success is not: the advertisement may still
// appear, so the interface has to be blocked.
TEST(Interstitial, TheWaitEndsAfterThirtySecondsALateFailureBackfillsNothingALateSuccessStillBlocks) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    rig.add("chartboost", R"("interstitialBackfillPriority": 1)");
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": ["mopub", "chartboost"]}})"));
    const auto seen = rig.watch({mvlibrary::kMVWillBlockUI});

    rig.request("HomeScreen");
    rig.wait(29000);
    rig.request("HomeScreen");
    EXPECT_EQ(rig.count(kWaiting), 1u);
    rig.wait(1000);
    EXPECT_TRUE(rig.manager->waitList().empty());
    rig.fake("mopub")->interstitialAnswer(false);
    rig.frames(3);
    EXPECT_EQ(rig.fake("chartboost")->calls(), std::vector<std::string>{"init"})
        << "no backfill after the wait";

    rig.request("HomeScreen");
    rig.wait(30000);
    EXPECT_TRUE(seen->empty());
    rig.fake("mopub")->interstitialAnswer(true);
    EXPECT_EQ(*seen, std::vector<std::string>{"kMVWillBlockUI"});
}

// Calls the manager directly instead of through request, to look at the moment between the two
// steps: mopub is already on the wait list while its module has not been asked.
TEST(Interstitial, ALoadedAnswerCancelsTheWaitAndBlocksTheInterface) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": ["mopub"]}})"));
    const auto seen = rig.watch({mvlibrary::kMVWillBlockUI});
    rig.manager->showInterstitial("HomeScreen");
    EXPECT_EQ(rig.fake("mopub")->calls(), std::vector<std::string>{"init"})
        << "asked from a later timer tick";
    EXPECT_EQ(rig.manager->waitList().count("mopub"), 1u);
    rig.frames(1);
    rig.fake("mopub")->interstitialAnswer(true);
    EXPECT_EQ(*seen, std::vector<std::string>{"kMVWillBlockUI"});
    EXPECT_TRUE(rig.manager->waitList().empty());
}

TEST(Interstitial, ARuleThatIsNotEnabledRefusesItsRequestsAfterCountingThem) {
    Interstitials rig;
    rig.add("mopub", R"("weight": 1)");
    // Only the boolean false turns a rule off. The text "no" is not a boolean, so GameOverScreen
    // stays enabled and is served.
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": ["mopub"], "enabled": false},
                                         "GameOverScreen": {"networks": ["mopub"], "enabled": "no"}})"));
    rig.request("HomeScreen");
    EXPECT_EQ(rig.manager->showCount(), 1);
    EXPECT_EQ(rig.fake("mopub")->calls(), std::vector<std::string>{"init"});
    rig.request("GameOverScreen");
    EXPECT_EQ(rig.fake("mopub")->calls().back(), "showInterstitial GameOverScreen")
        << "not a boolean: enabled";
}

TEST(Interstitial, DebugModeAsksThePlaceholderWhateverTheRuleListsAndRefusesEntries) {
    Interstitials rig;
    // The placeholder's fake must exist before debug mode is switched on, because that call loads
    // and initialises it at once.
    rig.fake("dummyInterstitial");
    rig.manager->setDebugMode(true);
    EXPECT_EQ(rig.fake("dummyInterstitial")->calls(), std::vector<std::string>{"init"});
    rig.add("mopub", R"("weight": 1)");
    EXPECT_EQ(
        rig.count("MVInterstitial :: Warning :: Interstitial in Debug Mode, will load only Dummy Module"),
        1u);
    EXPECT_EQ(rig.manager->networks().count("mopub"), 0u);
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {"networks": ["mopub"]}})"));
    rig.request("HomeScreen");
    EXPECT_EQ(rig.fake("dummyInterstitial")->calls().back(), "showInterstitial HomeScreen");
    const auto& r = rig.manager->networks().at("dummyInterstitial");
    EXPECT_EQ(r.weight, 100);
    EXPECT_EQ(r.backfillPriority, 1);
    EXPECT_FALSE(r.cache);
}

// The entry's interstitialWeight goes before its weight when it is a number: chartboost gets 4 and
// not 2, while mopub's "9" is text and leaves it with 2. A cached network preloads once the screen
// rules arrive, and it also preloads Other, whose rule has no list.
TEST(Interstitial, RegistrationReadsTheEntryAndCachedNetworksPreloadTheScreensThatListThem) {
    Interstitials rig;
    rig.add("mopub",
            R"("weight": 2, "interstitialWeight": "9", "cache": true, "networkParams": {"id": "x"})");
    rig.add("chartboost", R"("weight": 2, "interstitialWeight": 4, "interstitialBackfillPriority": 0)");
    // This puts a second "enabled" after the true written by add, and the check that vungle is not
    // registered relies on the later one counting.
    rig.add("vungle", R"("enabled": false)");
    rig.add("html_interstitial", "");
    // Goes round add, which would install a fake under this key. An entry whose key is unknown has
    // to be passed over without an error.
    rig.manager->addNetwork(json(R"({"name": "nosuch", "type": ["interstitial"], "enabled": true})"));
    const auto& n = rig.manager->networks();
    EXPECT_EQ(n.at("mopub").weight, 2) << "a weight that is not a number counts as absent";
    EXPECT_EQ(n.at("chartboost").weight, 4);
    EXPECT_EQ(n.at("chartboost").backfillPriority, 0);
    EXPECT_EQ(rig.fake("mopub")->params->string("id"), "x");
    EXPECT_EQ(n.count("vungle"), 0u);
    EXPECT_EQ(n.count("nosuch"), 0u);
    EXPECT_EQ(n.count("html_interstitial"), 1u);
    rig.manager->addScreensInfo(
        json(R"({"HomeScreen": {"networks": ["chartboost", "mopub"]}, "Other": {}})"));
    EXPECT_EQ(rig.fake("mopub")->calls(),
              (std::vector<std::string>{"init", "cacheScreen HomeScreen", "cacheScreen Other"}));
    const auto seen =
        rig.watch({mvlibrary::ads::kMVInterstitialClickedEvent, mvlibrary::ads::kMVInterstitialClosedEvent});
    rig.fake("mopub")->click();
    rig.fake("mopub")->close();
    EXPECT_EQ(*seen, (std::vector<std::string>{"clickedInterstitial", "closedInterstitial"}));
}

// Registration can fail at two points: mopub's loader throws, and chartboost loads but its
// initialisation reports a configuration error. Either way the manager prints a line and leaves
// the network out instead of letting the error reach the caller.
TEST(Interstitial, AModuleThatCannotBeLoadedOrRefusesItsParametersIsNotRegistered) {
    Interstitials rig;
    // Replaces the module's loader itself, so add cannot be used for mopub: it would install a
    // fake that loads normally.
    rig.engine.modules().define("mvlibrary.MVNatives.MVMoPub",
                                [](platform::Engine&) -> mv::Value { throw mv::Error("no MoPub here"); });
    rig.manager->addNetwork(json(R"({"name": "mopub", "type": ["interstitial"], "enabled": true})"));
    EXPECT_EQ(rig.count("MVAds :: Warning :: Couldn't load module for network \tmopub"), 1u);
    rig.fake("chartboost")->configurationError = "MVChartboost: appId and appSignature required";
    rig.add("chartboost", R"("weight": 1)");
    EXPECT_TRUE(rig.manager->networks().empty());
    EXPECT_EQ(rig.count("MVChartboost: appId and appSignature required"), 1u);
}

}  // namespace

namespace {

// The rules are in place before the settings, so the new cut-off has to be copied into rules that
// already exist, including defaultScreen, which no call here defines. Bonus keeps -1, the same
// value the others return to when the setting is not a number.
TEST(Interstitial, SettingsArrivingLaterGiveEveryRuleTheNewCutOffButOneThatIgnoresIt) {
    Interstitials rig;
    rig.manager->addScreensInfo(json(R"({"HomeScreen": {}, "Bonus": {"ignoreCutOff": true}})"));
    rig.manager->setConfiguration(json(R"({"cutOffTimer": 45})"));
    EXPECT_EQ(rig.manager->rule("HomeScreen")->cutOff, 45);
    EXPECT_EQ(rig.manager->rule("defaultScreen")->cutOff, 45);
    EXPECT_EQ(rig.manager->rule("Bonus")->cutOff, -1);
    rig.manager->setConfiguration(json(R"({"cutOffTimer": "soon"})"));
    EXPECT_EQ(rig.manager->rule("HomeScreen")->cutOff, -1) << "not a number: the default";
}

}  // namespace
