#pragma once
// The game scene ("Screens.ScreenGame.ScreenGame"), where a run is played: one content stack whose
// first content is the run controller, the game music, and the scene's own signals. Entering it
// writes "firstPlay" = false and starts the run; a suspend or an exit of the application asks the run
// to pause ("kPauseGame"); "kExitGame" leaves for the pre-game scene; leaving stops the run
// ("kStopGame") and empties the HUD effects' pool.

#include "platform/app/Scenes.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {
class MVContentStack;
}

namespace game::run {

class Game;

class ScreenGame final : public platform::Scene {
public:
    static std::shared_ptr<ScreenGame> create(platform::Engine& engine);

    std::shared_ptr<mvlibrary::MVContentStack> contentStack;
    std::shared_ptr<Game> game;

    explicit ScreenGame(platform::Engine& engine) : engine_(engine) {}

private:
    void onCreate();
    void onEnter();
    void onExit();
    void onDestroy();
    void exitGame();

    platform::Engine& engine_;
    mv::TablePtr listeners_;
    mv::Value systemListener_;
    bool entered_ = false;
};

}  // namespace game::run
