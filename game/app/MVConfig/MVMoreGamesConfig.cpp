#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace {

// The maker's more-games page on the service host, naming this game; empty when there is no host.
const platform::RegisterModule registration("MVConfig.MVMoreGamesConfig", [](platform::Engine& engine) {
    const std::string& base = engine.options().serviceUrl;
    return mv::Value(mv::record({{"url", base.empty() ? std::string() : base + "/moregames/?from=zavru"}}));
});

}  // namespace
