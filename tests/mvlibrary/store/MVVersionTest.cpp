/*
 * Tests the step from the version number saved in MVSettingsFile.json to the version a
 * configuration asks for. The tests lay down a stored version or leave it out, build a version
 * object from a configuration table, and mostly drive it through init. What happened is then read
 * from three places: the names the steps logged in ran, the number on disk, and the printed
 * warnings. Steps and fixtures are functions bound to the test object, so they share its log.
 */
#include "mvlibrary/store/MVVersion.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVRequire.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using mvlibrary::MVSettingsFile;
using mvlibrary::MVVersion;
using Lines = std::vector<std::string>;

namespace {

class Versions : public ::testing::Test {
protected:
    testing_support::StoreRig rig;
    Lines ran;

    std::shared_ptr<MVSettingsFile> settings() { return MVSettingsFile::of(rig.engine); }
    // Writes the JSON straight into the file and not through the settings object, so it has to
    // come before the init that reads it. The document holds the version number and nothing else.
    void storeVersion(double v) {
        rig.put(rig.doc("MVSettingsFile.json"), R"({"MVVersionNumber":)" + mv::Value(v).toString() + "}");
    }
    // Reads the disk again on each call, so an expectation on it proves that the number was really
    // written and not just kept in memory. Without a table in the file the answer is nil, which
    // stands for "no version saved".
    mv::Value savedVersion() const {
        const mv::Value doc = rig.onDisk("MVSettingsFile.json");
        return doc.isTable() ? doc.table()->get("MVVersionNumber") : mv::Value();
    }
    // A step that logs its name and answers `result`.
    mv::Value step(std::string name, mv::Value result = true) {
        // The name and the result are copied into the function, but the log is reached through
        // this, so a step may not outlive its test.
        return mv::Value([this, name, result](mv::Args) -> mv::Value {
            ran.push_back(name);
            return result;
        });
    }
    MVVersion version(mv::TablePtr config) { return MVVersion(rig.engine, settings(), std::move(config)); }
    Lines warnings() const {
        Lines w;
        // Comparing rfind at position 0 tests for a prefix: a line with the same text further in
        // is left out. The result is a copy, in the order of printing.
        for (const auto& line : *rig.printed)
            if (line.rfind("WARNING : MVVersion", 0) == 0) w.push_back(line);
        return w;
    }
};

TEST_F(Versions, TheFirstLaunchRunsTheInitialSetUpInOrderAndRecordsTheVersionWithoutFixtures) {
    // The module offers seedSaves only. The third set-up step below asks it for "absent", which is
    // the case of a missing function.
    rig.engine.modules().define("Setup.Steps", [this](platform::Engine&) {
        return mv::Value(mv::record({{"seedSaves", step("module step")}}));
    });
    // Nothing was stored before, which makes this a first launch. The three fixtures would log
    // their names if they ran, so their absence from ran shows that version 3 is recorded without
    // passing through 1 and 2.
    auto config =
        mv::record({{"version", 3},
                    {"initialSetup", mv::list({step("function step"),
                                               mv::record({{"module", "Setup.Steps"}, {"init", "seedSaves"}}),
                                               mv::record({{"module", "Setup.Steps"}, {"init", "absent"}})})},
                    {"fixtures", mv::list({step("fixture 1"), step("fixture 2"), step("fixture 3")})}});
    version(config).init();
    EXPECT_EQ(ran, (Lines{"function step", "module step"})) << "a step whose function is missing is skipped";
    EXPECT_EQ(savedVersion(), mv::Value(3)) << "saved to the file at once";
}

// One row of the migration table: stored is what the file holds before init, target is the
// configured version, and reached is what the file must hold afterwards.
struct Migration {
    const char* name;
    double stored, target;
    std::vector<std::string> fixtures;  // by version from 1: "true", "false", "nothing", "" (no fixture)
    Lines ran;
    double reached;
    Lines warnings;
};

TEST_F(Versions, MigrationsRunFromTheStoredVersionAndStopAtTheFirstFailure) {
    // In the first row the stored version is 1, so fixture 1 is not run. Fixture 2 answers true
    // and 2 is saved, then fixture 3 answers false, so the version stays 2 and the warning names
    // both numbers. In the row with gaps, going from 2 to 5 runs fixture 4 alone, and versions 3
    // and 5 are reached without one.
    const Migration cases[] = {
        {"second passes, third fails",
         1,
         3,
         {"true", "true", "false"},
         {"2", "3"},
         2,
         {"WARNING : MVVersion : forwardToVersion - failed when running fixture #3! (current version: 2)"}},
        {"nothing counts as failure",
         1,
         2,
         {"", "nothing"},
         {"2"},
         1,
         {"WARNING : MVVersion : forwardToVersion - failed when running fixture #2! (current version: 1)"}},
        {"no fixtures at all", 1, 3, {}, {}, 3, {}},
        {"gaps are passed", 2, 5, {"", "", "", "true", ""}, {"4"}, 5, {}},
        {"already there", 3, 3, {"true", "true", "true"}, {}, 3, {}},
        {"never back",
         4,
         2,
         {"true", "true"},
         {},
         4,
         {"WARNING : MVVersion : forwardToVersion - update version is older that current version!"}},
    };
    for (const Migration& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one engine and one log, so both records are emptied before each row.
        rig.printed->clear();
        ran.clear();
        storeVersion(c.stored);
        auto fixtures = mv::table();
        for (std::size_t i = 0; i < c.fixtures.size(); ++i) {
            const std::string& f = c.fixtures[i];
            // Skipping the entry leaves a hole in the table at that version, which differs from a
            // fixture that runs and answers nothing.
            if (f.empty()) continue;
            // Keys are versions counted from 1, so the entry at index 1 becomes fixture 2 and logs
            // "2". The word "nothing" turns into a nil answer.
            fixtures->set(static_cast<double>(i + 1),
                          step(std::to_string(i + 1), f == "true"    ? mv::Value(true)
                                                      : f == "false" ? mv::Value(false)
                                                                     : mv::Value()));
        }
        // A store of its own per case, reading the version just laid down.
        auto store = std::make_shared<MVSettingsFile>(mvlibrary::MVTableToFile::of(rig.engine), nullptr);
        MVVersion(rig.engine, store, mv::record({{"version", c.target}, {"fixtures", fixtures}})).init();
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(savedVersion(), mv::Value(c.reached));
        EXPECT_EQ(warnings(), c.warnings);
    }
}

TEST_F(Versions, EachReachedVersionIsSavedBeforeTheNextFixtureRuns) {
    storeVersion(1);
    mv::Value seenByFixture3;
    auto fixtures = mv::table();
    // The fixture looks at the disk while it runs. From stored version 1, version 2 has no
    // fixture, yet 2 must already be in the file when fixture 3 starts.
    fixtures->set(3, mv::Value([&](mv::Args) -> mv::Value {
                      seenByFixture3 = savedVersion();
                      return true;
                  }));
    version(mv::record({{"version", 3}, {"fixtures", fixtures}})).init();
    EXPECT_EQ(seenByFixture3, mv::Value(2))
        << "an interrupted migration resumes from the last version reached";
    EXPECT_EQ(savedVersion(), mv::Value(3));
}

TEST_F(Versions, ARecordFixtureRunsItsModulesFunctionAndAMissingOneStops) {
    rig.engine.modules().define("Fixtures.Saves", [this](platform::Engine&) {
        return mv::Value(mv::record({{"toVersion2", step("toVersion2")}}));
    });
    // No fixtures are configured here, because loadFixture is called directly with the record and
    // init is not involved.
    MVVersion v = version(mv::record({{"version", 1}}));
    EXPECT_EQ(v.loadFixture(mv::record({{"module", "Fixtures.Saves"}, {"load", "toVersion2"}})),
              mv::Value(true));
    EXPECT_EQ(ran, Lines{"toVersion2"});
    try {
        v.loadFixture(mv::record({{"module", "Fixtures.Saves"}, {"load", "toVersion9"}}));
        FAIL() << "no assertion";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "ERROR : MVVersion : loadFixture - load method toVersion9 not found!");
    }
}

