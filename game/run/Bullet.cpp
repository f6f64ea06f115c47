/*
 * Turns a raw config record into a bullet with an inactive sensor body and carries it through
 * flight and hit. Creation completes the config, since the image, the hitbox radius and the
 * collision filter are all read from it. Starting activates the body and opens collision handling,
 * and stopping undoes both. A hit that ends the bullet is handled in two steps: sound and callback
 * at once, effect and removal from a timer.
 */
#include "game/run/Bullet.h"

#include "game/app/Constants.h"
#include "game/data/ConfigConstants.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/display/ImageSheet.h"

namespace game::run {

// Works on a copy, so the caller's record keeps its own fields. A bulletType other than "enemy"
// becomes "player", and an asset name not marked true in the table of valid ones is replaced by
// the default.
mv::TablePtr completeBulletConfig(platform::Engine& engine, const mv::Value& raw) {
    auto c = raw.isTable() ? mvlibrary::table::copy(raw.table()) : mv::table();
    const mv::TablePtr constants = mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
    const bool enemy = c->get("bulletType") == mv::Value("enemy");
    c->set("bulletType", enemy ? "enemy" : "player");
    const mv::TablePtr valid = constants->table("bulletValidAssets");
    const mv::Value assets = c->get("assets");
    if (!assets.isString() || valid->get(assets) != mv::Value(true)) c->set("assets", valid->get("default"));
    if (!c->get("penetrates").isBoolean()) c->set("penetrates", false);
    const auto bits = [&c](const char* key) {
        return static_cast<std::uint16_t>(c->get(key).isNumber() ? c->number(key) : 0);
    };
    // The bits of the side are added to those in the config, so a record can widen the targets but
    // cannot drop its own side's. An enemy record without masks ends with just kMaskHero here and
    // kMaskEnemyBullet below.
    c->set("bulletTargetsMask", bits("bulletTargetsMask") | (enemy ? kMaskHero : kMaskEnemy));
    c->set("bulletCategoryMask", bits("bulletCategoryMask") | (enemy ? kMaskEnemyBullet : kMaskHeroBullet));
    return c;
}

std::shared_ptr<Bullet> Bullet::create(platform::Engine& engine, const mv::Value& raw) {
    auto b = std::make_shared<Bullet>(engine);
    b->config = completeBulletConfig(engine, raw);
    const mv::TablePtr constants = mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
    const mv::Value key = b->config->get("assets");
    b->image = RunSheet::of(engine).image(engine, constants->table("bulletImages")->string(key));
    mv::check(b->image != nullptr, "Bullet: no frame for " + key.string());
    b->insert(b->image);

    std::weak_ptr<Bullet> weak = b;
    mvlibrary::MVGameObject::addFeaturesTo(
        engine, b,
        {.onStart =
             [weak](mvlibrary::GameObject&, mv::Args args) {
                 auto s = weak.lock();
                 if (!s) return;
                 // A new tracker for each start, so meetings from an earlier run do not count. It
                 // also marks the bullet as started: onCollision ignores contacts while it is
                 // null.
                 s->collisionsTracker = std::make_unique<CollisionsTracker>();
                 if (auto* body = s->body()) body->setActive(true);
                 s->damage = mv::arg(args, 0).numberOr(0);
                 s->addEventListener("collision", s->collisionListener_);
             },
         .onStop =
             [weak](mvlibrary::GameObject&, mv::Args) {
                 auto s = weak.lock();
                 if (!s) return;
                 s->removeEventListener("collision", s->collisionListener_);
                 s->damage.reset();
                 if (auto* body = s->body()) body->setActive(false);
                 s->collisionsTracker.reset();
             }},
        runSignals());
    // Built once here rather than in onStart, because removing the listener needs the same value
    // that was added.
    b->collisionListener_ = beganListener([weak](const std::shared_ptr<platform::DisplayObject>& other) {
        if (auto s = weak.lock()) s->onCollision(other);
    });

    platform::FixtureDef def;
    def.radius = constants->table("bulletHitboxRadii")->number(key, 1);
    def.density = 1e-09;
    def.isSensor = true;
    def.filter.categoryBits = static_cast<std::uint16_t>(b->config->number("bulletCategoryMask"));
    // The despawner bit is added outside the config, so bullets meet the despawner whatever
    // targets their record names.
    def.filter.maskBits = static_cast<std::uint16_t>(
        static_cast<std::uint16_t>(b->config->number("bulletTargetsMask")) | kMaskDespawner);
    // With no gravity the bullet keeps a straight line, and the body stays inactive until the
    // start handler switches it on.
    engine.physics().addBody(b, platform::BodyType::Dynamic, {def}, {.gravityScale = 0, .isActive = false});
    return b;
}

platform::PhysicsBody* Bullet::body() const {
    return engine_.physics().body(this);
}

void Bullet::remove() {
    // Leaving the display can drop the last other reference, so this one keeps the object alive
    // until the method ends.
    auto keep = self();
    gameObject_stop();
    if (!removed()) removeSelf();
}

void Bullet::onCollision(const std::shared_ptr<platform::DisplayObject>& other) {
    if (!collisionsTracker || collisionsTracker->meet(other)) return;
    // A piercing bullet leaves before the sound, onHit and the removal, and flies on.
    if (penetrates()) return;
    const std::string_view id = bodyIdOf(other.get());
    if (id == kBodyVehicle) {
        playSound(engine_,
                  static_cast<const Vehicle&>(*other).weapon ? "kSFXBulletHitPlayer" : "kSFXBulletHitEnemy");
    } else if (id == kBodyObstacle) {
        playSound(engine_, "kSFXBulletHitObstacle");
    } else {
        return;
    }
    const auto* b = body();
    // The effect faces the direction of flight and is shifted two units along it: a bullet flying
    // left that hits at x 300 shows it at 298 with scale -1. A missing body counts as flying left.
    const bool right = b && b->linearVelocity().x > 0;
    const double xScale = right ? 1 : -1, offset = right ? 2 : -2;
    const double hitX = x, hitY = y;
    if (onHit) onHit(*this);
    std::weak_ptr<Bullet> weak = std::static_pointer_cast<Bullet>(self());
    // Removal deactivates the body, which a physics engine does not allow in the middle of a
    // collision callback, so it waits for a zero-delay timer. The hit position is captured
    // beforehand because the bullet may move until then.
    startTimer(0, [weak, hitX, hitY, xScale, offset](mv::Args) {
        auto s = weak.lock();
        if (!s) return;
        hudEffect(s->engine_, "kBulletHit", hitX + offset, hitY, xScale);
        s->remove();
    });
}

}  // namespace game::run
