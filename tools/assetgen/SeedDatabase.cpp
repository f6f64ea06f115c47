/*
 * Builds an empty SQLite database by running the schema statements one by one on a file beside the
 * target, which takes the target's place only after all of them succeed.
 */
#include "tools/assetgen/SeedDatabase.h"

#include "mvlibrary/economy/SavedGamesSchema.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

void writeSeedDatabase(const fs::path& path) {
    // A database file is opened, not replaced: it is made beside and renamed into place.
    const fs::path made = path.string() + ".making";
    fs::create_directories(path.parent_path());
    // A half-made file left by a failed run would otherwise be opened again.
    fs::remove(made);
    sqlite3* db = nullptr;
    if (sqlite3_open(made.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot make " + made.string());
    }
    for (std::string_view statement : mvlibrary::kSavedGamesSchema) {
        char* error = nullptr;
        if (sqlite3_exec(db, std::string(statement).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before sqlite3_free releases the text.
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error("cannot make the seed database: " + message);
        }
    }
    sqlite3_close(db);
    fs::rename(made, path);
}
