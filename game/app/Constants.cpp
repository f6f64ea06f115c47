#include "game/app/Constants.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace {

// The constants are compiled in and answer nothing. The one the library reads by name is also set
// as a global: the life bar's default masks lie in the general resources folder.
const platform::RegisterModule registration("Constants", [](platform::Engine& engine) {
    engine.globals().set("generalResourcesFolder", std::string(game::generalResourcesFolder));
    return mv::Value();
});

}  // namespace
