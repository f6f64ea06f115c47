#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

// The data version of this build and its migrations: version 1, none.
const platform::RegisterModule registration("MVConfig.MVVersionConfig", [](platform::Engine&) {
    return mv::Value(mv::record({{"version", 1}, {"fixtures", mv::table()}}));
});

}  // namespace
