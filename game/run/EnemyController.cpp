/*
 * Runs one enemy from its entry to its loot, using a spring joint, named timers and two layers it
 * does not own. Starting places the enemy, attaches the joint and sets the timers that later
 * shoot, release the enemy and end its invulnerability. Stopping clears the invulnerability and
 * the joint. The death handler works apart from the timers: it needs only the enemy and the item
 * layer to be alive still, and computes a ballistic throw for each valuable.
 */
#include "game/run/EnemyController.h"

#include "game/app/Constants.h"
#include "game/data/ConfigConstants.h"
#include "game/run/Bullet.h"
#include "game/run/Pickup.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/WavesManager.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/physics/Physics.h"

#include <cmath>

namespace game::run {
namespace {

// Exposes the factory as a module record whose "new" takes its arguments by position, so their
// order must match the parameters of create.
const platform::RegisterModule registration(kEnemyControllerModule.data(), [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    // new(enemy, bulletLayer, itemLayer, willShoot, willDropItem, player, wavesManager)
    return mv::Value(mv::record({{"new", [e](mv::Args args) {
                                      return mv::Value(EnemyController::create(
                                          *e, mv::arg(args, 0).as<Vehicle>(),
                                          mv::arg(args, 1).as<platform::Group>(),
                                          mv::arg(args, 2).as<platform::Group>(), mv::arg(args, 3).truthy(),
                                          mv::arg(args, 4).truthy(), mv::arg(args, 5).as<Vehicle>(),
                                          mv::arg(args, 6).as<WavesManager>()));
                                  }}}));
});

mv::TablePtr configConstants(platform::Engine& engine) {
    return mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
}

// The total speed of a shot. An aimed shot splits it into two components, so it is equally fast in
// every direction.
constexpr double kBulletSpeed = 400;
constexpr double kOutForce = -100;
// Bounds the random search for a usable throw speed, so an enemy too low on the screen cannot loop
// forever.
constexpr int kThrowAttempts = 11;

}  // namespace

std::shared_ptr<EnemyController> EnemyController::create(platform::Engine& engine,
                                                         const std::shared_ptr<Vehicle>& enemy,
                                                         const std::shared_ptr<platform::Group>& bulletLayer,
                                                         const std::shared_ptr<platform::Group>& itemLayer,
                                                         bool willShoot, bool willDropItem,
                                                         const std::shared_ptr<Vehicle>& player,
                                                         const std::shared_ptr<WavesManager>& wavesManager) {
    // Only the enemy is required. The other objects are held weakly and checked when used, so a
    // missing layer means no shot or no loot, and a missing player means a straight shot.
    mv::check(enemy != nullptr, "EnemyController.new needs an enemy");
    auto c = std::make_shared<EnemyController>(engine);
    c->enemy = enemy;
    c->bulletLayer = bulletLayer;
    c->itemLayer = itemLayer;
    c->willShoot = willShoot;
    c->willDropItem = willDropItem;
    c->player = player;
    c->wavesManager = wavesManager;
    std::weak_ptr<EnemyController> weak = c;
    mvlibrary::MVGameObject::addFeaturesTo(engine, c,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStart();
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStop();
                                                }},
                                           runSignals());
    return c;
}

