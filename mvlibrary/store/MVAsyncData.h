#pragma once
// A keyed data store that announces every change: each key is tied to a notification path, posted on
// the default notification centre whenever the key is written or the store is cleared, and the whole
// store is saved to and restored from one JSON file of the documents folder.
//
// A key's notification is the phased signal of the prefix followed by the key's path, posted with the
// arguments (value, key): with the prefix {"kFacebookService"} and the path {"userInfo"}, plain
// listeners of "kFacebookService" hear every key and event-table leaves at "userInfo" that key only.
//
// Configuration (copied deeply and tidied, so the caller's record can change afterwards):
//   filename            "mvasyncdata.json"
//   dataNotifications   key -> path (a list of names); true becomes {key}, a name {name}
//   notificationsPrefix list of names put before every path; a name becomes {name}
//   shouldNotifyNils    true: a key without a value is notified too
//   staticFields        false: a key without a path gets {key} the first time it is notified

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class AsyncDataStore final : public mv::Object {
public:
    // `warn`: where writes through the read-only view of the data are reported (none: ignored silently).
    AsyncDataStore(mv::TablePtr config, NotificationCentrePtr centre, MVTableToFilePtr file,
                   proxy::WarningSink warn);
    std::string_view typeName() const override { return "MVAsyncData"; }

    // The tidied configuration (its dataNotifications grow as keys are first notified).
    const mv::TablePtr& config() const { return config_; }

    // The value of key (a record is the stored record itself); with no key, a read-only view of the
    // whole data.
    mv::Value getLocalData(const mv::Value& key = mv::Value()) const;
    // Stores and notifies, unless the key already holds this very value and it is no record.
    void writeLocalData(const mv::Value& key, mv::Value value);
    // Empties the data and notifies every known key.
    void clearLocalData();
    // Writes the whole data to the file safely; answers whether the file now holds it.
    bool overwriteSavedData();
    // Clears, then writes back every key of the saved file (each notified with its value).
    void restoreLocalData();
    // Saves, then clears; when the save fails the data stays in memory (answers false).
    [[nodiscard]] bool hibernateData();
    [[nodiscard]] bool writeLocalDataAndSave(const mv::Value& key, mv::Value value);
    bool clearLocalDataAndSave();
    // Posts the notification of one key with its current value.
    void sendDataNotification(const mv::Value& key);
    // sendDataNotification for every key that has a path.
    void notifyAllCurrentData();
    // Posts the prefix followed by `path` with (value, key).
    void notifyWithPrefix(const mv::TablePtr& path, const mv::Value& value, const mv::Value& key);

private:
    std::string filename() const { return config_->string("filename"); }

    mv::TablePtr config_;
    mv::TablePtr data_ = mv::table();
    NotificationCentrePtr centre_;
    MVTableToFilePtr file_;
    proxy::WarningSink warn_;
};

using AsyncDataStorePtr = std::shared_ptr<AsyncDataStore>;

// The module MVAsyncData.
class MVAsyncData final : public mv::Object {
public:
    static constexpr std::string_view kDefaultFileName = "mvasyncdata.json";

    MVAsyncData(NotificationCentrePtr centre, MVTableToFilePtr file, proxy::WarningSink warn);
    std::string_view typeName() const override { return "MVAsyncData"; }
    static std::shared_ptr<MVAsyncData> of(platform::Engine& engine);

    // The configuration completed and tidied as a store keeps it.
    static mv::TablePtr tidyConfig(const mv::TablePtr& config);

    // A new, empty store (nothing is read from its file).
    AsyncDataStorePtr newStore(const mv::TablePtr& config = nullptr) const;
    // The saved file read directly: with no key the whole saved map (empty without a file), with a
    // key its saved value.
    mv::Value peekDataFile(const mv::Value& key = mv::Value(),
                           const std::string& filename = std::string(kDefaultFileName)) const;

private:
    NotificationCentrePtr centre_;
    MVTableToFilePtr file_;
    proxy::WarningSink warn_;
};

}  // namespace mvlibrary
