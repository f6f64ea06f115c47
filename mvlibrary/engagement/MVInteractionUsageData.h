#pragma once
// The usage data of the interactions: one JSON document, "MVInteractionsUsageDataFileName.json" in the
// documents folder, from interaction id to that interaction's stored values, read once when the module
// loads and written whole through the JSON file store when the application is suspended or exits,
// never when a value changes.
//
// A slice is what an interaction works on: a record whose one field `data` is the very map that lives
// in the document under the interaction's id (made empty there when the document has none), so every
// change to a slice is a change to the document. Values changed since the last suspend are lost when
// the program is killed without one.

#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVInteractionUsageData final : public mv::Object {
public:
    static constexpr std::string_view kFileName = "MVInteractionsUsageDataFileName.json";

    // Reads the document from `file` (an empty one when it is missing, not JSON or no object).
    explicit MVInteractionUsageData(MVTableToFilePtr file);
    std::string_view typeName() const override { return "MVInteractionUsageData"; }
    // The module value of an engine.
    static std::shared_ptr<MVInteractionUsageData> of(platform::Engine& engine);

    // The slice {data} of an interaction id.
    mv::TablePtr newSlice(const std::string& id);
    // The whole document, held by reference.
    const mv::TablePtr& document() const { return document_; }
    // Writes the document; answers whether the file now holds it.
    [[nodiscard]] bool save();

private:
    MVTableToFilePtr file_;
    mv::TablePtr document_;
};

}  // namespace mvlibrary
