/*
 * Keeps the stored values of all interactions in one in-memory document and writes it out as a
 * whole. The constructor fills the document from the file, newSlice() hands out live parts of it,
 * and the suspend and exit hook calls save().
 */
#include "mvlibrary/engagement/MVInteractionUsageData.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSaveOnExit.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <utility>

namespace mvlibrary {

MVInteractionUsageData::MVInteractionUsageData(MVTableToFilePtr file) : file_(std::move(file)) {
    mv::check(file_ != nullptr, "ERROR : MVInteractionUsageData : no JSON file store");
    const mv::Value saved = file_->readRecord(std::string(kFileName), platform::Folder::Documents);
    // From here on the document is always a table, so newSlice() and save() need no null test.
    document_ = saved.isTable() ? saved.table() : mv::table();
}

std::shared_ptr<MVInteractionUsageData> MVInteractionUsageData::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVInteraction.MVInteractionUsageData").as<MVInteractionUsageData>();
}

mv::TablePtr MVInteractionUsageData::newSlice(const std::string& id) {
    mv::TablePtr data = document_->table(id);
    if (!data) {
        data = mv::table();
        // The new map goes into the document before it is wrapped, so later changes to the slice
        // are part of the next save.
        document_->set(id, data);
    }
    return mv::record({{"data", data}});
}

bool MVInteractionUsageData::save() {
    return file_->write(mv::Value(document_), std::string(kFileName), platform::Folder::Documents);
}

namespace {
const platform::RegisterModule
    registration("mvlibrary.MVInteraction.MVInteractionUsageData", [](platform::Engine& engine) {
        auto usage = std::make_shared<MVInteractionUsageData>(MVTableToFile::of(engine));
        // The hook holds a weak pointer, so registering it does not keep the usage data alive.
        saveOnSuspendAndExit(engine, std::weak_ptr<MVInteractionUsageData>(usage),
                             [](MVInteractionUsageData& u) { (void)u.save(); });
        return mv::Value(usage);
    });
}  // namespace

}  // namespace mvlibrary
