/*
 * Runs the settings store against a real SQLite database, either data.db in the rig's documents
 * folder or one in memory. The fixture puts three default settings into the engine's globals, and
 * a test then calls load(), which fetches the store through the library's module lookup. Whatever
 * a test wants to change, be it the configuration or the rows already in data.db, must be in place
 * before that call.
 */
#include "mvlibrary/store/MVSettingsDB.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVDatabaseConnection.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using mvlibrary::MVSettingsDB;
using Lines = std::vector<std::string>;

namespace {

const std::string kMissing = "ERROR: [MVSettings DB] Key: %s not found. Verify config file.";
// Puts the key in place of the two characters "%s", so "ghost" gives "Key: ghost not found". The
// text must hold "%s": without it find gives npos and replace throws.
std::string missing(const std::string& key) {
    std::string m = kMissing;
    return m.replace(m.find("%s"), 2, key);
}

class SettingsDB : public ::testing::Test {
protected:
    testing_support::StoreRig rig;
    SettingsDB() {
        rig.engine.globals().set("configMVSettings",
                                 mv::list({mv::record({{"key", "volume"}, {"defaultValue", 0.5}}),
                                           mv::record({{"key", "hints"}, {"defaultValue", true}}),
                                           mv::record({{"key", "nickname"}, {"defaultValue", "pilot"}})}));
    }
    std::shared_ptr<MVSettingsDB> load() {
        return mvlibrary::requireLibrary(rig.engine, "MVSettingsDB").as<MVSettingsDB>();
    }
    std::string dataDb() const { return rig.doc("data.db"); }
};

TEST_F(SettingsDB, WithoutAConnectionItOpensTheLibraryDatabaseAndSharesItAsTheGlobal) {
    auto settings = load();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(platform::files::exists(dataDb()));
    const auto held = rig.engine.globals().get("db").as<mvlibrary::DatabaseConnection>();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(mvlibrary::libraryDatabase(rig.engine), held->database())
        << "the alerts get the same connection";
}

TEST_F(SettingsDB, DefaultsAreInsertedAsTextAndNeverReplaceAStoredValue) {
    {
        // The inner block ends this connection's lifetime before load() opens the same file. Only
        // volume gets a row, so 0.9 must outlast the default 0.5 while hints and nickname still
        // come from their defaults.
        platform::Database seeded(dataDb());
        seeded.execute("CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT)");
        seeded.execute("INSERT INTO settings (name, value) VALUES (?, ?)", {"volume", "0.9"});
    }
    auto settings = load();
    EXPECT_EQ(settings->load("volume"), "0.9");
    EXPECT_EQ(settings->load("hints"), "true");
    EXPECT_EQ(settings->load("nickname"), "pilot");
    settings->save("nickname", "ace");
    // The second init meets the rows of the first, so inserting the default again must not turn
    // "ace" back into "pilot".
    settings->init();  // again
    EXPECT_EQ(settings->load("nickname"), "ace");
    for (const auto& line : *rig.printed)
        EXPECT_EQ(line.find("[MVSettings DB]"), std::string::npos) << line;
}

TEST_F(SettingsDB, AKeyWithoutARowIsNeverAddedAndIsReported) {
    struct Case {
        bool debug;
        Lines savePrints;
    } cases[] = {{false, {}}, {true, {missing("ghost")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug ? "debug" : "release");
        // Built directly because the debug flag is a constructor argument; each ":memory:"
        // database starts empty, so the two cases share no rows.
        MVSettingsDB settings(rig.engine, std::make_shared<platform::Database>(":memory:"), c.debug);
        settings.init();
        // Drops what init printed, so the exact comparison below sees the output of save alone.
        rig.printed->clear();
        settings.save("ghost", 1);
        EXPECT_EQ(*rig.printed, c.savePrints);
        rig.printed->clear();
        EXPECT_EQ(settings.load("ghost"), std::nullopt);
        EXPECT_EQ(*rig.printed, Lines{missing("ghost")}) << "a load reports it in every build";
    }
}

TEST_F(SettingsDB, KeysAndValuesTravelAsParametersWhateverTheyHold) {
    const std::string hostile = "x'); DROP TABLE settings; --";
    // Replaces the fixture's configuration, which works because load() has not run yet. The quote
    // in the key would end an SQL string if the text were pasted into the statement.
    rig.engine.globals().set("configMVSettings",
                             mv::list({mv::record({{"key", hostile}, {"defaultValue", "o'k"}})}));
    auto settings = load();
    EXPECT_EQ(settings->load(hostile), "o'k");
    settings->save(hostile, "\"quoted\" ; 'both'");
    EXPECT_EQ(settings->load(hostile), "\"quoted\" ; 'both'");
}

}  // namespace
