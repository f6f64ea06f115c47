#pragma once
// The library database: one SQLite connection on "data.db" in the documents folder, shared by the
// library's tables that run their own statements (settings, alerts) through the global `db`.

#include "platform/core/Value.h"
#include "platform/io/Database.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kLibraryDatabaseFile = "data.db";

// A connection as a value of the globals.
class DatabaseConnection final : public mv::Object {
public:
    explicit DatabaseConnection(std::shared_ptr<platform::Database> database)
        : database_(std::move(database)) {}
    std::string_view typeName() const override { return "sqlite3"; }
    const std::shared_ptr<platform::Database>& database() const { return database_; }

private:
    std::shared_ptr<platform::Database> database_;
};

// The connection in the global `db`; when there is none, "data.db" of the documents folder is opened
// and set there, so every user shares it. Raises platform::DatabaseError when it cannot be opened.
std::shared_ptr<platform::Database> libraryDatabase(platform::Engine& engine);

}  // namespace mvlibrary
