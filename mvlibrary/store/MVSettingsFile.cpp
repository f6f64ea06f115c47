/*
 * Serves settings from one in-memory table that the constructor fills through the file store.
 * read() consults that table, then the caller's fallback, then the configured one; write() changes
 * the table and normally goes on to save(), which holdSaves() can suspend. The suspend and exit
 * listener calls the same save(), so it also picks up values written with dontSave, though not
 * while saves are held.
 */
#include "mvlibrary/store/MVSettingsFile.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSaveOnExit.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

#include <utility>

namespace mvlibrary {

MVSettingsFile::MVSettingsFile(MVTableToFilePtr file, mv::TablePtr fallbacks)
    : file_(std::move(file)), fallbacks_(std::move(fallbacks)) {
    mv::check(file_ != nullptr, "ERROR : MVSettingsFile : no JSON file store");
    // Its first save holds the data version already: an empty one was emptied from outside.
    const mv::Value saved = file_->readRecord(std::string(kFileName), platform::Folder::Documents,
                                              std::nullopt, nullptr, MVTableToFile::Empty::Damage);
    // With no usable document the file store answers false, not a table, and the settings start
    // empty.
    record_ = saved.isTable() ? saved.table() : mv::table();
}

std::shared_ptr<MVSettingsFile> MVSettingsFile::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVSettingsFile").as<MVSettingsFile>();
}

mv::Value MVSettingsFile::read(const mv::Value& key, const mv::Value& fallback) const {
    if (key.isNil()) return fallback;
    mv::Value v = record_->get(key);
    if (!v.isNil()) return v;
    if (!fallback.isNil()) return fallback;
    if (fallbacks_) return fallbacks_->get(key);
    return {};
}

bool MVSettingsFile::write(const mv::Value& key, mv::Value value, bool dontSave) {
    mv::check(!key.isNil(), "ERROR : MVSettingsFile : write - key is nil!");
    record_->set(key, std::move(value));
    // held_ is tested before save() is reached: save() answers false while held, and the caller
    // would take a value kept on purpose for a failed save.
    return dontSave || held_ || save();
}

bool MVSettingsFile::save() {
    if (held_) return false;
    return file_->write(mv::Value(record_), std::string(kFileName));
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVSettingsFile", [](platform::Engine& engine) {
    requireLibrary(engine, "MVTable");
    auto store = std::make_shared<MVSettingsFile>(MVTableToFile::of(engine),
                                                  requireConfig(engine, "MVSettingsConfig").tableOr(nullptr));
    // Saved when the application goes to the background or ends: what is only in memory then survives.
    saveOnSuspendAndExit(engine, std::weak_ptr<MVSettingsFile>(store),
                         [](MVSettingsFile& s) { (void)s.save(); });
    // The global and the module value are the same object, so both routes work on one record_.
    engine.globals().set("MVSettingsFile", mv::Value(store));
    return mv::Value(store);
});

}  // namespace

}  // namespace mvlibrary
