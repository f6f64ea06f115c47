#pragma once
// The program's key-value settings: one JSON document, "MVSettingsFile.json" in the documents folder,
// held in memory as one record from the moment the module loads (the record is the truth, the file
// its saved copy), read by key with a default, written by key, and saved whole after each write and
// when the application is suspended or exits. Also the globals MVSettingsFile and MVSettings.
//
// Values are handed out as they are held: a record read from the store is the stored record, so a
// caller that changes it changes the store (and saves with the next write or save).

#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVSettingsFile final : public mv::Object {
public:
    static constexpr std::string_view kFileName = "MVSettingsFile.json";

    // The store over `file`, read at once; `fallbacks` is the optional configuration record of
    // last-resort values by key. A document that cannot be used (unreadable, not JSON, or JSON that
    // is no object) gives an empty record and is kept aside by the file store; while it could not
    // be, saves fail and the values live in memory only.
    MVSettingsFile(MVTableToFilePtr file, mv::TablePtr fallbacks);
    std::string_view typeName() const override { return "MVSettingsFile"; }

    // The module value of an engine (nil when it cannot be loaded).
    static std::shared_ptr<MVSettingsFile> of(platform::Engine& engine);

    // The settings record itself, not a copy.
    const mv::TablePtr& get() const { return record_; }
    // The stored value (false counts as one); else `fallback` when given (not stored); else the
    // configuration record's value; else nil.
    mv::Value read(const mv::Value& key, const mv::Value& fallback = mv::Value()) const;
    // Stores the value (nil removes the key) and, unless `dontSave`, saves. Answers false only when a
    // save was asked for and failed; the value is kept in memory either way.
    bool write(const mv::Value& key, mv::Value value, bool dontSave = false);
    // Writes the whole record to the file; answers whether the file now holds it. While saves are
    // held it writes nothing and answers false.
    [[nodiscard]] bool save();

    // For a change whose settings are saved together with other documents in one joint write: while
    // held, writes keep their values in memory only (answering true), and the holder writes get()
    // itself. Holding is not nested; the holder releases it on every path.
    void holdSaves(bool held) { held_ = held; }
    bool savesHeld() const { return held_; }

private:
    MVTableToFilePtr file_;
    mv::TablePtr fallbacks_;
    mv::TablePtr record_;
    bool held_ = false;
};

using MVSettingsFilePtr = std::shared_ptr<MVSettingsFile>;

}  // namespace mvlibrary
