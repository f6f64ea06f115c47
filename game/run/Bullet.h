#pragma once
// The projectile of both sides ("Screens.ScreenGame.Bullet"): a sheet image with a tiny sensor
// circle that flies at the velocity it was given, hits what its side may hit, shows a hit effect and
// is removed, unless it pierces. The vehicle it hits applies its damage.

#include "game/run/RunShared.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Engine;
class SheetImage;
}  // namespace platform

namespace game::run {

class Bullet final : public platform::Group, public mvlibrary::GameObject, public RunBody {
public:
    // A bullet from a config record (anything else counts as empty), its body inactive, not started.
    static std::shared_ptr<Bullet> create(platform::Engine& engine, const mv::Value& config);
    std::string_view typeName() const override { return "Bullet"; }
    std::string_view bodyId() const override { return kBodyBullet; }

    // bulletType, assets, penetrates, bulletTargetsMask and bulletCategoryMask, completed.
    mv::TablePtr config;
    std::optional<double> damage;  // while started
    std::unique_ptr<CollisionsTracker> collisionsTracker;
    // Called when a non-piercing bullet hits a vehicle or an obstacle.
    std::function<void(Bullet&)> onHit;
    std::shared_ptr<platform::SheetImage> image;

    bool penetrates() const { return config->boolean("penetrates"); }
    platform::PhysicsBody* body() const;
    // Stops the bullet and removes it from the display.
    void remove();

    explicit Bullet(platform::Engine& engine) : engine_(engine) {}

private:
    void onCollision(const std::shared_ptr<platform::DisplayObject>& other);
    platform::Engine& engine_;
    mv::Value collisionListener_;
};

mv::TablePtr completeBulletConfig(platform::Engine& engine, const mv::Value& raw);

}  // namespace game::run
