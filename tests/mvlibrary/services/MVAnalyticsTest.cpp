/*
 * Drives the analytics facade against a fake native tracker and checks the calls that arrive there
 * and the lines that get printed. A rig supplies the engine, the tracker and the captured output;
 * a test puts the configuration on it before loading the facade with of, because the tracker is
 * created, or the configuration warning printed, during that load. Work that is put off, such as
 * the install hit and the handling of the downloaded settings, shows up after the engine has run
 * some frames. The last test builds its own engines instead, since it varies the device and the
 * configuration from case to case.
 */
#include "mvlibrary/services/MVAnalytics.h"

#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/device/EventLog.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVAnalytics;
using testing_support::ServicesRig;

namespace {

// Flattens each recorded hit into one string, so that a whole sequence can be compared at once.
// Nil arguments stay in as "nil": category, action and label without a value give "A|a1|x|nil".
std::vector<std::string> eventHits(const platform::FakeNativeModule& tracker) {
    std::vector<std::string> out;
    for (const auto& call : tracker.calls("sendEventHit")) {
        std::string line;
        // The bar is left out while the line is still empty, so a first argument that prints as
        // nothing would get no bar after it.
        for (const mv::Value& a : call.args)
            line += (line.empty() ? "" : "|") + a.toString();
        out.push_back(line);
    }
    return out;
}

// A start-up as the program makes it: the settings store loads the file store, which loads analytics.
void startThroughSettings(ServicesRig& rig) {
    // The order matters: the settings store has to come first for the load to nest as described. A
    // failed ASSERT leaves this helper alone, and the calling test carries on after it.
    ASSERT_NE(mvlibrary::MVSettingsFile::of(rig.engine), nullptr);
    ASSERT_NE(MVAnalytics::of(rig.engine), nullptr);
}

TEST(Analytics, TheInstallationIsReportedOnceAFrameAfterStartAndAgainOnlyWhenTheSettingsAreLost) {
    // The directory outlives the three engines below. Each block stands for one launch, and its
    // rig is destroyed before the next one opens the same files.
    testing_support::TempDir documents;
    {
        ServicesRig rig(documents.path());
        rig.analyticsConfig("");
        startThroughSettings(rig);
        EXPECT_TRUE(eventHits(*rig.tracker).empty()) << "nothing is read or sent while the settings load";
        rig.engine.runFrame();
        // The hit carries no value, hence the closing nil. The flag checked next is what keeps
        // later launches quiet.
        EXPECT_EQ(eventHits(*rig.tracker), std::vector<std::string>{"MV-General|Install|Google|nil"});
        EXPECT_EQ(rig.savedSetting("kLoggedInstall"), mv::Value(true));
        rig.engine.runFrames(3);
        EXPECT_EQ(eventHits(*rig.tracker).size(), 1u);
    }
    {
        ServicesRig rig(documents.path());
        rig.analyticsConfig("");
        startThroughSettings(rig);
        rig.engine.runFrames(3);
        EXPECT_TRUE(eventHits(*rig.tracker).empty()) << "a later launch sends none";
    }
    // The install flag was saved in this file, so the engine that follows finds no trace of an
    // earlier launch and reports again.
    std::filesystem::remove(documents.path() + "/MVSettingsFile.json");
    {
        ServicesRig rig(documents.path());
        rig.analyticsConfig("");
        startThroughSettings(rig);
        rig.engine.runFrames(2);
        EXPECT_EQ(eventHits(*rig.tracker), std::vector<std::string>{"MV-General|Install|Google|nil"});
    }
}

TEST(Analytics, WithoutAConfigurationItWarnsCreatesNoTrackerAndStillSendsErrorsAsHits) {
    ServicesRig rig;
    startThroughSettings(rig);
    EXPECT_TRUE(rig.saidExactly("MVAnalytics:: WARNING :: Analytics configuration not found"));
    // The error has to be caught inside safeCall and handed on to the facade; if it escaped, the
    // test itself would end with an exception.
    mvlibrary::util::safeCall(rig.engine, [] { throw mv::Error("boom in a callback"); });
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.tracker->count("newTracker"), 0u);
    // Not even the install hit goes out here, although two frames have run, while the error hit
    // needs neither a configuration nor a tracker.
    EXPECT_TRUE(eventHits(*rig.tracker).empty());
    ASSERT_EQ(rig.tracker->count("sendErrorHit"), 1u);
    EXPECT_EQ(rig.tracker->calls("sendErrorHit")[0].args.at(0), mv::Value("boom in a callback"));
}

