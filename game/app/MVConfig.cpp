/*
 * Builds three small settings records from literals and, when the module "MVConfig" is loaded,
 * puts them in the engine's globals as configMV, MVStore and MVRequireConfig.
 */
#include "game/app/MVConfig.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

mv::TablePtr makeConfigMV() {
    return mv::record({
        {"debug", false},
        {"appstoreID", "947310265"},
        {"androidBundle", "net.zavru.chopper"},
        {"libPath", "mvlibrary."},
        {"libConfigPath", "MVConfig."},
        {"libAssetsFolder", "mvlibrary/MVAssets/"},
        {"libAssetsPath", "mvlibrary.MVAssets."},
        // Where the players' feedback mails go.
        {"feedbackMailAddress", "feedback@zavru.net"},
    });
}

mv::TablePtr makeMVStore() {
    return mv::record({{"google", true}, {"apple", false}, {"amazon", false}});
}

mv::TablePtr makeMVRequireConfig() {
    return mv::record({{std::string(kControlsModule), std::string(kLibraryControlsModule)}});
}

namespace {

// The module's own value is nil because its result is the globals. It has to load before the
// products module, which reads androidBundle from configMV while it builds the store identifiers.
const platform::RegisterModule registration("MVConfig", [](platform::Engine& engine) {
    auto& globals = engine.globals();
    globals.set("configMV", makeConfigMV());
    globals.set("MVStore", makeMVStore());
    globals.set("MVRequireConfig", makeMVRequireConfig());
    return mv::Value();
});

}  // namespace

}  // namespace game
