#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

// The tag-manager containers of the three stores and the default documents of every tuning table,
// merged in this order (a later document wins where two define one member).
const platform::RegisterModule registration("MVConfig.MVTagsManagerConfig", [](platform::Engine&) {
    return mv::Value(mv::record({
        {"googleId", "GTM-J9Q2RV"},
        {"amazonId", "GTM-8XHM4Z"},
        {"appleId", "GTM-K3ZP7Y"},
        {"fileList",
         mv::list({"DefaultTagsData/GTMItemData.json", "DefaultTagsData/Waves.json",
                   "DefaultTagsData/EnemyProgression.json", "DefaultTagsData/EnemyTypes.json",
                   "DefaultTagsData/ScreenGameConstants.json", "DefaultTagsData/PlayerLevelRewards.json"})},
    }));
});

}  // namespace