TEST(Analytics, TheTrackerIsCreatedWithTheStoresPropertyId) {
    ServicesRig rig;
    rig.analyticsConfig("");
    startThroughSettings(rig);
    // No frame has run yet, so the tracker must be created while the facade loads and not on a
    // later frame.
    ASSERT_EQ(rig.tracker->count("newTracker"), 1u);
    EXPECT_EQ(rig.tracker->calls("newTracker")[0].args.at(0), mv::Value("UA-11111111-01"));
}

// One answer to the settings download and its expected effect. An empty rates list means that
// setSampleRate must not be called at all, and failureLine tells whether the download counts as
// failed, which is a separate matter from unusable content.
struct DocumentCase {
    const char* name;
    int status;
    const char* body;
    bool refused;
    std::vector<double> rates;  // setSampleRate calls
    bool failureLine;
};

class SettingsDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(SettingsDocument, SetsTheSampleRateOnlyFromAUsablePercentage) {
    const DocumentCase& c = GetParam();
    testing_support::LoopbackServer server;
    server.on("/json/zavru.json", {.status = c.status, .body = c.body});
    std::string url = server.url("/json/zavru.json");
    // Port 1 on the loopback address stands in for a host that refuses the connection; the server
    // above then goes unused.
    if (c.refused) url = "http://127.0.0.1:1/json/zavru.json";
    ServicesRig rig;
    rig.analyticsConfig(url);
    startThroughSettings(rig);
    const std::string failure = "MVAnalytics :: Error ::  Download of analytics information failed";
    // The download ends at no fixed frame, so the engine runs until no request is pending. The two
    // extra frames leave room for work that the answer puts off.
    rig.runUntil([&] { return rig.engine.http().pending() == 0; });
    rig.engine.runFrames(2);
    std::vector<double> rates;
    for (const auto& call : rig.tracker->calls("setSampleRate"))
        rates.push_back(call.args.at(0).number());
    // Comparing the whole list also catches a rate that is set twice.
    EXPECT_EQ(rates, c.rates);
    EXPECT_EQ(rig.saidExactly(failure), c.failureLine);
}

