/*
 * Shows a native alert whose buttons come from a list of action records, and opens the matching
 * action when one is clicked. Button labels and records are kept in parallel lists, so the clicked
 * index leads back to its record.
 */
#include "mvlibrary/engagement/MVFeedbackDialogue.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"

#include <string>
#include <vector>

namespace mvlibrary {

bool MVFeedbackDialogue::open(const mv::TablePtr& params) {
    const mv::TablePtr actions = params ? params->table("actions") : nullptr;
    std::vector<std::string> buttons;
    std::vector<mv::TablePtr> records;
    if (actions) {
        for (const mv::Value& a : actions->items()) {
            // An entry that is no table becomes an empty record instead of being skipped, which
            // keeps both lists the same length.
            const mv::TablePtr record = a.tableOr(mv::table());
            buttons.push_back(record->string("buttonLabel"));
            records.push_back(record);
        }
    }
    // The callback holds the engine and the records but not this object, so the dialogue may be
    // gone when the player answers.
    platform::Engine* e = &engine_;
    engine_.nativeUI().showAlert(
        params ? params->string("title") : std::string(), params ? params->string("message") : std::string(),
        buttons, [e, records](const mv::TablePtr& event) {
            if (!event || event->string("action") != "clicked") return;
            const double index = event->number("index");
            // Indexes start at 1: with three buttons, 2 picks records[1], while 0 and 4 are
            // ignored.
            if (index < 1 || index > static_cast<double>(records.size())) return;
            const mv::TablePtr& record = records[static_cast<std::size_t>(index) - 1];
            action::open(*e, record->get("config"), record->get("params"), "MVFeedbackDialogue");
        });
    return true;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVFeedbackDialogue", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVFeedbackDialogue>(engine));
});
}  // namespace

}  // namespace mvlibrary
