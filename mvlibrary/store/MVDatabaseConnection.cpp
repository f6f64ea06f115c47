/*
 * Opens the library database on first use and keeps the connection in the global `db`, where later
 * calls find it.
 */
#include "mvlibrary/store/MVDatabaseConnection.h"

#include "platform/app/Engine.h"
#include "platform/io/Files.h"

namespace mvlibrary {

std::shared_ptr<platform::Database> libraryDatabase(platform::Engine& engine) {
    if (auto held = engine.globals().get("db").as<DatabaseConnection>()) return held->database();
    const std::string folder = engine.documentsDir();
    // SQLite creates a missing database file but not a missing folder, so this must come before
    // the open.
    platform::files::makeFolders(folder);
    auto database = std::make_shared<platform::Database>(folder + "/" + std::string(kLibraryDatabaseFile));
    engine.globals().set("db", mv::Value(std::make_shared<DatabaseConnection>(database)));
    return database;
}

}  // namespace mvlibrary
