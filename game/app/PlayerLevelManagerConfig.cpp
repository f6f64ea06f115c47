#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

// The game's player levels: level 1 from 0 experience, level 2 at 300, then the spans of the table;
// past level 21 each level needs 5000 more than the one before.
const platform::RegisterModule registration("Configs.PlayerLevelManagerConfig", [](platform::Engine&) {
    auto spans = mv::list({0,     300,   3000,  4000,  5000,  6000,  7000,  8000,  10000, 12000, 15000,
                           18000, 21000, 24000, 27000, 30000, 34000, 38000, 42000, 46000, 50000});
    return mv::Value(mv::record({
        {"key", "kDefaultSaveLevelManager"},
        {"initialLevel", 1},
        {"minLevel", 1},
        {"initialExperience", 0},
        {"initialExperienceToLevelUp", 300},
        {"experienceProgression",
         mv::record({{"type", std::string(mvlibrary::kTabledProgression)},
                     {"params", mv::record({{"progressionTable", spans}, {"extendBy", 5000}})}})},
    }));
});

}  // namespace
