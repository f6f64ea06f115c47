/*
 * Answers lookups by key from a remote container, checked against local default documents. The
 * typed lookups of MVTagsManager first fetch the default, which must exist with the type asked
 * for, then ask MVGTM if its container has loaded, and return the default when the remote value
 * does not fit. MVGTM forwards to a NativeTagsManager and shares decoded tables between callers;
 * NativeTagsManagerModule turns those calls into functions looked up by name in a module table.
 * The registrations at the end build both objects from the engine's configuration.
 */
#include "mvlibrary/services/MVTagsManager.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"

#include <algorithm>
#include <utility>

namespace mvlibrary {

using mv::TablePtr;
using mv::Value;

// ------------------------------------------------------------------------------------------- config

MVTagsManagerConfig MVTagsManagerConfig::fromRecord(const TablePtr& record) {
    MVTagsManagerConfig c;
    if (!record) return c;
    // A value that is not a string leaves the built-in id in place.
    for (auto [field, name] : {std::pair{&c.googleId, "googleId"}, std::pair{&c.amazonId, "amazonId"},
                               std::pair{&c.appleId, "appleId"}})
        if (const Value v = record->get(name); v.isString()) *field = v.string();
    if (const TablePtr files = record->table("fileList")) {
        // A fileList replaces the built-in list instead of adding to it, so an empty one means no
        // default documents at all.
        c.fileList.clear();
        for (const Value& f : files->items())
            if (f.isString()) c.fileList.push_back(f.string());
    }
    return c;
}

StoreFlags StoreFlags::fromRecord(const TablePtr& record) {
    if (!record) return {};
    return {.google = record->get("google") == Value(true),
            .apple = record->get("apple") == Value(true),
            .amazon = record->get("amazon") == Value(true)};
}

// ------------------------------------------------------------------------------------ native module

Value NativeTagsManagerModule::call(const char* operation, const Value& a, const Value& b) const {
    const Value fn = module_ ? module_->get(operation) : Value();
    if (!fn.isFunction()) return {};
    // With b nil the function gets a single argument, which is how init and the lookups call it.
    // push loses no value by this, since nil has no operation there.
    return b.isNil() ? fn(a) : fn(a, b);
}

bool NativeTagsManagerModule::init(const std::string& containerId) {
    return call("init", containerId) == Value(true);
}

std::optional<std::string> NativeTagsManagerModule::getTable(const std::string& key) {
    const Value text = call("getTable", key);
    if (!text.isString()) return std::nullopt;
    return text.string();
}

Value NativeTagsManagerModule::getString(const std::string& key) {
    return call("getString", key);
}
Value NativeTagsManagerModule::getNumber(const std::string& key) {
    return call("getNumber", key);
}
Value NativeTagsManagerModule::getBoolean(const std::string& key) {
    return call("getBoolean", key);
}

void NativeTagsManagerModule::push(const std::string& key, const Value& value) {
    // Nil, tables and other types have no operation and are dropped without a message; MVGTM::push
    // has by then refused a mismatch with a warning.
    const char* operation = value.isString()    ? "pushString"
                            : value.isNumber()  ? "pushNumber"
                            : value.isBoolean() ? "pushBoolean"
                                                : nullptr;
    if (operation) call(operation, key, value);
}

// ------------------------------------------------------------------------------------------------ MVGTM

std::shared_ptr<MVGTM> MVGTM::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVNatives.MVGTM").as<MVGTM>();
}

// loaded_ can become true only here, so a container that is not ready at construction leaves
// MVTagsManager on its defaults for the life of this object.
MVGTM::MVGTM(std::shared_ptr<NativeTagsManager> native, const StoreFlags& store,
             const MVTagsManagerConfig& config, Print print)
    : native_(std::move(native)), print_(std::move(print)) {
    if (!native_) {
        if (print_) print_(kMissingLine);
        return;
    }
    // With no flag set there is no id: init is not called and loaded_ stays false.
    const std::string* id = store.google   ? &config.googleId
                            : store.apple  ? &config.appleId
                            : store.amazon ? &config.amazonId
                                           : nullptr;
    if (id) loaded_ = native_->init(*id);
}

Value MVGTM::getTable(const std::string& key) {
    if (!native_) return {};
    // Dropping dead entries first keeps the list from growing and means that a key found below
    // still has a table behind it.
    cache_.erase(
        std::remove_if(cache_.begin(), cache_.end(), [](const auto& e) { return e.second.expired(); }),
        cache_.end());
    for (const auto& [k, weak] : cache_)
        if (k == key) return Value(weak.lock());
    const auto text = native_->getTable(key);
    if (!text) return {};
    auto decoded = mv::json::decode(*text);
    // Text that is not JSON gives nil. Valid JSON that is no table, such as 5, is returned but not
    // cached, as the cache holds weak pointers to tables.
    if (!decoded || !decoded->isTable()) return decoded ? *decoded : Value();
    // The cache does not own the table: once the last holder lets go, the next lookup decodes the
    // text anew.
    cache_.emplace_back(key, decoded->table());
    return *decoded;
}

