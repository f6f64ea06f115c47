#pragma once
// The pieces every entity of a run shares: body identities and the collision matrix, the record of
// the bodies an entity has met, the run's sheet, its sounds, HUD effects and in-run signals.
//
// Collision matrix (category, mask): player chopper 8/214, enemy chopper 16/41, player bullet 32/21,
// enemy bullet 64/9, obstacle 4/41, wall 2/136, despawner 1/244, pickup 128/265, magnet 256/128.
// Two bodies meet only when each one's mask holds the other's category.

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/physics/Physics.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {
class Engine;
class ImageSheet;
class SheetImage;
}  // namespace platform

namespace game::run {

inline constexpr std::string_view kBodyVehicle = "kBodyVehicle";
inline constexpr std::string_view kBodyBullet = "kBodyBullet";
inline constexpr std::string_view kBodyObstacle = "kBodyObstacle";
inline constexpr std::string_view kBodyWall = "kBodyWall";
inline constexpr std::string_view kBodyMagnet = "kBodyMagnet";

// The filters of the run's bodies.
inline constexpr platform::CollisionFilter kPlayerFilter{8, 214, 0};
inline constexpr platform::CollisionFilter kEnemyFilter{16, 41, 0};
inline constexpr platform::CollisionFilter kPlayerBulletFilter{32, 21, 0};
inline constexpr platform::CollisionFilter kEnemyBulletFilter{64, 9, 0};
inline constexpr platform::CollisionFilter kObstacleFilter{4, 41, 0};
inline constexpr platform::CollisionFilter kWallFilter{2, 136, 0};
inline constexpr platform::CollisionFilter kDespawnerFilter{1, 244, 0};
inline constexpr platform::CollisionFilter kPickupFilter{128, 265, 0};
inline constexpr platform::CollisionFilter kMagnetFilter{256, 128, 0};

// What a display object of the run says about its body; objects without one have no identity.
class RunBody {
public:
    virtual ~RunBody() = default;
    virtual std::string_view bodyId() const = 0;
};

// The identity of a collision's other object; empty when it has none.
std::string_view bodyIdOf(const platform::DisplayObject* object);

// The bodies met since an entity's start, held weakly: an entry never keeps its object alive, and an
// object freed and another made at its address do not count as met.
class CollisionsTracker {
public:
    // True when the object was met already; otherwise it is noted.
    bool meet(const std::shared_ptr<platform::DisplayObject>& object);
    bool contains(const platform::DisplayObject* object) const;

private:
    std::vector<std::weak_ptr<platform::DisplayObject>> met_;
};

// The run's one sheet and its description (assets/ScreenGame/ScreenGame-sheet.png).
struct RunSheet {
    std::shared_ptr<platform::ImageSheet> sheet;
    mv::TablePtr info;
    std::size_t frame(const std::string& name) const;  // 0: no such frame
    // An image of the frame at scale 1 (null for an unknown name), not inserted anywhere.
    std::shared_ptr<platform::SheetImage> image(platform::Engine& engine, const std::string& name) const;
    static const RunSheet& of(platform::Engine& engine);
};

// Plays a sound of the catalogue by key; nothing for an unknown key.
// The run's pause, resume and stop signals, which every game object of the run follows.
mvlibrary::GameObjectNotifications runSignals();

void playSound(platform::Engine& engine, std::string_view key);
// {"kHudEffect"} with (effect key, x, y[, xScale, yScale]); the HUD looks the effect up by key.
void hudEffect(platform::Engine& engine, std::string_view effect, double x, double y);
void hudEffect(platform::Engine& engine, std::string_view effect, double x, double y, double xScale);
void hudEffect(platform::Engine& engine, std::string_view effect, double x, double y, double xScale,
               double yScale);
// {"kIngame", phase} with the arguments on the default centre.
void notifyIngame(platform::Engine& engine, std::string_view phase, mv::Args args = {});
// The listener definition {"kIngame" = {phase = listener}}.
mv::TablePtr ingameDefinition(std::string_view phase, mv::Value listener);

// The collision listener of a run entity: only "began", with the other object.
mv::Value beganListener(std::function<void(const std::shared_ptr<platform::DisplayObject>& other)> onBegan);

}  // namespace game::run
