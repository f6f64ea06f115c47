#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

// The starting balance of every credit the game keeps from the first launch on.
const platform::RegisterModule registration("MVConfig.MVCreditsConfig", [](platform::Engine&) {
    return mv::Value(mv::record({
        {"kCreditSoftCurrency", 500},
        {"kCreditHardCurrency", 1},
        {"kCreditNoAds", 0},
        {"kProductSoftCurrencyPackFacebook", 0},
        {"kProductHardCurrencyPackFacebook", 0},
    }));
});

}  // namespace
