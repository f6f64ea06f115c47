#pragma once
// The run controller ("Screens.ScreenGame.Game"): the content of the game scene that plays one run.
// It builds the play field's layers, equips the player's chopper, weapon and side weapon, lets the
// chopper hover until the first touch, then starts the chronometer, the hold-to-climb control and the
// waves; it keeps the score, the run's coins and the score multiplier, credits gems at once, keeps the
// HUD up to date, and pauses, resumes and stops the run on "kPauseGame", "kResumeGame" and "kStopGame".
//
// It has no per-frame work: the time score advances on the chronometer's 30 ms ticks, by at most one
// step per tick however long the tick took, and the rest happens on the run's signals.

#include "game/run/Hud.h"
#include "game/run/PlayField.h"
#include "game/run/PlayerControl.h"
#include "game/run/Vehicle.h"
#include "mvlibrary/objects/MVChronometer.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>

namespace platform {
class Engine;
class Rect;
}  // namespace platform

namespace mvlibrary {
class MVContentStack;
class MVPlayerLevelManager;
}  // namespace mvlibrary

namespace game::run {

inline constexpr std::string_view kGameModule = "Screens.ScreenGame.Game";

class WavesManager;

class Game final : public platform::Group, public mvlibrary::GameObject {
public:
    // A run on the scene's content stack, built and not started.
    static std::shared_ptr<Game> create(platform::Engine& engine,
                                        const std::shared_ptr<mvlibrary::MVContentStack>& stack = nullptr);
    std::string_view typeName() const override { return "Game"; }

    std::weak_ptr<mvlibrary::MVContentStack> contentStack;
    std::shared_ptr<mvlibrary::MVPlayerLevelManager> playerLevelManager;
    mv::TablePtr config;
    mvlibrary::ChronometerPtr chronometer;
    std::shared_ptr<InputManager> inputManager;
    std::shared_ptr<ScrollingBackground> background;
    std::shared_ptr<Despawner> despawner;
    std::shared_ptr<Wall> wall;
    std::shared_ptr<platform::Group> bulletLayer, enemyLayer, playerLayer, itemLayer, obstacleLayer;
    std::shared_ptr<WavesManager> wavesManager;
    std::shared_ptr<Hud> hud;
    std::shared_ptr<platform::Rect> fadeRect;
    std::shared_ptr<Vehicle> player;
    std::shared_ptr<PlayerIdleController> idleController;
    std::shared_ptr<PlayerNormalController> normalController;

    bool active = false;
    double score = 0;
    int coins = 0;
    double scoreMultiplier = 1;
    int reviveCount = 0;
    std::optional<long long> lastDeciElapsedSeconds;

    void activate();
    void deactivate();
    // The first touch: the run proper begins.
    void start();
    void collectCoin();
    void collectGem();
    void checkVehicleDestroyed(const std::shared_ptr<Vehicle>& vehicle);
    void checkModifyVehicleHp(const std::shared_ptr<Vehicle>& vehicle, double normalHp);

    // The run's end, in three entry points: the player's chopper destroyed (the revive offer begins
    // here), "kResumeGame" with false while `reviveOffered` (the offer declined), and `finish`, the
    // settlement of the run. Pausing and resuming are onPause and onResume, on the run's signals.
    void onPlayerDestroyed();
    void finish();
    // Set while the revive popup waits for its answer.
    bool reviveOffered = false;
    // The revive offer (a second after the chopper went down) and the revive itself.
    void showRevivePopup();
    void revive();
    // Set once the run is settled: the closing fade then runs and nothing resumes the world.
    bool finishing = false;

    explicit Game(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart(mv::Args args);
    void onPause(mv::Args args);
    void onResume(mv::Args args);
    void onStop();
    void onChronometer(const mv::TablePtr& event);
    void equipPlayer();
    void showScore();

    platform::Engine& engine_;
    mv::TablePtr firstTouchListener_, inGameListener_;
    mv::Value chronometerListener_;
    bool firstTouchRegistered_ = false, inGameRegistered_ = false;
    bool paused_ = false, firstTouched_ = false;
};

}  // namespace game::run
