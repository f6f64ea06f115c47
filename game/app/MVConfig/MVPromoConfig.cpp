// The promotions document's address under the maker's service host; nothing loads it in this game,
// which leaves `configMVPromo` unset and so its promotions inert.
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace {

const platform::RegisterModule promoConfig("MVConfig.MVPromoConfig", [](platform::Engine& engine) {
    const std::string& base = engine.options().serviceUrl;
    return mv::Value(
        mv::record({{"url", base.empty() ? std::string() : base + "/promotions/promo-iap-zavru.json"}}));
});

}  // namespace
