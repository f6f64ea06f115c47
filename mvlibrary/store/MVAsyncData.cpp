/*
 * Ties an in-memory table to change notifications and a JSON file. newStore() tidies the
 * configuration and hands the store the module's notification centre, file store and warning sink.
 * A write lands in data_ first; sendDataNotification() then looks up the key's path and
 * notifyWithPrefix() posts it, so a listener that reads the store finds the new value. Nothing
 * reaches the file until a saving method is called, and stores with the same filename write over
 * each other's data.
 */
#include "mvlibrary/store/MVAsyncData.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <utility>

namespace mvlibrary {

namespace {

// A list of names from a name or a list; anything else gives nothing.
mv::TablePtr nameList(const mv::Value& v) {
    if (v.isString()) return mv::list({v});
    if (v.isTable()) return v.table();
    return nullptr;
}

}  // namespace

mv::TablePtr MVAsyncData::tidyConfig(const mv::TablePtr& given) {
    auto config = given ? table::copy(given) : mv::table();

    if (!config->get("filename").isString()) config->set("filename", std::string(kDefaultFileName));

    auto paths = mv::table();
    // For example {a = true, b = "x", c = {"x", "y"}, d = 5} becomes {a = {"a"}, b = {"x"}, c =
    // {"x", "y"}}; d is dropped and then counts as a key without a path.
    if (const mv::TablePtr raw = config->table("dataNotifications")) {
        raw->forEach([&](const mv::Value& key, const mv::Value& path) {
            if (path == mv::Value(true)) {
                paths->set(key, mv::list({key}));
            } else if (const mv::TablePtr list = nameList(path)) {
                paths->set(key, list);
            }
        });
    }
    config->set("dataNotifications", paths);

    const mv::TablePtr prefix = nameList(config->get("notificationsPrefix"));
    // An empty list stands for no prefix, so notifyWithPrefix() can walk it without a check.
    config->set("notificationsPrefix", prefix ? prefix : mv::table());

    if (!config->get("shouldNotifyNils").isBoolean()) config->set("shouldNotifyNils", true);
    if (!config->get("staticFields").isBoolean()) config->set("staticFields", false);
    return config;
}

AsyncDataStore::AsyncDataStore(mv::TablePtr config, NotificationCentrePtr centre, MVTableToFilePtr file,
                               proxy::WarningSink warn)
    : config_(std::move(config)), centre_(std::move(centre)), file_(std::move(file)), warn_(std::move(warn)) {
    mv::check(centre_ != nullptr, "ERROR : MVAsyncData : new - notification centre not found!");
    mv::check(file_ != nullptr, "ERROR : MVAsyncData : new - JSON file store not found!");
}

mv::Value AsyncDataStore::getLocalData(const mv::Value& key) const {
    if (key.isNil()) return mv::Value(proxy::newReadOnly(data_, warn_));
    return data_->get(key);
}

void AsyncDataStore::writeLocalData(const mv::Value& key, mv::Value value) {
    const mv::Value current = data_->get(key);
    // A table passes even when it equals the held one: getLocalData() hands out the stored table
    // itself, so a caller may have changed it in place and be writing the same one back.
    if (!current.isTable() && current == value) return;
    data_->set(key, std::move(value));
    sendDataNotification(key);
}

void AsyncDataStore::clearLocalData() {
    // A fresh table replaces the old one, so whatever still holds the earlier table no longer
    // follows the store. The swap comes before the notifications, so listeners are told of nil,
    // unless one of them writes a value in between.
    data_ = mv::table();
    notifyAllCurrentData();
}

bool AsyncDataStore::overwriteSavedData() {
    return file_->write(mv::Value(data_), filename());
}

// The clear comes before the read, so a file that gives no table leaves the store empty. A known
// key can be announced twice: first with nil, if shouldNotifyNils allows it, then with its saved
// value.
void AsyncDataStore::restoreLocalData() {
    clearLocalData();
    const mv::Value saved = file_->read(filename());
    if (!saved.isTable()) return;
    saved.table()->forEach([&](const mv::Value& key, const mv::Value& value) { writeLocalData(key, value); });
}

bool AsyncDataStore::hibernateData() {
    // Cleared only once the file holds the data: otherwise the newest values would be lost.
    if (!overwriteSavedData()) return false;
    clearLocalData();
    return true;
}

// Listeners run before the save, so what they write to this store is saved with it. The file is
// written even if the value was unchanged and nobody was notified.
bool AsyncDataStore::writeLocalDataAndSave(const mv::Value& key, mv::Value value) {
    writeLocalData(key, std::move(value));
    return overwriteSavedData();
}

bool AsyncDataStore::clearLocalDataAndSave() {
    clearLocalData();
    return overwriteSavedData();
}

void AsyncDataStore::sendDataNotification(const mv::Value& key) {
    const mv::TablePtr paths = config_->table("dataNotifications");
    mv::TablePtr path = paths->table(key);
    // With staticFields false, the first notification of "coins" records the path {"coins"} in
    // config_, so later clears announce that key too. With staticFields true, a key without a path
    // is stored silently.
    if (!path && !config_->boolean("staticFields")) {
        path = mv::list({key});
        paths->set(key, path);
    }
    if (!path) return;
    const mv::Value value = data_->get(key);
    if (value.isNil() && !config_->boolean("shouldNotifyNils", true)) return;
    notifyWithPrefix(path, value, key);
}

void AsyncDataStore::notifyAllCurrentData() {
    // The keys as they are now: a listener may add keys while it is notified.
    for (const mv::Value& key : config_->table("dataNotifications")->keys())
        sendDataNotification(key);
}

void AsyncDataStore::notifyWithPrefix(const mv::TablePtr& path, const mv::Value& value,
                                      const mv::Value& key) {
    // Built anew for each call: appending to the configured prefix itself would lengthen it with
    // every notification. Prefix {"a"} and path {"b", "c"} give {"a", "b", "c"}.
    auto signal = mv::table();
    for (const mv::Value& name : config_->table("notificationsPrefix")->items())
        signal->append(name);
    if (path) {
        for (const mv::Value& name : path->items())
            signal->append(name);
    }
    centre_->notify(mv::Value(signal), value, key);
}

MVAsyncData::MVAsyncData(NotificationCentrePtr centre, MVTableToFilePtr file, proxy::WarningSink warn)
    : centre_(std::move(centre)), file_(std::move(file)), warn_(std::move(warn)) {}

std::shared_ptr<MVAsyncData> MVAsyncData::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAsyncData").as<MVAsyncData>();
}

AsyncDataStorePtr MVAsyncData::newStore(const mv::TablePtr& config) const {
    return std::make_shared<AsyncDataStore>(tidyConfig(config), centre_, file_, warn_);
}

// Goes to the file and not to a live store, so values a store has not saved yet do not show here.
mv::Value MVAsyncData::peekDataFile(const mv::Value& key, const std::string& filename) const {
    const mv::Value saved = file_->read(filename);
    const mv::TablePtr data = saved.isTable() ? saved.table() : mv::table();
    return key.isNil() ? mv::Value(data) : data->get(key);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVAsyncData", [](platform::Engine& engine) {
    requireLibrary(engine, "MVTable");
    // Debug builds say so when a caller writes through the read-only view of a store's data.
    proxy::WarningSink warn;
    // The sink keeps a reference to the engine, so the module and the stores that receive the sink
    // must not outlive it.
    if (util::debugBuild(engine))
        warn = [&engine](const std::string& text) { platform::print(engine, text); };
    return mv::Value(std::make_shared<MVAsyncData>(NotificationCentre::defaultCentre(engine),
                                                   MVTableToFile::of(engine), std::move(warn)));
});

}  // namespace

}  // namespace mvlibrary