void EnemyController::onStart() {
    auto e = enemy.lock();
    if (!e) return;
    const auto s = mvlibrary::screen::currentScreen(engine_);
    if (auto* body = e->body()) {
        // As a sensor the enemy still reports contacts but is not pushed about by what it touches.
        body->setSensor(true);
        body->setLinearDamping(runConstant(engine_, "kEnemyDamping"));
    }
    // Just beyond the right edge, at a height that keeps it wholly on screen.
    const double r = engine_.random().next();
    const double h = e->height();
    e->x = s.screenRight + e->width();
    // The random number blends two limits, each one enemy height inside the screen. With top 0,
    // bottom 320 and height 40, r = 0 gives 280 and r = 1 gives 40.
    e->y = (s.screenTop + h) * r + (s.screenBottom - h) * (1 - r);
    if (e->body()) {
        // The joint is anchored at the start position, so x and y must be set first; moving its
        // target afterwards is what pulls the enemy in. With a right edge of 480, a distance of
        // 60, an extra of 40 and r2 = 0.5 the target is 400. The height stays the same, so the
        // enemy enters level.
        joint = engine_.physics().newTouchJoint(e.get(), e->x, e->y,
                                                {.maxForce = 100, .frequency = 5, .dampingRatio = 3});
        const double r2 = engine_.random().next();
        joint->setTarget(s.screenRight - runConstant(engine_, "kEnemyDistanceFromLeft") -
                             r2 * runConstant(engine_, "kEnemyDistanceExtra"),
                         e->y);
    }
    std::weak_ptr<EnemyController> weak = std::static_pointer_cast<EnemyController>(shared_from_this());
    if (willShoot) {
        startTimer(mv::Value("enemyShoot"), runConstant(engine_, "kEnemyTimeToShoot"), [weak](mv::Args) {
            if (auto c = weak.lock()) c->shoot();
        });
    }
    startTimer(mv::Value("enemyOut"), runConstant(engine_, "kEnemyTimeOnScreen"), [weak](mv::Args) {
        auto c = weak.lock();
        if (!c) return;
        // The joint has to go before the pushing begins, or it would keep drawing the enemy back
        // to its station. The second timer then applies the leftward force every 50 ms.
        c->removeJoint();
        c->startTimer(
            mv::Value("enemyOut"), 50,
            [weak](mv::Args) {
                auto t = weak.lock();
                auto v = t ? t->enemy.lock() : nullptr;
                if (v && v->body()) v->body()->applyForce(kOutForce, 0);
            },
            0);
    });
    // Ended by the timer below or by onStop, whichever comes first.
    e->invulnerable = true;
    startTimer(mv::Value("enemyInvulnerability"), runConstant(engine_, "kEnemyInvulnerabilityTime"),
               [weak](mv::Args) {
                   auto c = weak.lock();
                   if (auto v = c ? c->enemy.lock() : nullptr) v->invulnerable = false;
               });
}

void EnemyController::onStop() {
    // Stopping also ends the timer that would have cleared this flag, so it is cleared here.
    if (auto e = enemy.lock()) e->invulnerable = false;
    removeJoint();
}

// May run twice, from the release timer and again from onStop; the reset makes the second call do
// nothing.
void EnemyController::removeJoint() {
    if (joint) joint->remove();
    joint.reset();
}

// Returns null when the enemy or the bullet layer is gone. A model without a sound fires silently,
// and one without a bullet asset borrows that of "kEnemyA1".
std::shared_ptr<Bullet> EnemyController::shoot() {
    auto e = enemy.lock();
    auto layer = bulletLayer.lock();
    if (!e || !layer || layer->removed()) return nullptr;
    const mv::TablePtr constants = configConstants(engine_);
    const mv::Value model = e->config->get("assets");
    const mv::Value sound = constants->table("enemyShootSounds")->get(model);
    if (sound.isString()) playSound(engine_, sound.string());
    const mv::TablePtr bullets = constants->table("enemyBulletAssets");
    mv::Value key = bullets->get(model);
    if (!key.isString()) key = bullets->get("kEnemyA1");

    auto bullet = Bullet::create(engine_, mv::Value(mv::record({{"bulletType", "enemy"}, {"assets", key}})));
    const platform::Point offsets = e->weaponOffsets();
    const double bx = e->x + offsets.x, by = e->y + offsets.y;
    bullet->x = bx;
    bullet->y = by;
    layer->insert(bullet);
    const mv::Value damage = e->config->get("bulletDamage");
    // The start activates the body and stores the damage, 1 if the enemy's config gives none; the
    // velocity is set on the active body afterwards.
    bullet->gameObject_start(damage.isNumber() ? damage.number() : 1.0);
    double vx = -kBulletSpeed, vy = 0;
    if (auto p = player.lock(); p && !p->removed()) {
        // The angle is measured from straight left, with y growing downwards. From (300, 100) to a
        // player at (200, 200) it is 45 degrees, giving about -283 and 283, left and down. A
        // player to the right makes the cosine negative and so turns vx positive.
        const double a = std::atan2(p->y - by, bx - p->x);
        vx = -kBulletSpeed * std::cos(a);
        vy = kBulletSpeed * std::sin(a);
    }
    if (auto* body = bullet->body()) body->setLinearVelocity(vx, vy);
    return bullet;
}

