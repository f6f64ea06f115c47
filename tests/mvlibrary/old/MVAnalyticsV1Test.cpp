// The first version of the analytics facade: event names, the program-wide event-log handle, the
// guarded and the printing logEvent, on the platform's event-log service (a recording stand-in).
#include "mvlibrary/old/MVAnalyticsV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "platform/app/Engine.h"
#include "platform/device/EventLog.h"
#include "platform/device/NativeModules.h"
#include "support/Printed.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using mvlibrary::MVAnalyticsV1;

// "desktop" keeps the default device of the options. Any other name must be one that
// DeviceProfile::named knows, as its result is dereferenced at once.
platform::EngineOptions on(const char* device) {
    platform::EngineOptions o;
    if (std::string(device) != "desktop") o.device = *platform::DeviceProfile::named(device);
    return o;
}

// An engine with the globals, key table and recorded log service that the old facade is tested
// against. The engine is declared first because capturePrints takes it while the members are being
// built. Loading is left to load(), so a test can load another module before it.
struct OldAnalyticsRig {
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    std::shared_ptr<platform::FakeNativeModule> service;
    std::shared_ptr<MVAnalyticsV1> analytics;

    explicit OldAnalyticsRig(const char* device = "android-phone", bool debug = false,
                             const char* store = "google")
        : engine(on(device)) {
        engine.globals().set(
            "configMV",
            mv::record({{"debug", debug}, {"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
        // At most one flag is true. A name outside these three, such as "none", leaves all of them
        // false.
        engine.globals().set("MVStore", mv::record({{"google", std::string(store) == "google"},
                                                    {"apple", std::string(store) == "apple"},
                                                    {"amazon", std::string(store) == "amazon"}}));
        engine.modules().define("MVConfig.MVAnalyticsConfig", [](platform::Engine&) {
            return mv::Value(
                mv::record({{"android", "KEY-ANDROID"}, {"iOS", "KEY-IOS"}, {"amazon", "KEY-AMAZON"}}));
        });
        service = engine.nativeModules().installFake(std::string(platform::kEventLogModule));
        // A parameter-less event named "boom" fails inside the service.
        service->behave("logEvent", [](mv::Args a) -> mv::Value {
            if (mv::arg(a, 0) == mv::Value("boom")) throw mv::Error("service down");
            return {};
        });
        mvlibrary::MVRequire::of(engine);
    }
    void load() { analytics = mvlibrary::require(engine, "MVAnalytics-v1").as<MVAnalyticsV1>(); }
    // The first argument of each logEvent call in call order, with an empty string for a call
    // without arguments so that positions still match the calls.
    std::vector<std::string> logged() const {
        std::vector<std::string> out;
        for (const auto& c : service->calls("logEvent"))
            out.push_back(c.args.empty() ? "" : c.args[0].toString());
        return out;
    }
    // Counts whole lines that are equal to the given one, not lines that contain it.
    int said(const std::string& line) const {
        return static_cast<int>(std::count(printed->begin(), printed->end(), line));
    }
};

// A nil label or value means that the part was not given, which is different from an empty or zero
// one.
struct NameCase {
    const char* name;
    mv::Value label, value;
    const char* expected;
};

class OldAnalyticsNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OldAnalyticsNames, FoldTheFourPartsIntoOneName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(MVAnalyticsV1::eventName("C", "A", c.label, c.value), c.expected);
}

// Zero is a value and adds "-0", while nil adds nothing, not even a dash. The double 0.1 + 0.2 is
// slightly above 0.3, so the fraction case fails if the name shows every digit.
INSTANTIATE_TEST_SUITE_P(Cases, OldAnalyticsNames,
                         ::testing::Values(NameCase{"ValueWithoutLabel", {}, 3, "C-A-3"},
                                           NameCase{"LabelAndZero", "L", 0, "C-A-L-0"},
                                           NameCase{"Neither", {}, {}, "C-A"},
                                           NameCase{"LabelOnly", "L", {}, "C-A-L"},
                                           NameCase{"Fraction", {}, 0.1 + 0.2, "C-A-0.3"},
                                           NameCase{"TextValue", "L", "V", "C-A-L-V"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MVAnalyticsV1, CategoryAndActionAreRequired) {
    EXPECT_THROW(MVAnalyticsV1::eventName({}, "A", {}, {}), mv::Error);
    EXPECT_THROW(MVAnalyticsV1::eventName("C", {}, {}, {}), mv::Error);
}

TEST(MVAnalyticsV1, LoadingSaysSoOnceAndStartsTheServiceWithTheStoresKey) {
    for (const auto& [store, key] :
         {std::pair{"google", "KEY-ANDROID"}, {"apple", "KEY-IOS"}, {"amazon", "KEY-AMAZON"}}) {
        // The device stays an Android phone for all three stores, so the different keys can only
        // come from the store flags.
        OldAnalyticsRig rig("android-phone", false, store);
        rig.load();
        ASSERT_NE(rig.analytics, nullptr);
        EXPECT_EQ(rig.said("Using old analytics !!!"), 1);
        ASSERT_EQ(rig.service->count("init"), 1u) << store;
        EXPECT_EQ(rig.service->calls("init")[0].args.at(0), mv::Value(key));
    }
    // A real device without a store flag: no key can be chosen, so the service must not be started
    // at all.
    OldAnalyticsRig none("iphone", false, "none");
    none.load();
    EXPECT_EQ(none.service->count("init"), 0u);
}

TEST(MVAnalyticsV1, EventsAndSocialHitsReachTheServiceOnDevices) {
    OldAnalyticsRig rig;
    rig.load();
    // The nil label is skipped, so the value follows the action directly: "C-A-3".
    rig.analytics->sendEventHit("C", "A", {}, 3);
    rig.analytics->sendSocialHit("N", "A");
    EXPECT_EQ(rig.logged(), (std::vector<std::string>{"C-A-3", "N-A"}));
}

TEST(MVAnalyticsV1, OnTheDesktopNothingIsSentAndNothingFails) {
    OldAnalyticsRig rig("desktop");
    rig.load();
    EXPECT_NO_THROW(rig.analytics->sendEventHit("C", "A", "L", 1));
    // The recording service is installed on the desktop too, so an empty call list shows that the
    // facade held back, init included.
    EXPECT_TRUE(rig.service->calls().empty());
}

TEST(MVAnalyticsV1, AFailingLogBecomesAnAnalyticsErrorForEveryCaller) {
    OldAnalyticsRig rig;
    rig.load();
    EXPECT_NO_THROW(rig.analytics->sendEventHit("boom", "x"));  // "boom-x" does not fail
    // sendEventHit joins category and action, so it cannot produce the bare "boom" that fails. The
    // event goes through the shared handle instead, which is also the way other callers reach the
    // log.
    const mv::Value log = mvlibrary::eventLogHandle(rig.engine)->get("logEvent");
    EXPECT_NO_THROW(log(mv::Value("boom")));
    ASSERT_EQ(rig.logged().back(), "analyticsError");
    const auto last = rig.service->calls("logEvent").back();
    // The replacement event carries the name of the event that failed, so the failure can still be
    // traced to it.
    EXPECT_EQ(last.args.at(1).table()->get("event"), mv::Value("boom"));
    EXPECT_TRUE(mvlibrary::eventLogHandle(rig.engine)->get("oldLogEvent").isFunction());
}

TEST(MVAnalyticsV1, TheCurrentFacadeLogsThroughTheGuardedOperationTooWhicheverLoadsFirst) {
    // Both load orders must end with the guard in place: the module loaded second may neither
    // remove it nor keep a way around it.
    for (bool facadeFirst : {true, false}) {
        OldAnalyticsRig rig;
        if (facadeFirst) {
            ASSERT_FALSE(mvlibrary::require(rig.engine, "mvlibrary.MVAnalytics").isNil());
        }
        rig.load();
        auto facade = mvlibrary::MVAnalytics::of(rig.engine);
        ASSERT_NE(facade, nullptr);
        EXPECT_NO_THROW(facade->logEvent("boom"));
        facade->logEvent("fine", mv::record({{"k", 1}}));
        const auto names = rig.logged();
        // Must stop the test here: with fewer than two names the unsigned size() - 2 below would
        // wrap around and index far outside the list.
        ASSERT_GE(names.size(), 2u) << facadeFirst;
        EXPECT_EQ(names[names.size() - 2], "analyticsError");
        EXPECT_EQ(names.back(), "fine");
    }
}

TEST(MVAnalyticsV1, UnhandledErrorsAreLoggedWithTheirStack) {
    OldAnalyticsRig rig;
    rig.load();
    // Nothing is called on the facade; having loaded it must be enough for an error posted through
    // util to reach the log.
    mvlibrary::util::postUnhandledError(rig.engine, "bad thing");
    ASSERT_EQ(rig.logged().back(), "vexaError");
    const mv::TablePtr params = rig.service->calls("logEvent").back().args.at(1).table();
    EXPECT_EQ(params->get("error"), mv::Value("bad thing"));
    EXPECT_TRUE(params->has("stackTrace"));
}

TEST(MVAnalyticsV1, DebugBuildsPrintEventsAndSendNothing) {
    OldAnalyticsRig rig("android-phone", true);
    rig.load();
    // Drops what loading printed, so the two lines counted below come from sendEventHit alone.
    rig.printed->clear();
    rig.analytics->sendEventHit("C", "A", "L");
    ASSERT_EQ(rig.printed->size(), 2u);
    EXPECT_EQ((*rig.printed)[0], "C-A-L");
    // The event has no parameters, so its second line is whatever the table printer gives for nil;
    // comparing with that keeps the test free of the exact text.
    EXPECT_EQ((*rig.printed)[1], mvlibrary::util::printTableMessages(mv::Value())[0]);
    EXPECT_TRUE(rig.service->calls("logEvent").empty());
}

}  // namespace
