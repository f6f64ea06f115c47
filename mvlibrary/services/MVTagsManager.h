#pragma once
// The tuning tables: typed lookups of named tables in a remote tag-manager container, falling back
// to default documents shipped with the game, so that no remote value of the wrong type reaches it.
//
// MVGTM is the thin wrapper over the native tag-manager module (absent on the desktop: every lookup
// then gives the defaults). MVTagsManager reads the defaults once, at its first lookup, and answers
// tables as read-only views whose keys, order and length are those of the default table; every read
// of a view tests the remote value's type against the default's and falls back, with an error hit.

#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mvlibrary {

// The containers of each store and the default documents, merged in this order.
struct MVTagsManagerConfig {
    std::string googleId = "GTM-J9Q2RV";
    std::string amazonId = "GTM-8XHM4Z";
    std::string appleId = "GTM-K3ZP7Y";
    std::vector<std::string> fileList = {
        "DefaultTagsData/GTMItemData.json",         "DefaultTagsData/Waves.json",
        "DefaultTagsData/EnemyProgression.json",    "DefaultTagsData/EnemyTypes.json",
        "DefaultTagsData/ScreenGameConstants.json", "DefaultTagsData/PlayerLevelRewards.json",
    };
};

// Which store the build sells through; the container is chosen by the first flag set, in the order
// google, apple, amazon.
struct StoreFlags {
    bool google = false;
    bool apple = false;
    bool amazon = false;
};

// What the game needs of a native tag-manager module.
class NativeTagsManager {
public:
    virtual ~NativeTagsManager() = default;
    // Whether the container is ready for reads.
    virtual bool init(const std::string& containerId) = 0;
    // The JSON text of a table; nothing when the container has none.
    virtual std::optional<std::string> getTable(const std::string& key) = 0;
    virtual mv::Value getString(const std::string& key) = 0;
    virtual mv::Value getNumber(const std::string& key) = 0;
    virtual mv::Value getBoolean(const std::string& key) = 0;
    virtual void push(const std::string& key, const mv::Value& value) = 0;
};

class MVGTM final : public mv::Object {
public:
    using Print = std::function<void(const std::string& line)>;
    static constexpr const char* kMissingLine = "Vexa Enterprise: MVNTagsManager missing.";

    // `native` may be null (no native module): the missing line is printed, every lookup answers
    // nothing. Otherwise the container of the store is initialised here, once.
    MVGTM(std::shared_ptr<NativeTagsManager> native, const StoreFlags& store,
          const MVTagsManagerConfig& config, Print print);
    std::string_view typeName() const override { return "MVGTM"; }

    bool hasLoaded() const { return loaded_; }
    // The decoded table; the same table while a caller still holds it. Nil when none or not JSON.
    mv::Value getTable(const std::string& key);
    mv::Value getString(const std::string& key);
    mv::Value getNumber(const std::string& key);
    mv::Value getBoolean(const std::string& key);
    // Passed on only with a value of the named type; otherwise a warning and nothing passed.
    void pushString(const std::string& key, const mv::Value& value);
    void pushNumber(const std::string& key, const mv::Value& value);
    void pushBoolean(const std::string& key, const mv::Value& value);

private:
    void push(const char* name, const char* typeWord, mv::Type type, const std::string& key,
              const mv::Value& value);

    std::shared_ptr<NativeTagsManager> native_;
    Print print_;
    bool loaded_ = false;
    std::vector<std::pair<std::string, std::weak_ptr<mv::Table>>> cache_;
};

class MVTagsManager final : public mv::Object {
public:
    // Reads one default document: a table, or anything else when it is missing or not JSON.
    using ReadDocument = std::function<mv::Value(const std::string& path)>;
    using ErrorHit = std::function<void(const std::string& description)>;
    // Where the debug warnings about writes to views go; none: ignored silently.
    using Warn = std::function<void(const std::string& warning)>;

    MVTagsManager(std::shared_ptr<MVGTM> gtm, MVTagsManagerConfig config, ReadDocument read,
                  ErrorHit errorHit, Warn warn = nullptr);
    std::string_view typeName() const override { return "MVTagsManager"; }

    // Reads each document from the store's resource folder; a missing or damaged one is skipped.
    static ReadDocument resourceReader(std::shared_ptr<MVTableToFile> files);

    // A new read-only view of the table (see the header comment).
    mv::TablePtr getTable(const std::string& key);
    std::string getString(const std::string& key);
    double getNumber(const std::string& key);
    bool getBoolean(const std::string& key);

    // The view's read rule, as a text for error hits: "nil", "boolean", "number", "string", "table".
    static std::string typeWord(const mv::Value& v);

private:
    // The default of the key, asserted to be of `type`; the defaults are read at the first call.
    mv::Value defaultOf(const std::string& key, mv::Type type);

    std::shared_ptr<MVGTM> gtm_;
    MVTagsManagerConfig config_;
    ReadDocument read_;
    ErrorHit errorHit_;
    Warn warn_;
    mv::TablePtr defaults_;
};

}  // namespace mvlibrary
