#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

// The default style sheet of the style factory, for builders given none: every slot empty.
mv::TablePtr makeConfigMVStyle() {
    auto sheet = mv::table();
    for (const char* slot : {"text", "background", "border", "header", "scrollView", "buttons", "box",
                             "tableView", "cell", "pageMarker", "holder", "levelBar", "gameTitle", "logo",
                             "tutorial", "achievements", "achievementsDisplay", "newHighScore"}) {
        sheet->set(slot, mv::table());
    }
    return sheet;
}

const platform::RegisterModule registration("MVStyleConfig", [](platform::Engine& engine) {
    engine.globals().set("configMVStyle", makeConfigMVStyle());
    return mv::Value();
});

}  // namespace
