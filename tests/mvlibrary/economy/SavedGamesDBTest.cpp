/*
 * Runs the saved games database through whole launches on real SQLite files and checks what
 * survives each one. A rig stands for one launch: asking it for SavedGamesDB opens the file in the
 * documents folder, copies the seed or builds the tables from the schema, and provides the current
 * game. Tests then damage or reopen the same folder to see whether bad bytes are kept aside,
 * reported, and replaced from the "-good" copy. The seed has to be in place before the library is
 * first asked for.
 */
#include "mvlibrary/economy/SavedGamesDB.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/store/MVTableToFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::SavedGamesDB;

namespace {

const std::string kFile(SavedGamesDB::kFileName);

// A seed in the resources: the schema's tables (all, or the first only), no rows.
void putSeed(const testing_support::StoreRig& rig, bool bothTables = true) {
    // SQLite creates a missing file but not its folders, so these have to exist before the seed is
    // opened.
    platform::files::makeFolders(rig.resources / "assets/Database");
    platform::Database seed(rig.resources / std::string(SavedGamesDB::kSeed));
    seed.execute(mvlibrary::kSavedGamesSchema[0]);
    if (bothTables) seed.execute(mvlibrary::kSavedGamesSchema[1]);
    seed.execute(
        "CREATE TABLE seedmark (id INTEGER PRIMARY KEY)");  // tells a copied seed from a made database
}

std::size_t rows(const std::string& path, const char* table) {
    // Opened read-only, so that counting rows cannot create or alter the file under test.
    const auto db = platform::Database::openReadOnly(path);
    return db->query(std::string("SELECT * FROM ") + table).size();
}

TEST(SavedGames, TheFirstLaunchCopiesTheSeedAndMakesBothRowsOneALaterOneNothing) {
    testing_support::TempDir documents;
    {
        // The block ends the first launch before the second rig opens the same documents folder,
        // so the later values can only come from disk.
        testing_support::StoreRig rig(documents.path());
        putSeed(rig);
        const auto saves = SavedGamesDB::of(rig.engine);
        ASSERT_NE(saves, nullptr);
        const auto game = saves->getCurrentSavedGame();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->get("id"), mv::Value(1));
        EXPECT_TRUE(game->get("equipped_vehicle").isNil()) << "never written";
        EXPECT_TRUE(game->get("unlocked_weapons").table()->empty());
        game->set("equipped_vehicle", "kVehicleRed");
        game->save();
        EXPECT_TRUE(rig.hits().empty());
        EXPECT_EQ(rows(documents / kFile, "seedmark"), 0u) << "the seed was copied";
    }
    testing_support::StoreRig rig(documents.path());
    // No seed this time: a present database is not copied over.
    const auto saves = SavedGamesDB::of(rig.engine);
    EXPECT_EQ(saves->getCurrentSavedGame()->get("equipped_vehicle"), mv::Value("kVehicleRed"));
    // Still one row in each table: the second launch found the existing rows and did not add its
    // own.
    EXPECT_EQ(rows(documents / kFile, "savedgames"), 1u);
    EXPECT_EQ(rows(documents / kFile, "currentsavedgame"), 1u);
    EXPECT_TRUE(rig.hits().empty());
}

TEST(SavedGames, ASetWithOneKeyAndAnEmptiedSetReadBackAsSaved) {
    testing_support::StoreRig rig;
    putSeed(rig);
    const auto saves = SavedGamesDB::of(rig.engine);
    auto game = saves->getCurrentSavedGame();
    // Sets are stored as JSON in a text column, so a set with a single key has to come back as a
    // table with that key and the value true.
    game->set("unlocked_vehicles", mv::Value(mv::record({{"kVehicleRed", true}})));
    game->save();
    game = saves->getCurrentSavedGame();
    EXPECT_EQ(game->get("unlocked_vehicles").table()->get("kVehicleRed"), mv::Value(true));
    EXPECT_EQ(game->get("unlocked_vehicles").table()->count(), 1u);
    // An emptied set must overwrite the earlier one and read back as an empty table, not as nil or
    // as the old key.
    game->set("unlocked_vehicles", mv::Value(mv::table()));
    game->save();
    EXPECT_TRUE(saves->getCurrentSavedGame()->get("unlocked_vehicles").table()->empty());
}

TEST(SavedGames, AFileThatIsNoDatabaseIsKeptAsideAndTheStartGoesOn) {
    testing_support::StoreRig rig;
    putSeed(rig);
    const std::string junk = "this is certainly not an sqlite database, just some bytes ....................";
    // The junk is put in place before SavedGamesDB is asked for, since the start is what has to
    // cope with it.
    rig.put(rig.doc(kFile), junk);
    const auto saves = SavedGamesDB::of(rig.engine);
    ASSERT_NE(saves, nullptr);
    EXPECT_NE(saves->getCurrentSavedGame(), nullptr);
    EXPECT_EQ(rig.text(rig.doc(kFile + "-damaged-1")), junk);
    EXPECT_FALSE(rig.hits().empty());
}