// An object without a rate yields 100, the full sample. An empty body counts as a failed download
// even with status 200, whereas text that is not JSON, a rate of 250 and a rate given as a string
// are dropped without the failure line and without a call to the tracker.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDocument,
    ::testing::Values(DocumentCase{"EmptyObject", 200, "{}", false, {100}, false},
                      DocumentCase{"Ten", 200, R"({"sampleRate": 10})", false, {10}, false},
                      DocumentCase{"EmptyBody", 200, "", false, {}, true},
                      DocumentCase{"Refused", 200, "{}", true, {}, true},
                      DocumentCase{"NotJson", 200, "x", false, {}, false},
                      DocumentCase{"AboveHundred", 200, R"({"sampleRate": 250})", false, {}, false},
                      DocumentCase{"Text", 200, R"({"sampleRate": "10"})", false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Analytics, AnEmptyAddressFailsAsAnUnreachableHostDoes) {
    ServicesRig rig;
    rig.analyticsConfig("");
    startThroughSettings(rig);
    // Two frames are enough here, as no server takes part and there is no answer to wait for.
    rig.engine.runFrames(2);
    EXPECT_TRUE(rig.saidExactly("MVAnalytics :: Error ::  Download of analytics information failed"));
    EXPECT_EQ(rig.tracker->count("setSampleRate"), 0u);
}

// The bounds are in ascending order and split the number line into buckets; value is the number to
// be placed in one of them.
struct SegmentCase {
    std::vector<double> bounds;
    double value;
    const char* label;  // nullptr: no label
};

TEST(Analytics, SegmentLabelsNameTheBucketAValueFallsIn) {
    const std::vector<double> b = {100, 200, 300};
    const std::vector<double> built = MVAnalytics::buildSegments(100, 500);
    // A bound belongs to the bucket above it: with 100, 200 and 300, the value 100 gives "100~200"
    // and 300 already gives ">300". Bounds are printed in short form, so 0.1 + 0.2 reads as 0.3
    // and 1e15 as 1e+15. Without bounds there is no bucket, and the label is nil.
    const SegmentCase cases[] = {
        {b, 50, "<100"},          {b, 100, "100~200"},     {b, 250, "200~300"},  {b, 300, ">300"},
        {built, 0, "<100"},       {built, 499, "400~500"}, {built, 500, ">500"}, {{2.5, 5}, 3, "2.5~5"},
        {{0.1 + 0.2}, 1, ">0.3"}, {{1e15}, 1, "<1e+15"},   {{}, 7, nullptr},
    };
    for (const SegmentCase& c : cases) {
        // A new rig for each case keeps the count of hits at exactly one.
        ServicesRig rig;
        auto analytics = MVAnalytics::of(rig.engine);
        ASSERT_NE(analytics, nullptr);
        analytics->sendSegmentedValueHit("Endgame", "Finished with score", c.bounds, c.value);
        const auto calls = rig.tracker->calls("sendEventHit");
        ASSERT_EQ(calls.size(), 1u) << c.value;
        // Argument 2 is the label and argument 3 the value, after category and action.
        EXPECT_EQ(calls[0].args.at(2), c.label ? mv::Value(c.label) : mv::Value()) << c.value;
        EXPECT_EQ(calls[0].args.at(3), mv::Value(c.value)) << "the value itself goes with the hit";
    }
    EXPECT_EQ(built, (std::vector<double>{100, 200, 300, 400, 500}));
    // The step of 100 is already beyond the upper limit of 50, so no bound fits.
    EXPECT_TRUE(MVAnalytics::buildSegments(100, 50).empty());
}

TEST(Analytics, SocialLevelAndMultipleHitsSendWhatTheyDescribe) {
    ServicesRig rig;
    auto analytics = MVAnalytics::of(rig.engine);
    ASSERT_NE(analytics, nullptr);
    // One call leaves two traces: the tracker's own social hit, and an event hit in the category
    // MV-Social that turns up in the sorted list at the end.
    analytics->sendSocialHit("Facebook", "MV-Post to Wall");
    EXPECT_EQ(rig.tracker->count("sendSocialHit"), 1u);
    analytics->setGameLevel(3);
    // With one argument the number is the level; with two, the pack comes first, so (2, 5) means
    // level 5 of pack 2.
    analytics->setGameLevel(2, 5);
    std::vector<std::string> names;
    for (const auto& call : rig.tracker->calls("setScreenName"))
        names.push_back(call.args.at(0).string());
    EXPECT_EQ(names, (std::vector<std::string>{"GameLevel-Level3", "GameLevel-Pack2-Level5"}));
    EXPECT_EQ(rig.tracker->count("sendViewHit"), 2u) << "each screen name is followed by a view hit";
    // The nesting is category, then action, then a record with label and value. B has no value,
    // and its hit ends in nil.
    analytics->sendMultipleHits(
        mv::record({{"A", mv::record({{"a1", mv::record({{"label", "x"}, {"value", 1}})}})},
                    {"B", mv::record({{"b1", mv::record({{"label", "y"}})}})}}));
    auto hits = eventHits(*rig.tracker);
    // Sorting keeps the check independent of the order in which the records are walked.
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits,
              (std::vector<std::string>{"A|a1|x|1", "B|b1|y|nil", "MV-Social|Facebook|MV-Post to Wall|nil"}));
}

TEST(Analytics, WithoutTheNativeModuleEveryCallIsDroppedAndTheMissingLineComesOnce) {
    // The false keeps the native module out of the engine. The facade must still be returned, so
    // that callers need no check of their own.
    ServicesRig rig({}, false);
    auto analytics = MVAnalytics::of(rig.engine);
    ASSERT_NE(analytics, nullptr);
    analytics->sendEventHit("c", "a");
    // With no tracker to ask, the answer is nil and not false, which a caller can tell apart.
    EXPECT_TRUE(analytics->isDryRunEnabled().isNil());
    analytics->sendErrorHit("e");
    EXPECT_TRUE(rig.saidExactly("Vexa Enterprise: MVNGoogleAnalytics missing."));
}

TEST(Analytics, TheDebugPrinterPrintsOneExactLinePerCallAndSendsNothing) {
    // The last flag asks for a debug build. The native module is installed all the same, so an
    // empty call list at the end proves that the printer keeps quiet towards it.
    ServicesRig rig({}, true, true);
    rig.analyticsConfig("");
    auto analytics = MVAnalytics::of(rig.engine);
    ASSERT_NE(analytics, nullptr);
    analytics->sendEventHit("Upgrade", "Upgraded item to level", "gun", 3);
    analytics->setSampleRate(10);
    // The printer answers this question itself with true; the tracker is not asked.
    EXPECT_EQ(analytics->isDryRunEnabled(), mv::Value(true));
    analytics->sendViewHit();
    EXPECT_TRUE(rig.saidExactly("MVAnalytics :: debug :: Creating new tracker with id: \tUA-11111111-01"));
    // Arguments are separated by tabs, and the value 3 is printed without decimals.
    EXPECT_TRUE(rig.saidExactly(
        "MVAnalytics :: debug :: Sending event hit \tUpgrade\tUpgraded item to level\tgun\t3"));
    EXPECT_TRUE(rig.saidExactly("MVAnalytics :: debug :: Setting sample rate to \t10"));
    EXPECT_TRUE(rig.saidExactly("MVAnalytics :: debug :: Is dry run enabled ? yes"));
    EXPECT_TRUE(rig.saidExactly("MVAnalytics :: debug :: Sending view hit"));
    EXPECT_TRUE(rig.tracker->calls().empty()) << "a debug build sends nothing";
}

}  // namespace

