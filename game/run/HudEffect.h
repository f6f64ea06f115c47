#pragma once
// The run's short visual effects ("Screens.ScreenGame.HudEffect"): hit sparks, explosions, pickup
// flashes and rising labels, each a game object that follows the run entities' signals, and their
// eight configs ("Screens.ScreenGame.HudEffectConfigs", by key).
//
// Still and animated effects are pooled per engine: a stopped one is reset by its cleanup and kept
// under its `frames` value (an image name by its text, a frame list by the identity of the list),
// and the next request for those frames takes the one put back last. Text effects are made and
// removed each time. The pool lasts until `clearCache` (the game scene's exit).
//
// A config is a record {frames (an image name or a list of frame names of the run's sheet), text
// {style, label}, animation, cleanup}; the animations are named "labelRiseAnimation" (fade in, rise
// 100 over 2 s, fade out after 1.7 s, then stop) and "spriteAnimation" (play the frames once at 60 ms
// each, then stop), their cleanups "cleanLabelRiseAnimation" and "cleanSpriteAnimation". A rise
// freezes while the run is paused; a sprite plays on to its end.

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>
#include <utility>

namespace platform {
class Engine;
class Sprite;
}  // namespace platform

namespace game::run {

inline constexpr std::string_view kHudEffectModule = "Screens.ScreenGame.HudEffect";
inline constexpr std::string_view kHudEffectConfigsModule = "Screens.ScreenGame.HudEffectConfigs";

// The engine's eight configs by key: kPickupRepairCollected, kPickupMagnetCollected,
// kPickupScoreMultiplierCollected, kPickupCollected, kCoinCollected, kBulletHit, kExplosion, kScoreLabel.
mv::TablePtr hudEffectConfigs(platform::Engine& engine);
// A copy of the score label's config showing `label` (the run controller's label for an enemy's score).
mv::TablePtr scoreLabelEffect(platform::Engine& engine, const mv::Value& label);

enum class HudEffectKind { None, Texture, Text };

class HudEffect final : public platform::Group, public mvlibrary::GameObject {
public:
    // The effect of a config and its kind: a pooled one of its frames when there is one, else a new
    // image, sprite or text; a config with neither frames nor text prints a warning and gives an
    // empty rectangle of no kind. Hidden, not started.
    static std::pair<std::shared_ptr<HudEffect>, HudEffectKind> create(platform::Engine& engine,
                                                                       const mv::TablePtr& config);
    // Empties the engine's pool.
    static void clearCache(platform::Engine& engine);
    // How many stopped effects wait in the pool for these frames.
    static std::size_t pooledCount(platform::Engine& engine, const mv::Value& frames);

    std::string_view typeName() const override { return "HudEffect"; }

    mv::TablePtr config;
    mv::Value frames, animate, cleanup;
    HudEffectKind kind = HudEffectKind::None;
    std::shared_ptr<platform::DisplayObject> view;  // the image, sprite, text or empty rectangle
    std::shared_ptr<platform::Sprite> sprite;       // an animated effect's

    explicit HudEffect(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart();
    void onStop();
    void run(const mv::Value& step);
    void riseAnimation();
    void cleanRiseAnimation();
    void spriteAnimation();
    void cleanSpriteAnimation();

    platform::Engine& engine_;
    mv::Value spriteListener_;
};

}  // namespace game::run