void EnemyController::onDeath() {
    auto e = enemy.lock();
    auto items = itemLayer.lock();
    if (!e || !items || items->removed()) return;
    const mv::TablePtr centre = e->config->table("centerOffsets");
    const double cx = e->x + (centre ? centre->number("x") : 0);
    const double cy = e->y + (centre ? centre->number("y") : 0);
    if (willDropItem) {
        const std::int64_t row = engine_.random().range(1, 3);
        auto pickup = Pickup::create(engine_, pickupConfigs(engine_)->get(row));
        pickup->x = cx;
        pickup->y = cy;
        items->insert(pickup);
        auto manager = wavesManager.lock();
        // Without a waves manager a fixed time of 10000 stands in for the scroll time.
        pickup->gameObject_start(manager ? manager->scrollTime() : 10000.0);
    }
    // Drawn once per death, so the loot is either a gem or coins, not a mix. Coins use up all the
    // throws, while a gem uses them as retries until one succeeds. A coinsOnDeath of 0 therefore
    // yields neither; a missing one counts as 1.
    const bool gem = engine_.random().next() < runConstant(engine_, "kGemSpawnChance");
    const mv::Value coins = e->config->get("coinsOnDeath");
    const int throws = coins.isNumber() ? static_cast<int>(coins.number()) : 1;
    bool thrown = false;
    for (int i = 1; i <= throws && !thrown; ++i)
        throwValuable(gem, cx, cy, thrown);
}

// One throw from near the centre, upwards and towards the player's column, with a height it can
// reach; a throw that finds none in its attempts is skipped. A gem ends the throws.
void EnemyController::throwValuable(bool gem, double cx, double cy, bool& thrown) {
    auto items = itemLayer.lock();
    if (!items) return;
    platform::Random& random = engine_.random();
    const auto s = mvlibrary::screen::currentScreen(engine_);
    // Scatters the start up to 25 units either way on both axes, so several coins do not leave
    // from one point.
    const double px = cx + random.next() * 50 - 25;
    const double py = cy + random.next() * 50 - 25;
    const double distX = runConstant(engine_, "kPlayerStartX") - px;
    // Rises are measured upwards from py, so a negative one lies below the start. This lowest
    // allowed rise leads to 83 percent of the screen height: with a height of 320 and py = 100 it
    // is about -166.
    const double distYMin = py - s.screenHeight * (0.6 + 0.23);
    double vy = 0, distYMax = 0;
    bool found = false;
    for (int attempt = 0; attempt < kThrowAttempts && !found; ++attempt) {
        vy = (200 + random.next() * 26 - 13) / kPhysicsVelocityFactor;
        // The peak of a throw at this speed, v squared over 2g. A start above the 83 percent line
        // has a negative minimum and passes at the first attempt; only lower starts may need a
        // faster draw.
        distYMax = 0.5 * vy * vy / kGravity;
        found = distYMin <= distYMax;
    }
    if (!found) return;
    const double distY = random.next() * (distYMax - distYMin) + distYMin;
    // The vertical speed left on reaching distY. Near the peak rounding could push the difference
    // below zero and the root would be NaN, hence the clamp.
    const double root = std::sqrt(std::max(0.0, vy * vy - 2 * kGravity * distY));
    // Adding the root picks the later crossing of that height, on the way down. With vy = 20, g =
    // 10 and a rise of 15 the root is 10, so the time before scaling is 3 rather than the 1 of the
    // upward crossing.
    const double flight = kPhysicsTimeFactor * (vy + root) / kGravity;
    const double vx = distX / flight;

    std::shared_ptr<Pickup> valuable;
    if (gem) {
        playSound(engine_, "kSFXPowerupSpawn");
        valuable = Gem::create(engine_);
    } else {
        valuable = Coin::create(engine_, true);
    }
    valuable->x = px;
    valuable->y = py;
    items->insert(0, valuable);
    valuable->gameObject_start();
    if (auto* body = valuable->body()) {
        // The flight time was worked out under full gravity, so the body must fall with it. The
        // upward speed is scaled back to display units and negated because y grows downwards.
        body->setGravityScale(1);
        body->setLinearVelocity(vx, -vy * kPhysicsVelocityFactor);
    }
    // Reached only after a successful throw, so a gem that found no usable speed is tried again by
    // the loop in onDeath. For coins it stays false and the loop goes on.
    thrown = gem;
}

}  // namespace game::run
