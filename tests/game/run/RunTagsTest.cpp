// The run reads its tables through the program's one tag manager, the one the item catalogue reads
// too: a container the platform serves reaches the waves and the constants, a remote value of the
// wrong type goes to analytics, and the missing native module is said once per launch.

#include "game/app/EntrySequence.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/WavesIterator.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace {

// The tests count this line in the printed output, so it has to match the printed text to the
// letter.
constexpr const char* kMissing = "Vexa Enterprise: MVNTagsManager missing.";

// The program's start-up over fresh documents, with the analytics plug-in recording and, when asked,
// a tag-manager container that serves the tables put into `served` (JSON text by key).
struct ServedRig {
    // Installs the fakes before start() runs, so that the start-up already finds them. The members
    // declared further down are initialised by then, the engine among them.
    explicit ServedRig(bool withContainer) {
        tracker = engine.nativeModules().installFake("MVNGoogleAnalytics");
        if (withContainer) {
            container = engine.nativeModules().installFake("MVNTagsManager");
            container->answer("init", true);
            // Looks into served at the moment of the call, so a test can fill it after building
            // the rig, as long as it does so before start(). A key that was not put there is
            // answered with nil.
            container->behave("getTable", [this](mv::Args a) -> mv::Value {
                const auto it = served.find(mv::arg(a, 0).toString());
                return it == served.end() ? mv::Value() : mv::Value(it->second);
            });
        }
    }
    void start() {
        game::runEntrySequence(engine);
        engine.runFrames(2);
    }
    // The shipped default document, decoded.
    static mv::TablePtr shipped(const std::string& file) {
        std::ifstream in(std::string(ZAVRU_RESOURCE_DIR) + "/DefaultTagsData/" + file);
        std::stringstream text;
        text << in.rdbuf();
        const auto doc = mv::json::decode(text.str());
        return doc && doc->isTable() ? doc->table() : nullptr;
    }
    // Counts the printed lines that contain the text; two hits within one line count once.
    std::size_t said(const std::string& text) const {
        return static_cast<std::size_t>(
            std::count_if(printed->begin(), printed->end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    testing_support::TempDir documents;
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.path(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    Printed printed = capturePrints(engine);
    std::shared_ptr<platform::FakeNativeModule> tracker, container;
    std::map<std::string, std::string> served;
};

TEST(RunTags, AServedWaveValueReachesTheRunThroughTheTagManagerTheCatalogueReads) {
    ServedRig rig(true);
    const mv::TablePtr waves = ServedRig::shipped("Waves.json");
    ASSERT_NE(waves, nullptr);
    const mv::TablePtr first = waves->table("waves")->table("progression")->table(1);
    // Makes sure 9000 differs from the shipped duration, as the test would otherwise pass without
    // the served table being read at all.
    ASSERT_NE(first->number("duration"), 9000);
    first->set("duration", 9000);
    // The container is asked by key, so what it serves is the value under "waves", not the
    // document around it.
    rig.served["waves"] = mv::json::encode(waves->get("waves"));
    rig.start();

    // Both ways of asking must give one object: a second manager would set up the container again,
    // which the count of "init" below would show.
    EXPECT_EQ(game::run::runTagsManager(rig.engine), mvlibrary::MVTagsManager::of(rig.engine));
    EXPECT_EQ(rig.container->count("init"), 1u) << "one container per launch";
    EXPECT_GE(rig.container->count("getTable"), 1u) << "the catalogue asked at start-up";
    const auto iterator = game::run::WavesIterator::create(rig.engine);
    const mv::TablePtr wave = iterator->next();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->number("duration"), 9000);
    // A field left unchanged comes through as well, so the served wave arrives whole.
    EXPECT_EQ(wave->number("scrollTime"), first->number("scrollTime"));
    EXPECT_EQ(rig.said(kMissing), 0u);
}

TEST(RunTags, ARemoteConstantOfTheWrongTypeIsReportedThroughAnalyticsNotPrinted) {
    ServedRig rig(true);
    const mv::TablePtr constants = ServedRig::shipped("ScreenGameConstants.json");
    ASSERT_NE(constants, nullptr);
    const mv::TablePtr score = constants->table("score");
    // Read before the next line overwrites it in the same table; afterwards the shipped number
    // would be gone.
    const double shipped = score->number("kScorePerDeciSecond");
    score->set("kScorePerDeciSecond", "lots");
    score->set("kExpPerScore", 7);
    rig.served["score"] = mv::json::encode(mv::Value(score));
    rig.start();

    const mv::TablePtr record = game::run::screenGameConstants(rig.engine);
    // The check works value by value: the string is turned down in favour of the shipped number,
    // while the 7 beside it in the same served table is accepted.
    EXPECT_EQ(record->number("kScorePerDeciSecond"), shipped);
    EXPECT_EQ(record->number("kExpPerScore"), 7) << "a served value of the right type is taken";
    const auto hits = rig.tracker->calls("sendErrorHit");
    // Exactly one report, so the correct values in the table raise none.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].args.at(0), mv::Value("MVTagsManager: Wrong table in GTM table for "
                                            "'kScorePerDeciSecond'. Expected 'number' got 'string'"));
    EXPECT_EQ(rig.said("Wrong table"), 0u);
}

TEST(RunTags, WithoutTheNativeModuleTheMissingLineIsSaidOnceWhateverReadsTheTables) {
    ServedRig rig(false);
    rig.start();
    (void)game::run::screenGameConstants(rig.engine);
    (void)game::run::WavesIterator::create(rig.engine)->next();
    // Together with the start-up, the constants and the waves, these reads give the line several
    // chances to be repeated.
    for (const char* table : {"enemyTypes", "enemyProgression", "playerLevelCreditRewards"})
        (void)game::run::runTagsManager(rig.engine)->getTable(table);
    EXPECT_EQ(rig.said(kMissing), 1u);
    // An absent module is no wrong value, so analytics hears nothing of it.
    EXPECT_EQ(rig.tracker->count("sendErrorHit"), 0u);
}

}  // namespace