Value MVGTM::getString(const std::string& key) {
    return native_ ? native_->getString(key) : Value();
}
Value MVGTM::getNumber(const std::string& key) {
    return native_ ? native_->getNumber(key) : Value();
}
Value MVGTM::getBoolean(const std::string& key) {
    return native_ ? native_->getBoolean(key) : Value();
}

void MVGTM::push(const char* name, const char* typeWord, mv::Type type, const std::string& key,
                 const Value& value) {
    if (!native_) return;
    // The type must match exactly: the number 5 given to pushString is warned about and not
    // converted.
    if (value.type() != type) {
        if (print_)
            print_(std::string("MVTagsManager :: Warning :: Argument #2 to ") + name + " should be " +
                   typeWord);
        return;
    }
    native_->push(key, value);
}
void MVGTM::pushString(const std::string& key, const Value& value) {
    push("pushString", "a string", mv::Type::String, key, value);
}
void MVGTM::pushNumber(const std::string& key, const Value& value) {
    push("pushNumber", "a number", mv::Type::Number, key, value);
}
void MVGTM::pushBoolean(const std::string& key, const Value& value) {
    push("pushBoolean", "a boolean", mv::Type::Boolean, key, value);
}

// ---------------------------------------------------------------------------------------- MVTagsManager

namespace {

// Keys, order and length come from the default table (the wrapped record); every read takes the
// remote value when its type matches the default's (or the default is absent or false).
class TagViewBehaviour final : public proxy::ProxyBehaviour {
public:
    TagViewBehaviour(TablePtr defaults, TablePtr remote, MVTagsManager::ErrorHit hit,
                     MVTagsManager::Warn warn)
        : ProxyBehaviour(std::move(defaults)), remote_(std::move(remote)), hit_(std::move(hit)),
          warn_(std::move(warn)) {}

    // Takes the remote value if the types match: for a default of 10, a remote 12 is returned,
    // while "12" or an absent key sends an error hit and gives 10. A default that is nil or false
    // accepts a remote value of any type, nil included. Only the value's own type is compared, not
    // the contents of a nested table.
    Value missing(const mv::Table&, const Value& key) const override {
        const Value d = wrapped()->get(key);
        const Value r = remote_->get(key);
        if (r.type() == d.type() || d.isNil() || (d.isBoolean() && !d.boolean())) return r;
        if (hit_)
            hit_("MVTagsManager: Wrong table in GTM table for '" + key.toString() + "'. Expected '" +
                 MVTagsManager::typeWord(d) + "' got '" + MVTagsManager::typeWord(r) + "'");
        return d;
    }
    // A write changes neither the default nor the remote table; the helper gets the key and warn_,
    // which may be empty.
    bool write(mv::Table&, const Value& key, const Value&) override {
        proxy::readOnlyNewIndex(key, warn_);
        return true;
    }

private:
    TablePtr remote_;
    MVTagsManager::ErrorHit hit_;
    MVTagsManager::Warn warn_;
};

}  // namespace

MVTagsManager::MVTagsManager(std::shared_ptr<MVGTM> gtm, MVTagsManagerConfig config, ReadDocument read,
                             ErrorHit errorHit, Warn warn)
    : gtm_(std::move(gtm)), config_(std::move(config)), read_(std::move(read)),
      errorHit_(std::move(errorHit)), warn_(std::move(warn)) {}

MVTagsManager::ReadDocument MVTagsManager::resourceReader(std::shared_ptr<MVTableToFile> files) {
    return [files = std::move(files)](const std::string& path) {
        return files->read(path, platform::Folder::Resource);
    };
}

std::string MVTagsManager::typeWord(const Value& v) {
    switch (v.type()) {
    case mv::Type::Nil:
        return "nil";
    case mv::Type::Boolean:
        return "boolean";
    case mv::Type::Number:
        return "number";
    case mv::Type::String:
        return "string";
    case mv::Type::Table:
        return "table";
    default:
        return std::string(mv::typeName(v.type()));
    }
}

std::shared_ptr<MVTagsManager> MVTagsManager::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTagsManager").as<MVTagsManager>();
}

const TablePtr& MVTagsManager::defaults() {
    if (!defaults_) {
        // The table is created before the documents are read and then kept, so a document that
        // could not be read is not tried again.
        defaults_ = mv::Table::make();
        for (const auto& path : config_.fileList) {
            const Value doc = read_ ? read_(path) : Value();
            if (doc.isTable()) table::merge(defaults_, doc.table());
        }
    }
    return defaults_;
}

// Hands out a copy of a table, not the one later lookups read. Unlike defaultOf it checks no type,
// and an unknown key gives nil.
Value MVTagsManager::defaultCopy(const std::string& key) {
    const Value d = defaults()->get(key);
    return d.isTable() ? Value(table::copy(d.table())) : d;
}

