/*
 * Keeps settings as text rows of one table. init() has to run before save() or load(), since it
 * creates the table and seeds it from the configured defaults; the module registration sees to
 * that. Afterwards save() only updates rows and load() only reads them, so a key gets its row from
 * init() alone.
 */
#include "mvlibrary/store/MVSettingsDB.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/store/MVDatabaseConnection.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <utility>

namespace mvlibrary {

MVSettingsDB::MVSettingsDB(platform::Engine& engine, std::shared_ptr<platform::Database> database, bool debug)
    : engine_(engine), database_(std::move(database)), debug_(debug) {
    mv::check(database_ != nullptr, "ERROR: [MVSettings DB] no database connection");
}

// Nil stays nil instead of becoming text: a default without a defaultValue gets a row without a
// value, which load() answers as nothing but does not report as missing.
mv::Value MVSettingsDB::asText(const mv::Value& value) {
    if (value.isNil() || value.isString()) return value;
    return value.toString();
}

void MVSettingsDB::init() {
    database_->execute("CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT)");
    const mv::TablePtr defaults = engine_.globals().table("configMVSettings");
    if (!defaults) return;
    // One transaction, so the defaults go in together or not at all.
    database_->transaction([&] {
        for (const mv::Value& entry : defaults->items()) {
            if (!entry.isTable()) continue;
            const mv::Value key = entry.table()->get("key");
            if (key.isNil()) continue;
            // The primary key on name makes OR IGNORE skip a key that has a row; of two defaults
            // with the same key the first wins.
            database_->execute("INSERT OR IGNORE INTO settings (name, value) VALUES (?, ?)",
                               {asText(key), asText(entry.table()->get("defaultValue"))});
        }
    });
}

void MVSettingsDB::save(const std::string& key, const mv::Value& value) {
    const int changed =
        database_->execute("UPDATE settings SET value = ? WHERE name = ?", {asText(value), key});
    // SQLite counts the rows matched, not the values that differ: saving the same value again
    // still gives 1, and 0 means there is no such row.
    if (changed == 0 && debug_) reportMissing(key);
}

std::optional<std::string> MVSettingsDB::load(const std::string& key) {
    const auto rows = database_->query("SELECT value FROM settings WHERE name = ? LIMIT 1", {key});
    if (rows.empty()) {
        reportMissing(key);
        return std::nullopt;
    }
    const mv::Value value = rows.front()->get("value");
    if (value.isNil()) return std::nullopt;
    return asText(value).string();
}

void MVSettingsDB::reportMissing(const std::string& key) {
    platform::print(engine_, "ERROR: [MVSettings DB] Key: " + key + " not found. Verify config file.");
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVSettingsDB", [](platform::Engine& engine) {
    requireLibrary(engine, "MVDB");
    auto store = std::make_shared<MVSettingsDB>(engine, libraryDatabase(engine), util::debugBuild(engine));
    store->init();
    return mv::Value(store);
});

}  // namespace

}  // namespace mvlibrary
