// The texts of the rate alert, and the conditions of the self-contained rating prompt: a custom event
// "playCount" at its listed counts, no date and no number of uses.

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

const platform::RegisterModule registration("MVConfig.MVRatingConfig", [](platform::Engine&) {
    return mv::Value(mv::record({
        {"title", "Rate ZAVRU"},
        {"message", "If you enjoy playing ZAVRU please support us by taking a minute to rate it. Thanks!"},
        {"rateButton", "Lets do it!"},
        {"rateLaterButton", "Not now."},
        {"rateCancelButton", "No, thanks."},
        {"customEvents",
         mv::record({{"playCount", mv::list({3, 6, 10, 20, 40, 60, 80, 100, 120, 140, 160})}})},
    }));
});

}  // namespace
