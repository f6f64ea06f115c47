#pragma once
// The run's shared vocabulary: the constants record "Screens.ScreenGame.ScreenGameConstants" (the
// run's signal names, every key of the eight tuning tables copied flat, and the chopper's fixed x),
// the chronometer settings "Screens.ScreenGame.GameData" and the game screen's style sheet
// "Screens.ScreenGame.ScreenGameStylesheet".
//
// The constants record is built once per engine, at its first load: the tuning values in force are
// those of the tag tables at that moment. The tables are walked in no fixed order, so a key stands
// in one table only.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}
namespace mvlibrary {
class MVTagsManager;
}

namespace game::run {

inline constexpr std::string_view kScreenGameConstantsModule = "Screens.ScreenGame.ScreenGameConstants";
inline constexpr std::string_view kGameDataModule = "Screens.ScreenGame.GameData";
inline constexpr std::string_view kScreenGameStylesheetModule = "Screens.ScreenGame.ScreenGameStylesheet";

// The run entities' signals.
inline constexpr std::string_view kPauseGameObjects = "kPauseGameObjects";
inline constexpr std::string_view kResumeGameObjects = "kResumeGameObjects";
inline constexpr std::string_view kStopGameObjects = "kStopGameObjects";

// The eight tag tables whose keys the record holds.
inline constexpr std::string_view kRunTables[] = {"score",  "scroll", "player", "enemy",
                                                  "pickup", "coin",   "gem",    "powerup"};

// The engine's constants record (loaded on first use); stops when it cannot be built.
mv::TablePtr screenGameConstants(platform::Engine& engine);
// One tuning constant by key; stops naming the key when the record lacks it.
double runConstant(platform::Engine& engine, const std::string& key);

// The program's one tag manager (the module "mvlibrary.MVTagsManager", which the item catalogue
// reads too), so the run sees a container the platform serves; stops when it cannot be loaded.
std::shared_ptr<mvlibrary::MVTagsManager> runTagsManager(platform::Engine& engine);

// A fresh chronometer record {chronometer = {tick, initialTime, minTime, maxTime, countDown}}.
mv::TablePtr newGameData();

}  // namespace game::run
