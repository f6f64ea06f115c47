#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

// The daily reward's streak: coins on days 1 to 4, then 5 gems every day (the first of them also
// unlocking the reward's chopper). Key and alarm file are the manager's defaults.
const platform::RegisterModule registration("Configs.DailyRewardConfig", [](platform::Engine&) {
    auto level = [](const char* credit, double amount) { return mv::Value(mv::record({{credit, amount}})); };
    return mv::Value(mv::record({
        {"levels", mv::list({level("kCreditSoftCurrency", 100), level("kCreditSoftCurrency", 500),
                             level("kCreditSoftCurrency", 1000), level("kCreditSoftCurrency", 2000),
                             level("kCreditHardCurrency", 5)})},
    }));
});

}  // namespace