TEST_F(Versions, AssertionsOfAMissingConfigurationAndOfAVersionThatIsNoNumber) {
    struct Case {
        mv::TablePtr config;
        const char* message;
    } cases[] = {
        {nullptr, "ERROR : MVVersion : init - MVVersionConfig not found!"},
        {mv::record({{"version", "2"}}),
         "ERROR : MVVersion : setVersion - expected number on version (got stringinstead)!"},
    };
    // Nothing is stored for either case. The string "2" must be refused by its type, although it
    // reads like a number.
    for (const Case& c : cases) {
        try {
            version(c.config).init();
            // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the whole
            // test.
            ADD_FAILURE() << "no assertion: " << c.message;
        } catch (const mv::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Both cases fail before anything is written, so there is still no version in the file.
    EXPECT_TRUE(savedVersion().isNil());
}

TEST_F(Versions, AFixtureThatBreaksCountsAsFailedAndIsTriedAgainNextTime) {
    storeVersion(1);
    auto fixtures = mv::table();
    // Captured by reference and shared by both init calls below, so it counts the attempts over
    // two launches.
    int calls = 0;
    fixtures->set(2, mv::Value([&](mv::Args) -> mv::Value {
                      ++calls;
                      throw mv::Error("saves table locked");
                  }));
    // The error thrown by the fixture does not leave init. It ends in the same warning as an
    // answer of false, and the stored version stays 1.
    version(mv::record({{"version", 2}, {"fixtures", fixtures}})).init();
    EXPECT_EQ(savedVersion(), mv::Value(1));
    EXPECT_EQ(
        warnings().back(),
        "WARNING : MVVersion : forwardToVersion - failed when running fixture #2! (current version: 1)");
    // As 1 is still stored, a second version object with the same table runs fixture 2 again,
    // which brings the count to 2.
    version(mv::record({{"version", 2}, {"fixtures", fixtures}})).init();
    EXPECT_EQ(calls, 2);
}

}  // namespace