TEST(SavedGames, MissingTablesOrAMissingSeedAreMadeFromTheSchema) {
    // Round 0 has no seed at all; round 1 has a seed with just the first schema table, so
    // "currentsavedgame" has to be added to the copied database.
    for (int seed : {0, 1}) {
        testing_support::StoreRig rig;
        if (seed) putSeed(rig, false);
        const auto saves = SavedGamesDB::of(rig.engine);
        ASSERT_NE(saves, nullptr) << seed;
        EXPECT_NE(saves->getCurrentSavedGame(), nullptr) << seed;
        EXPECT_EQ(rows(rig.doc(kFile), "currentsavedgame"), 1u);
    }
}

TEST(SavedGames, ASetColumnThatIsNoJsonReadsEmptyIsReportedAndKept) {
    testing_support::StoreRig rig;
    putSeed(rig);
    SavedGamesDB::of(rig.engine)->getCurrentSavedGame()->save();
    {
        // A separate connection writes the bad text, which SQLite accepts because the column
        // itself does not demand JSON. The block closes it before the next launch reads the file.
        platform::Database raw(rig.doc(kFile));
        raw.execute("UPDATE savedgames SET notviewed_weapons = 'not json' WHERE id = 1");
    }
    // A second rig over the same folder reads the row afresh, where the first one could still
    // answer from memory.
    testing_support::StoreRig again(rig.documents);
    const auto saves = SavedGamesDB::of(again.engine);
    ASSERT_NE(saves, nullptr);
    const auto game = saves->getCurrentSavedGame();
    EXPECT_TRUE(game->get("notviewed_weapons").table()->empty());
    EXPECT_FALSE(again.hits().empty());
    // This save writes the row while the set reads as empty, so the unreadable text survives in
    // the file kept aside.
    game->save();
    EXPECT_TRUE(platform::files::exists(rig.doc(kFile + "-damaged-1")));
}

}  // namespace

namespace {

// The chopper equipped in the database file, read apart from the program.
std::string equippedIn(const std::string& path) {
    const auto db = platform::Database::openReadOnly(path);
    const auto found = db->query("SELECT equipped_vehicle FROM savedgames WHERE id = 1");
    // "no row" keeps a missing game apart from a game with nothing equipped.
    return found.empty() ? "no row" : found[0]->get("equipped_vehicle").toString();
}

// A launch that equips `chopper` after its start; answers the restorations the start noted.
std::vector<mvlibrary::MVTableToFile::Restoration> equip(const std::string& documents, const char* chopper) {
    // The rig lives just for this call, so each call is a complete launch and shutdown on the
    // given folder.
    testing_support::StoreRig rig(documents);
    // The seed is there at every launch, so a fresh database could be made from it; finding the
    // old chopper afterwards shows that the good copy was preferred.
    putSeed(rig);
    const auto saves = SavedGamesDB::of(rig.engine);
    const auto game = saves->getCurrentSavedGame();
    EXPECT_NE(game, nullptr);
    // A null chopper means a launch that changes nothing, used to watch the start alone.
    if (game && chopper) {
        game->set("equipped_vehicle", chopper);
        EXPECT_FALSE(game->save().isNil());
    }
    return mvlibrary::MVTableToFile::of(rig.engine)->restorations();
}

TEST(SavedGames, TheLastGoodCopyHoldsEveryChangeSavedSinceTheStart) {
    testing_support::TempDir documents;
    const std::string file = documents / kFile;
    EXPECT_TRUE(equip(documents.path(), "kVehicleRed").empty());
    // The copy already holds the change made after the start; a copy taken only at the start would
    // lack it.
    EXPECT_EQ(equippedIn(file + "-good"), "kVehicleRed");
    equip(documents.path(), "kVehicleBlue");
    EXPECT_EQ(equippedIn(file + "-good"), "kVehicleBlue");

    ASSERT_TRUE(platform::files::write(file, "not a database, nothing SQLite would open as one ....").ok());
    // Nothing is equipped in this launch, so the blue chopper found below can have come from the
    // good copy alone.
    const auto restored = equip(documents.path(), nullptr);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(restored[0].restored);
    EXPECT_EQ(equippedIn(file), "kVehicleBlue") << "the change of the last launch too";
}

TEST(SavedGames, AnEmptyFileBesideTheLastGoodCopyIsTheDatabaseLostAndTheCopyTaken) {
    testing_support::TempDir documents;
    const std::string file = documents / kFile;
    equip(documents.path(), "kVehicleRed");
    // SQLite opens a file of zero bytes as a new, empty database without an error. The good copy
    // beside it is what shows that data was lost, where a first launch would have neither.
    ASSERT_TRUE(platform::files::write(file, "").ok());
    const auto restored = equip(documents.path(), nullptr);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].fileName, kFile);
    EXPECT_TRUE(restored[0].restored);
    EXPECT_EQ(equippedIn(file), "kVehicleRed");
    EXPECT_EQ(equippedIn(file + "-good"), "kVehicleRed") << "the empty database never became the copy";
    // The empty file is kept aside as well; the fallback "?" makes a missing one fail, since it
    // differs from empty content.
    EXPECT_EQ(platform::files::read(file + "-damaged-1").value_or("?"), "");
}

}  // namespace
