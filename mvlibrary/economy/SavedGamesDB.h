#pragma once
// The saved games: the player's item progress (equipped chopper, weapon and side weapon, unlocked
// items, items marked as new) as rows of the SQLite database "saves.sqlite" in the documents folder,
// seeded from "assets/Database/saves.sqlite" of the resources, with saved game 1 in use.
//
// The start-up never stops on the database and never loses one: a file that is no database or fails
// SQLite's quick check is kept beside it under the next "-damaged-N" name (with its journal) and the
// last good copy ("saves.sqlite-good", made by SQLite's online backup at every start once the database
// opened and passed its check, and again after every change written to it) is taken, else the seed;
// an empty file beside that copy is a database lost too; the restoration is noted with the file store
// (MVTableToFile::restorations). Copies are made through a side file and a rename, so a copy cut off
// never counts as present; missing tables are created from the schema below; a set that does not
// decode reads as empty (see MVPersistence).

#include "mvlibrary/economy/MVDB.h"
#include "mvlibrary/economy/MVPersistence.h"
#include "mvlibrary/economy/SavedGamesSchema.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class SavedGamesDB final : public mv::Object {
public:
    static constexpr std::string_view kFileName = "saves.sqlite";
    static constexpr std::string_view kSeed = "assets/Database/saves.sqlite";

    // Runs the set-up: the database in place, both classes declared, both rows 1 present.
    SavedGamesDB(platform::Engine& engine, std::shared_ptr<MVDB> db);
    std::string_view typeName() const override { return "SavedGamesDB"; }

    static std::shared_ptr<SavedGamesDB> of(platform::Engine& engine);

    // The saved game in use, read from the database at every call.
    PersistentObjectPtr getCurrentSavedGame();
    const PersistentClassPtr& savedGames() const { return savedGames_; }
    const PersistentClassPtr& currentSavedGame() const { return current_; }

private:
    void putDatabaseInPlace(const std::string& path);

    platform::Engine& engine_;
    std::shared_ptr<MVDB> db_;
    PersistentClassPtr savedGames_, current_;
};

}  // namespace mvlibrary
