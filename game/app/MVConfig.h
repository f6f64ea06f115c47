#pragma once
// The library's view of the game: the records configMV (module prefixes and the debug switch),
// MVStore (the one store this build targets) and MVRequireConfig (module names the loader loads
// in place of others). Loading the module "MVConfig" sets the three globals.

#include "platform/core/Value.h"

#include <string_view>

namespace game {

// The engine's controls library, and the library's own copy that every load of it gets instead.
inline constexpr std::string_view kControlsModule = "controls";
inline constexpr std::string_view kLibraryControlsModule = "mvlibrary.controls";

mv::TablePtr makeConfigMV();
mv::TablePtr makeMVStore();
mv::TablePtr makeMVRequireConfig();

}  // namespace game
