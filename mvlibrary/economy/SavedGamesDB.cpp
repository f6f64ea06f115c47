#include "mvlibrary/economy/SavedGamesDB.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/io/Files.h"

namespace mvlibrary {

namespace {

constexpr const char* kSets[] = {"unlocked_vehicles",  "unlocked_weapons",  "unlocked_sideweapons",
                                 "notviewed_vehicles", "notviewed_weapons", "notviewed_sideweapons"};

// Whether the file is an SQLite database SQLite can read.
bool isDatabase(const std::string& path) {
    try {
        const auto db = platform::Database::openReadOnly(path);
        db->query("SELECT name FROM sqlite_master");
        return true;
    } catch (const platform::DatabaseError&) {
        return false;
    }
}

}  // namespace

SavedGamesDB::SavedGamesDB(platform::Engine& engine, std::shared_ptr<MVDB> db)
    : engine_(engine), db_(std::move(db)) {
    mv::check(db_ != nullptr, "ERROR : SavedGamesDB : MVDB not found");
    const std::string path = engine_.folders().path(std::string(kFileName), platform::Folder::Documents);
    putDatabaseInPlace(path);

    savedGames_ = db_->persistent("SavedGames");
    savedGames_->establishConnection("sqlite3", path);
    current_ = db_->persistent("CurrentSavedGame");
    current_->establishConnection("sqlite3", path);
    for (std::string_view statement : kSavedGamesSchema)
        savedGames_->connection()->execute(statement);

    for (const char* slot : {"equipped_vehicle", "equipped_weapon", "equipped_sideweapon"})
        savedGames_->hasP(slot, {.isa = "string"});
    for (const char* set : kSets)
        savedGames_->hasP(set,
                          {.isa = "serializable", .defaultValue = mv::Value(mv::table()), .coerce = true});
    current_->hasOne("saved_game", {.className = "SavedGames", .foreignKey = "saved_game_id"});

    if (!savedGames_->find(1.0)()) savedGames_->make()->save();
    if (!current_->find(1.0)()) {
        const auto row = current_->make();
        row->setOne("saved_game", savedGames_->find(1.0)());
        row->save();
    }
}

void SavedGamesDB::putDatabaseInPlace(const std::string& path) {
    Persistence& persistence = db_->persistence();
    if (platform::files::exists(path)) {
        if (isDatabase(path)) return;
        // Never lost: what cannot be read is kept for someone to look at.
        for (unsigned long long n = 1;; ++n) {
            const std::string aside = path + "-damaged-" + std::to_string(n);
            if (platform::files::exists(aside)) continue;
            const platform::IoStatus s = platform::files::rename(path, aside, true);
            if (!s.ok()) {
                persistence.report("SavedGamesDB: '" + std::string(kFileName) +
                                   "' is no database and could not be kept aside. Code " +
                                   std::to_string(s.code) + ", Reason: " + s.reason);
                return;
            }
            persistence.report("SavedGamesDB: '" + std::string(kFileName) + "' is no database; kept as '" +
                               std::string(kFileName) + "-damaged-" + std::to_string(n) + "'.");
            break;
        }
    }
    const std::string seed = engine_.folders().path(std::string(kSeed), platform::Folder::Resource);
    if (!platform::files::exists(seed)) {
        persistence.report("SavedGamesDB: the seed '" + std::string(kSeed) +
                           "' is missing; the tables are made anew.");
        return;
    }
    // Through a side file: a copy cut off halfway never stands where the database belongs.
    const std::string side = path + "-new";
    platform::IoStatus s = platform::files::copy(seed, side);
    if (s.ok()) s = platform::files::syncFile(side);
    if (s.ok()) s = platform::files::rename(side, path, true);
    if (!s.ok()) {
        platform::files::remove(side);
        persistence.report("SavedGamesDB: failed to copy the seed database. Code " + std::to_string(s.code) +
                           ", Reason: " + s.reason);
    }
}

std::shared_ptr<SavedGamesDB> SavedGamesDB::of(platform::Engine& engine) {
    return requireLibrary(engine, "SavedGamesDB").as<SavedGamesDB>();
}

PersistentObjectPtr SavedGamesDB::getCurrentSavedGame() {
    const auto row = current_->find(1.0)();
    return row ? row->getOne("saved_game") : nullptr;
}

namespace {

const platform::RegisterModule registration("mvlibrary.SavedGamesDB", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<SavedGamesDB>(engine, MVDB::of(engine)));
});

}  // namespace

}  // namespace mvlibrary
