#pragma once
// The run's one-finger control: the full-screen touch catcher (`InputManager`) that keeps whether a
// finger is down and signals {"kInput", "began"} and {"kInput", "ended"}, the hover before the first
// touch (`PlayerIdleController`) and the hold-to-climb control from then on (`PlayerNormalController`),
// which switches the chopper's physics between climbing and falling, plays the engine sounds, runs the
// weapons, the revive's protection and the magnet and score-multiplier power-ups.
//
// The chopper climbs and falls only by the world's gravity times its gravity scale, and its damping;
// the flapping chopper ("kPlayerSpecial") instead gets one upward kick per touch. The controllers'
// timers and tweens are their own and pause with the run; the power-ups' timers are the chopper's.

#include "game/run/Vehicle.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Engine;
class SheetImage;
class PivotJoint;
}  // namespace platform

namespace game::run {

inline constexpr std::string_view kInputPressed = "isPressed";
inline constexpr std::string_view kInputReleased = "isReleased";

// The input record both controllers share: "isPressed", "isReleased", or empty while the catcher stops.
struct CurrentInput {
    std::string input;
};
using CurrentInputPtr = std::shared_ptr<CurrentInput>;

class InputManager final : public platform::Group, public mvlibrary::GameObject {
public:
    // The catcher, (screenWidth + 16) × (screenHeight + 16) over the screen, invisible but taking
    // touches; not started.
    static std::shared_ptr<InputManager> create(platform::Engine& engine);
    std::string_view typeName() const override { return "InputManager"; }

    CurrentInputPtr currentInput = std::make_shared<CurrentInput>();
    std::optional<std::int64_t> touchId;
    bool active = false;

    // Ends a held touch as if it were cancelled: focus released, "isReleased", {"kInput", "ended"}.
    void releaseHeldTouch();

    explicit InputManager(platform::Engine& engine) : engine_(engine) {}

private:
    bool onTouch(const mv::TablePtr& event);
    void listen(bool on);
    platform::Engine& engine_;
    mv::Value touchListener_;
    bool listening_ = false;
};

class PlayerIdleController final : public mv::Object, public mvlibrary::GameObject, public VehicleController {
public:
    static std::shared_ptr<PlayerIdleController>
    create(platform::Engine& engine, const std::shared_ptr<Vehicle>& player, CurrentInputPtr currentInput);
    std::string_view typeName() const override { return "PlayerIdleController"; }
    std::weak_ptr<Vehicle> player;
    CurrentInputPtr currentInput;
    void stopController() override { gameObject_stop(); }

    explicit PlayerIdleController(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart();
    platform::Engine& engine_;
};

class PlayerNormalController final : public mv::Object,
                                     public mvlibrary::GameObject,
                                     public VehicleController {
public:
    static std::shared_ptr<PlayerNormalController>
    create(platform::Engine& engine, const std::shared_ptr<Vehicle>& player, CurrentInputPtr currentInput);
    std::string_view typeName() const override { return "PlayerNormalController"; }

    std::weak_ptr<Vehicle> player;
    CurrentInputPtr currentInputReference;
    std::shared_ptr<platform::SheetImage> score2xBanner;
    std::shared_ptr<platform::PivotJoint> score2xJoint;
    bool multiplierRunning = false;

    void actWithCurrentInput();
    void movePlayerUp();
    void movePlayerDown();
    void startMagnetSpecial(double radius) override;
    void stopMagnetSpecial();
    void startScoreMultiplierSpecial(double multiplier) override;
    void stopScoreMultiplierSpecial();
    // The chopper stops its controller when it is destroyed or the run ends.
    void stopController() override { gameObject_stop(); }

    explicit PlayerNormalController(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart(bool invulnerable);
    void onStop();
    bool flapping() const;
    void fadeEngineSounds();
    void startLoopTimer(double volume);
    platform::Engine& engine_;
    mv::TablePtr inputListener_;
};

}  // namespace game::run