// Fails the check when the default is missing or of another type, before the remote side is asked:
// getNumber on a key whose default is "5" does not get as far as the container.
Value MVTagsManager::defaultOf(const std::string& key, mv::Type type) {
    const Value d = defaults()->get(key);
    const std::string needed = type == mv::Type::Table    ? "table"
                               : type == mv::Type::String ? "string"
                               : type == mv::Type::Number ? "number"
                                                          : "boolean";
    mv::check(d.type() == type,
              "Default value with wrong type. Expected '" + needed + "', got '" + typeWord(d) + "'");
    return d;
}

TablePtr MVTagsManager::getTable(const std::string& key) {
    TablePtr defaults = defaultOf(key, mv::Type::Table).table();
    TablePtr remote;
    if (gtm_ && gtm_->hasLoaded()) remote = gtm_->getTable(key).tableOr(nullptr);
    // With the defaults standing in for the remote table, each read compares a value with itself,
    // so the view sends no error hits.
    if (!remote) remote = defaults;
    auto behaviour = std::make_shared<TagViewBehaviour>(defaults, remote, errorHit_, warn_);
    return proxy::newIterable(defaults, std::move(behaviour));
}

std::string MVTagsManager::getString(const std::string& key) {
    const Value d = defaultOf(key, mv::Type::String);
    if (gtm_ && gtm_->hasLoaded()) {
        // An empty remote string counts as unset, and like nil it gives the default without an
        // error hit; only another type, such as a number, is reported.
        const Value r = gtm_->getString(key);
        // A remote value of another type would reach the game unchecked; it falls back as in a table.
        if (r.isString() && !r.string().empty()) return r.string();
        if (!r.isString() && !r.isNil() && errorHit_)
            errorHit_("MVTagsManager: Wrong table in GTM table for '" + key + "'. Expected 'string' got '" +
                      typeWord(r) + "'");
    }
    return d.string();
}

double MVTagsManager::getNumber(const std::string& key) {
    const Value d = defaultOf(key, mv::Type::Number);
    if (gtm_ && gtm_->hasLoaded()) {
        const Value r = gtm_->getNumber(key);
        // Unlike in getString, nil is reported too: with a default of 3 and no remote number the
        // result is 3, plus a hit that says got 'nil'.
        if (r.isNumber()) return r.number();
        if (errorHit_)
            errorHit_("MVTagsManager: Wrong table in GTM table for '" + key + "'. Expected 'number' got '" +
                      typeWord(r) + "'");
    }
    return d.number();
}

bool MVTagsManager::getBoolean(const std::string& key) {
    const Value d = defaultOf(key, mv::Type::Boolean);
    if (gtm_ && gtm_->hasLoaded()) {
        const Value r = gtm_->getBoolean(key);
        // The type decides and not the truth value, so a remote false overrides a default of true.
        if (r.isBoolean()) return r.boolean();
        if (errorHit_)
            errorHit_("MVTagsManager: Wrong table in GTM table for '" + key + "'. Expected 'boolean' got '" +
                      typeWord(r) + "'");
    }
    return d.boolean();
}

namespace {

const platform::RegisterModule gtmRegistration("mvlibrary.MVNatives.MVGTM", [](platform::Engine& engine) {
    std::shared_ptr<NativeTagsManager> native;
    auto& natives = engine.nativeModules();
    const std::string name(NativeTagsManagerModule::kNativeName);
    // With no native module the pointer stays null and MVGTM prints its missing line. A module
    // that loads as something other than a table still gets a wrapper, whose calls answer nil.
    if (natives.isAvailable(name))
        native = std::make_shared<NativeTagsManagerModule>(natives.load(name).tableOr(nullptr));
    const auto config =
        MVTagsManagerConfig::fromRecord(requireConfig(engine, "MVTagsManagerConfig").tableOr(nullptr));
    const auto store = StoreFlags::fromRecord(engine.globals().get("MVStore").tableOr(nullptr));
    return Value(
        std::make_shared<MVGTM>(std::move(native), store, config,
                                [&engine](const std::string& line) { platform::print(engine, line); }));
});

const platform::RegisterModule managerRegistration("mvlibrary.MVTagsManager", [](platform::Engine& engine) {
    const auto config =
        MVTagsManagerConfig::fromRecord(requireConfig(engine, "MVTagsManagerConfig").tableOr(nullptr));
    const TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    MVTagsManager::Warn warn;
    if (configMV && configMV->boolean("debug"))
        warn = [&engine](const std::string& warning) { platform::print(engine, warning); };
    // Analytics is asked at each hit: a hit during the start-up finds it as soon as it exists.
    auto hit = [&engine](const std::string& description) {
        if (const auto analytics = MVAnalytics::of(engine)) analytics->sendErrorHit(description);
    };
    // The container has had its init by the time the manager exists, as MVGTM does that in its
    // constructor, so hasLoaded is settled before the first lookup.
    return Value(std::make_shared<MVTagsManager>(MVGTM::of(engine), config,
                                                 MVTagsManager::resourceReader(MVTableToFile::of(engine)),
                                                 std::move(hit), std::move(warn)));
});

}  // namespace

}  // namespace mvlibrary
