#pragma once
// The pre-game scene ("Screens.ScreenPreGame.ScreenPreGame"), the loadout screen between the home
// screen and a run: its create makes one content stack and pushes the pre-game content; while it is
// the current scene "kScreenPreGameBack" leads to the home scene and "kScreenPreGamePlay" to the run,
// each after stopping the stack; its destroy posts "kContentPreGameStopObjects", which stops the slots,
// the credit buttons and any popup still alive. Loading it preloads the general and the game sound
// groups, so the run's sounds are ready before Play.
//
// The same folder holds the signal names (ContentPreGameConstants), the default slots
// (ContentPreGameDefaultData: WEAPON, CHOPPER, ORBITOID) and the style sheet (ContentPreGameStylesheet).

#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Scenes.h"

#include <memory>

namespace game {

inline constexpr std::string_view kScreenPreGameBack = "kScreenPreGameBack";
inline constexpr std::string_view kScreenPreGamePlay = "kScreenPreGamePlay";
inline constexpr std::string_view kContentPreGamePauseObjects = "kContentPreGamePauseObjects";
inline constexpr std::string_view kContentPreGameResumeObjects = "kContentPreGameResumeObjects";
inline constexpr std::string_view kContentPreGameStopObjects = "kContentPreGameStopObjects";

class ScreenPreGame final : public platform::Scene {
public:
    std::shared_ptr<mvlibrary::MVContentStack> contentStack;
    mv::TablePtr screenListener;
};

}  // namespace game
