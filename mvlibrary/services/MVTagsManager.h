#pragma once
// The tuning tables: typed lookups of named tables in a remote tag-manager container, falling back
// to default documents shipped with the game, so that no remote value of the wrong type reaches it.
//
// MVGTM is the thin wrapper over the native tag-manager module (absent on a desktop run without a
// service host: every lookup then gives the defaults). MVTagsManager reads the defaults once, at its
// first lookup, and answers tables as read-only views whose keys, order and length are those of the
// default table; every read of a view tests the remote value's type against the default's and falls
// back, with an error hit.
//
// Modules: "mvlibrary.MVNatives.MVGTM" (over the platform's native module "MVNTagsManager", the
// container chosen by the global MVStore and the record "MVConfig.MVTagsManagerConfig") and
// "mvlibrary.MVTagsManager" (the defaults read from the resource folder, the error hits sent through
// the analytics facade, the debug warnings of the read-only views printed).

#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

    // The fields of a configuration record that has them; the others keep the values above.
    static MVTagsManagerConfig fromRecord(const mv::TablePtr& record);
};

// Which store the build sells through; the container is chosen by the first flag set, in the order
// google, apple, amazon.
struct StoreFlags {
    bool google = false;
    bool apple = false;
    bool amazon = false;

    // The flags of the global record MVStore; none set without one.
    static StoreFlags fromRecord(const mv::TablePtr& record);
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

// The platform's native module as a NativeTagsManager: its operations init, getTable (JSON text),
// getString, getNumber, getBoolean, and pushString, pushNumber or pushBoolean by the value's type.
// An operation the module lacks answers nothing (init: not loaded).
class NativeTagsManagerModule final : public NativeTagsManager {
public:
    static constexpr std::string_view kNativeName = "MVNTagsManager";
    explicit NativeTagsManagerModule(mv::TablePtr module) : module_(std::move(module)) {}
    bool init(const std::string& containerId) override;
    std::optional<std::string> getTable(const std::string& key) override;
    mv::Value getString(const std::string& key) override;
    mv::Value getNumber(const std::string& key) override;
    mv::Value getBoolean(const std::string& key) override;
    void push(const std::string& key, const mv::Value& value) override;

private:
    mv::Value call(const char* operation, const mv::Value& a, const mv::Value& b = {}) const;
    mv::TablePtr module_;
};

class MVGTM final : public mv::Object {
public:
    static std::shared_ptr<MVGTM> of(platform::Engine& engine);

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
    static std::shared_ptr<MVTagsManager> of(platform::Engine& engine);

    // Reads each document from the store's resource folder; a missing or damaged one is skipped.
    static ReadDocument resourceReader(std::shared_ptr<MVTableToFile> files);

    // A new read-only view of the table (see the header comment).
    mv::TablePtr getTable(const std::string& key);
    std::string getString(const std::string& key);
    double getNumber(const std::string& key);
    bool getBoolean(const std::string& key);
    // A copy of the shipped default of the key, whatever the container says (nil when none): for
    // callers that must check a remote value beyond its type.
    mv::Value defaultCopy(const std::string& key);

    // The view's read rule, as a text for error hits: "nil", "boolean", "number", "string", "table".
    static std::string typeWord(const mv::Value& v);

private:
    // The default of the key, asserted to be of `type`; the defaults are read at the first call.
    mv::Value defaultOf(const std::string& key, mv::Type type);
    const mv::TablePtr& defaults();

    std::shared_ptr<MVGTM> gtm_;
    MVTagsManagerConfig config_;
    ReadDocument read_;
    ErrorHit errorHit_;
    Warn warn_;
    mv::TablePtr defaults_;
};

}  // namespace mvlibrary
