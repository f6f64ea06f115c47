#pragma once
// The run's top layer ("Screens.ScreenGame.Hud"): the effects layer, the chopper's life bar, the
// pause button, the score counter and the counter of the coins taken in the run, bottom to top; text
// effects go above all of them. A game object that follows the run's own signals ("kPauseGame",
// "kResumeGame", "kStopGame"); while started it plays every {"kHudEffect"} request.
//
// The run controller writes the counters (`scoreText`, `coinsText`), sets the life bar's fraction
// and shows the pause button at the first touch: hidden, it can be neither seen nor pressed. Its
// release plays the button sound and signals "kPauseGame" without arguments.

#include "game/run/HudEffect.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
class SheetImage;
}  // namespace platform

namespace mvlibrary {
class LifeBar;
class PushButton;
class ShadowText;
}  // namespace mvlibrary

namespace game::run {

inline constexpr std::string_view kHudModule = "Screens.ScreenGame.Hud";

class Hud final : public platform::Group, public mvlibrary::GameObject {
public:
    // The HUD, not started; `params` is unused (the game passes none).
    static std::shared_ptr<Hud> create(platform::Engine& engine, const mv::Value& contentStack = {},
                                       const mv::Value& params = {});
    std::string_view typeName() const override { return "Hud"; }

    std::shared_ptr<platform::Group> effectsLayer;
    std::shared_ptr<mvlibrary::LifeBar> playerLifeBar;
    std::shared_ptr<mvlibrary::PushButton> pauseButton;
    std::shared_ptr<platform::SheetImage> scoreHolder, coinsHolder;
    std::shared_ptr<mvlibrary::ShadowText> scoreText, coinsText;
    mv::Value contentStack;  // while started
    mv::TablePtr hudEffectListener;

    // Plays an effect: `config` is a config record or the key of one of the eight (anything else:
    // nothing); moved by (x, y), scaled by (xScale, yScale), then started. Missing numbers count as
    // 0 and 1.
    void runHudEffect(const mv::Value& config, const mv::Value& x = {}, const mv::Value& y = {},
                      const mv::Value& xScale = {}, const mv::Value& yScale = {});

    explicit Hud(platform::Engine& engine) : engine_(engine) {}

private:
    platform::Engine& engine_;
};

}  // namespace game::run
