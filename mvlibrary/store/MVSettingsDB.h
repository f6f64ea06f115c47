#pragma once
// A second settings store, over the table `settings` (name TEXT primary key, value TEXT) of the
// library database. Values are kept and answered as text. The defaults are the global list
// `configMVSettings` of records {key, defaultValue}; a default never replaces a stored value.
// Keys and values reach every statement as bound parameters.

#include "platform/core/Value.h"
#include "platform/io/Database.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVSettingsDB final : public mv::Object {
public:
    // `debug`: a save of a key without a row is reported too.
    MVSettingsDB(platform::Engine& engine, std::shared_ptr<platform::Database> database, bool debug);
    std::string_view typeName() const override { return "MVSettingsDB"; }

    // Creates the table when missing and inserts each default whose key has no row yet.
    void init();
    // Sets the value of an existing key; a key without a row is not added.
    void save(const std::string& key, const mv::Value& value);
    // The value text of the key; nothing when it has no row (reported).
    std::optional<std::string> load(const std::string& key);

    // A value as the table keeps it: texts as they are, other values as the platform writes them.
    static mv::Value asText(const mv::Value& value);

private:
    void reportMissing(const std::string& key);

    platform::Engine& engine_;
    std::shared_ptr<platform::Database> database_;
    bool debug_;
};

}  // namespace mvlibrary
