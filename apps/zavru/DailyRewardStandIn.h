#pragma once
// The daily reward in the program before the pre-game screen exists: the manager runs for the whole
// run and the key "d" claims today's reward, so a headless run with a chosen clock claims as the
// popup will.

#include "platform/app/Engine.h"

namespace zavru {
// `label`: whether to show the streak on the demo scene.
void startDailyRewardStandIn(platform::Engine& engine, bool label);
}  // namespace zavru