namespace {

TEST(Analytics, TheFileStoresFailuresReachTheTrackerAsErrorHits) {
    ServicesRig rig;
    // The file exists but does not parse, so the read fails on its content and not on a missing
    // path.
    ASSERT_TRUE(platform::files::write(rig.docs + "/broken.json", "not json {").ok());
    const auto store = mvlibrary::MVTableToFile::of(rig.engine);
    ASSERT_NE(store, nullptr);
    (void)store->read("broken.json", platform::Folder::Documents);
    // No test code loads the facade here; the store has to reach it by itself.
    const auto hits = rig.tracker->calls("sendErrorHit");
    ASSERT_FALSE(hits.empty()) << "the store found the facade by its error-hit interface";
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the prefix. The rest of the message is left open.
    EXPECT_EQ(hits[0].args.at(0).string().rfind("MVTableToFile: ", 0), 0u) << hits[0].args.at(0).string();
}

}  // namespace

namespace {

// The event-log service the facade starts: where the program runs, and what its configuration holds.
TEST(Analytics, TheEventLogServiceStartsWithTheStoresKeyWhereThePlatformOffersIt) {
    constexpr const char* kWarning =
        "MVAnalytics :: Warning :: No flurry configuration found, loading empty module";
    struct Case {
        const char* device;
        bool simulator;
        mv::Value flurry;  // nil: the configuration has none
        std::vector<std::string> calls;
        bool warned;
    };
    // The store set below is Google's, so the android key is used even on the desktop. With an iOS
    // key alone, events are still logged but init is not called. A configuration without keys
    // brings the warning and no calls, while the iPhone simulator gets neither calls nor warning.
    const Case cases[] = {
        {"desktop",
         false,
         mv::record({{"android", "ANDROIDKEY"}, {"iOS", "IOSKEY"}}),
         {"init ANDROIDKEY", "logEvent E"},
         false},
        {"android-phone",
         false,
         mv::record({{"android", "ANDROIDKEY"}}),
         {"init ANDROIDKEY", "logEvent E"},
         false},
        {"desktop", false, mv::record({{"iOS", "IOSKEY"}}), {"logEvent E"}, false},
        {"desktop", false, {}, {}, true},
        {"iphone", true, mv::record({{"android", "ANDROIDKEY"}}), {}, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.device) + (c.simulator ? " simulator" : "") +
                                 (c.flurry.isNil() ? " without keys" : "");
        testing_support::TempDir docs;
        platform::EngineOptions options{.documentsDir = docs.path(), .resourceDir = docs.path()};
        options.device = *platform::DeviceProfile::named(c.device, c.simulator);
        platform::Engine engine(options);
        const Printed printed = capturePrints(engine);
        // The globals and the configuration module must be in place before MVRequire and the
        // facade are loaded further down, as both loads may read them.
        engine.globals().set(
            "configMV",
            mv::record({{"debug", false}, {"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
        engine.globals().set("MVStore", mv::record({{"google", true}, {"apple", false}, {"amazon", false}}));
        engine.nativeModules().installFake("MVNGoogleAnalytics");
        const auto service = engine.nativeModules().installFake(std::string(platform::kEventLogModule));
        const mv::Value flurry = c.flurry;
        engine.modules().define("MVConfig.MVAnalyticsConfig", [flurry](platform::Engine&) {
            const mv::TablePtr config =
                mv::record({{"propertyId", mv::record({{"android", "UA-11111111-01"}})}});
            // For a nil the entry is left out altogether, which is the case that has to bring the
            // warning.
            if (!flurry.isNil()) config->set("flurry", flurry);
            return mv::Value(config);
        });
        mvlibrary::MVRequire::of(engine);
        const auto analytics = MVAnalytics::of(engine);
        ASSERT_NE(analytics, nullptr) << name;
        analytics->logEvent("E", mv::record({{"k", 1}}));
        std::vector<std::string> calls;
        for (const auto& call : service->calls())
            calls.push_back(call.operation + " " + call.args.at(0).toString());
        EXPECT_EQ(calls, c.calls) << name;
        EXPECT_EQ(std::count(printed->begin(), printed->end(), kWarning), c.warned ? 1 : 0) << name;
    }
}

}  // namespace
