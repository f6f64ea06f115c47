#include "mvlibrary/economy/SavedGamesDB.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/io/Files.h"

namespace mvlibrary {

namespace {

constexpr const char* kSets[] = {"unlocked_vehicles",  "unlocked_weapons",  "unlocked_sideweapons",
                                 "notviewed_vehicles", "notviewed_weapons", "notviewed_sideweapons"};

// What is wrong with the file as a database: empty when SQLite opens it and its quick check passes.
std::string problemOf(const std::string& path) {
    try {
        return platform::Database::openExisting(path)->quickCheck();
    } catch (const platform::DatabaseError& e) {
        return e.what();
    }
}

// Puts `from` where the database belongs through a flushed side file: a copy cut off halfway never
// stands in its place.
platform::IoStatus copyInPlace(const std::string& from, const std::string& path) {
    const std::string side = path + "-new";
    platform::IoStatus s = platform::files::copy(from, side);
    if (s.ok()) s = platform::files::syncFile(side);
    if (s.ok()) s = platform::files::rename(side, path, true);
    if (!s.ok()) platform::files::remove(side);
    return s;
}

constexpr const char* kCompanions[] = {"-wal", "-journal", "-shm"};

void keepGoodCopy(Persistence& persistence, const PersistentClassPtr& games, const std::string& path) {
    // Only a database that opened, passed its check and holds its rows becomes the copy to go back to;
    // the copy is made beside it and renamed into place, so a copy cut off never stands as the good one.
    const std::string good = path + std::string(MVTableToFile::kGoodSuffix);
    const std::string side = good + "-new";
    try {
        const auto connection = games->connection();
        if (!connection) return;
        if (!connection->quickCheck().empty()) return;
        platform::files::remove(side);
        connection->backupTo(side);
        const platform::IoStatus s = platform::files::rename(side, good, true);
        if (!s.ok()) {
            platform::files::remove(side);
            persistence.report("SavedGamesDB: failed to keep the last good copy. Code " +
                               std::to_string(s.code) + ", Reason: " + s.reason);
        }
    } catch (const platform::DatabaseError& e) {
        platform::files::remove(side);
        persistence.report(std::string("SavedGamesDB: failed to keep the last good copy: ") + e.what());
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
    Persistence& persistence = db_->persistence();
    keepGoodCopy(persistence, savedGames_, path);
    // The copy to go back to is as recent as every saved change, not only as the start. The
    // persistence keeps what it tells, so it outlives the reference.
    std::weak_ptr<PersistentClass> games = savedGames_;
    persistence.onWritten(path, [&persistence, games, path] {
        if (const auto g = games.lock()) keepGoodCopy(persistence, g, path);
    });
}

void SavedGamesDB::putDatabaseInPlace(const std::string& path) {
    Persistence& persistence = db_->persistence();
    const std::string name(kFileName);
    const auto store = MVTableToFile::of(engine_);
    const std::string good = path + std::string(MVTableToFile::kGoodSuffix);
    bool lost = false;
    if (platform::files::exists(path)) {
        std::string problem = problemOf(path);
        // SQLite takes an empty file for a new database; beside the copy of one that held the saves,
        // it is that database lost.
        const auto text = platform::files::read(path, nullptr, 0);
        if (problem.empty() && text && text->empty() && platform::files::exists(good))
            problem = "an empty file";
        if (problem.empty()) return;
        // Never lost: what cannot be used is kept, with the journal that belongs to it, for someone to
        // look at.
        unsigned long long n = 1;
        while (platform::files::exists(path + "-damaged-" + std::to_string(n)))
            ++n;
        const std::string aside = path + "-damaged-" + std::to_string(n);
        const platform::IoStatus s = platform::files::rename(path, aside, true);
        if (!s.ok()) {
            persistence.report("SavedGamesDB: '" + name + "' is damaged (" + problem +
                               ") and could not be kept aside. Code " + std::to_string(s.code) +
                               ", Reason: " + s.reason);
            return;
        }
        for (const char* companion : kCompanions) {
            if (platform::files::exists(path + companion))
                (void)platform::files::rename(path + companion, aside + companion, true);
        }
        persistence.report("SavedGamesDB: '" + name + "' is damaged (" + problem + "); kept as '" + name +
                           "-damaged-" + std::to_string(n) + "'.");
        lost = true;
    }
    // A database that was there (or whose copy is) comes back as the last start found it.
    if (platform::files::exists(good)) {
        if (problemOf(good).empty()) {
            const platform::IoStatus s = copyInPlace(good, path);
            if (s.ok()) {
                persistence.report("SavedGamesDB: restored '" + name + "' from its last good copy.");
                if (store)
                    store->noteRestoration({name, true, platform::files::modifiedTime(good).value_or(0)});
                return;
            }
            persistence.report("SavedGamesDB: failed to restore the last good copy. Code " +
                               std::to_string(s.code) + ", Reason: " + s.reason);
        } else {
            persistence.report("SavedGamesDB: the last good copy of '" + name + "' is damaged too.");
        }
        lost = true;
    }
    if (lost && store) store->noteRestoration({name, false, 0});
    const std::string seed = engine_.folders().path(std::string(kSeed), platform::Folder::Resource);
    if (!platform::files::exists(seed)) {
        persistence.report("SavedGamesDB: the seed '" + std::string(kSeed) +
                           "' is missing; the tables are made anew.");
        return;
    }
    const platform::IoStatus s = copyInPlace(seed, path);
    if (!s.ok()) {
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
