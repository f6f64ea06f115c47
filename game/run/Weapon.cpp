/*
 * Turns a weapon's key into timed groups of bullets. create() completes the configuration and
 * looks up the pattern; starting the weapon fires at once and sets a repeating timer, and both go
 * through shoot() to fireVolley(0), which sends the bullets of the volley through placeBullet()
 * and arms a timer for the next volley, if there is one. `active` guards both paths, so it has to
 * be set before the first shot. Layer and shooter are held weakly, and without either a shot
 * places nothing. The modules at the end offer weapons and bullets as `new` functions.
 */
#include "game/run/Weapon.h"

#include "game/app/Constants.h"
#include "game/data/ConfigConstants.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/ImageSheet.h"
#include "platform/time/Easing.h"

#include <cmath>

namespace game::run {
namespace {

constexpr double pi = M_PI;

PatternVolley single(double speed, double at = 0) {
    return {at, {{speed, 0}}};
}

const std::vector<FiringPattern>& patterns() {
    // Built at the first call and kept until the program ends, so pointers into it, such as a
    // weapon's pattern_, stay valid. Within a row the volley times must rise, since a delay is the
    // difference of two neighbours, and a row with several volleys needs a timer name. The two
    // trailing flags are flame, then missile.
    static const std::vector<FiringPattern> rows = {
        {"kWeaponMachineGun", "", {{0, {{800, 0, -3}, {800, 0, 3}}}}},
        {"kWeaponBeam",
         "beamTimer",
         {{0, {{1000, 0}}},
          {0.005, {{1000, -0.01 * pi, -3}, {1000, 0.01 * pi, 3}}},
          {0.035, {{1000, -0.02 * pi, -6}, {1000, 0.02 * pi, 6}}}}},
        {"kWeaponMissile", "", {single(700)}, false, true},
        {"kWeaponLaser", "", {single(900)}},
        {"kWeaponWave",
         "",
         {{0,
           {{760, -0.06 * pi},
            {800, -0.04 * pi},
            {760, -0.02 * pi},
            {800, 0},
            {760, 0.02 * pi},
            {800, 0.04 * pi},
            {760, 0.06 * pi}}}}},
        {"kWeaponFlame",
         "flameTimer",
         {{0,
           {{300, -pi / 32, 0, -pi / 128, pi / 128},
            {300, pi / 32, 0, -pi / 128, pi / 128},
            {300, 0, 0, -pi / 128, pi / 128}}},
          {0.4, {{300, -pi / 64, 0, -pi / 128, pi / 128}, {300, pi / 64, 0, -pi / 128, pi / 128}}}},
         true},
        {"kWeaponSuperMachineGun",
         "superMachineGunTimer",
         {{0, std::vector<PatternShot>(3, PatternShot{1300, 0, 0, -0.05 * pi, 0.05 * pi})},
          {0.25, std::vector<PatternShot>(2, PatternShot{1300, 0, 0, -0.05 * pi, 0.05 * pi})},
          {0.75, std::vector<PatternShot>(3, PatternShot{1300, 0, 0, -0.05 * pi, 0.05 * pi})}}},
        {"kSideWeaponOrbitoid", "", {single(900)}},
        {"kSideWeaponTwinHovers",
         "sideSpreadTimer",
         {{0, {{800, 0}}}, {0.25, {{800, -0.01 * pi}}}, {0.5, {{800, 0}}}, {0.75, {{800, 0.01 * pi}}}}},
        {"kSideWeaponTwinOrbits", "", {single(900)}},
        {"kSideWeaponPlanetary", "", {single(900)}},
        {"kSideWeaponChargeShot", "", {single(400)}},
        {"kSideWeaponHoverArray", "", {single(900)}},
        {"kSideWeaponAlien", "", {{0, {{800, -pi / 32}, {800, 0}, {800, pi / 32}}}}},
    };
    return rows;
}

mv::TablePtr configConstants(platform::Engine& engine) {
    return mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
}

// The flame's life: it swells, then shrinks and fades, then is gone.
void flame(platform::Engine& engine, const std::shared_ptr<Bullet>& bullet) {
    // f lies between 0.8 and 1.2 and scales both phases, so the swelling takes 240 to 360 ms and
    // the fading 80 to 120 ms, and flames fired together can end apart.
    const double f = 0.8 + 0.4 * engine.random().next();
    std::weak_ptr<Bullet> weak = bullet;
    auto grow = platform::TweenParams{.time = 300 * f, .transition = platform::easing::outQuad};
    grow.set("xScale", 2.5).set("yScale", 2.5);
    grow.onComplete = [weak, f](mv::Args) {
        auto b = weak.lock();
        if (!b) return;
        auto fade = platform::TweenParams{.time = 100 * f, .transition = platform::easing::inQuad};
        fade.set("xScale", 1).set("yScale", 1).set("alpha", 0);
        fade.onComplete = [weak](mv::Args) {
            if (auto s = weak.lock()) s->remove();
        };
        // The fade waits for the end of the growth because both change xScale and yScale. A bullet
        // destroyed before then ends the chain.
        b->transitionTo(b, fade);
    };
    bullet->transitionTo(bullet, grow);
}

}  // namespace

std::span<const FiringPattern> firingPatterns() {
    return patterns();
}

const FiringPattern* firingPattern(std::string_view key) {
    for (const FiringPattern& p : patterns())
        if (p.key == key) return &p;
    return nullptr;
}

mv::TablePtr completeWeaponConfig(platform::Engine& engine, const mv::Value& raw) {
    auto c = raw.isTable() ? mvlibrary::table::copy(raw.table()) : mv::table();
    const mv::TablePtr constants = configConstants(engine);
    const mv::TablePtr weapons = constants->table("weaponValidAssets");
    const mv::TablePtr sides = constants->table("sideWeaponValidAssets");
    const mv::Value assets = c->get("assets");
    // "default" is no weapon but the entry that names the fallback, so it is refused as a choice.
    // An unknown side weapon also falls back to that entry of the main weapons.
    const bool valid = assets.isString() && assets.string() != "default" &&
                       (weapons->get(assets) == mv::Value(true) || sides->get(assets) == mv::Value(true));
    if (!valid) c->set("assets", weapons->get("default"));
    if (!c->get("damage").isNumber()) c->set("damage", 1);
    if (!c->get("shootDelay").isNumber()) c->set("shootDelay", 1000);
    if (!c->get("bullet").isString())
        c->set("bullet", constants->table("bulletValidAssets")->get("defaultPlayerBullet"));
    mv::TablePtr bullet = c->table("bulletConfig");
    if (!bullet) {
        bullet = mv::table();
        c->set("bulletConfig", bullet);
    }
    // Filled in last because these read the settled `bullet` and `assets`: after a fallback,
    // penetration follows the weapon really used. A given bulletConfig keeps its other fields,
    // while these four are overwritten.
    bullet->set("assets", c->get("bullet"));
    bullet->set("bulletType", "player");
    bullet->set("bulletTargetsMask", kMaskObstacle);
    bullet->set("penetrates",
                constants->table("weaponBulletPenetrates")->get(c->get("assets")).booleanOr(false));
    return c;
}

std::shared_ptr<Weapon> Weapon::create(platform::Engine& engine,
                                       const std::shared_ptr<platform::Group>& bulletLayer,
                                       const std::shared_ptr<platform::DisplayObject>& shooter,
                                       platform::Point weaponOffsets, const mv::Value& raw) {
    auto w = std::make_shared<Weapon>(engine);
    w->config = completeWeaponConfig(engine, raw);
    w->pattern_ = firingPattern(w->config->string("assets"));
    // A key the constants accept may still have no row in the pattern table; this stops it here,
    // before fireVolley() would follow a null pattern.
    mv::check(w->pattern_ != nullptr, "Weapon: no pattern for " + w->config->string("assets"));
    w->bulletLayer_ = bulletLayer;
    w->shooter_ = shooter;
    w->offsets_ = weaponOffsets;
    std::weak_ptr<Weapon> weak = w;
    mvlibrary::MVGameObject::addFeaturesTo(engine, w,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    s->active = true;
                                                    s->shoot();
                                                    s->startTimer(
                                                        "shoot", s->config->number("shootDelay"),
                                                        [weak](mv::Args) {
                                                            if (auto t = weak.lock()) t->shoot();
                                                        },
                                                        0);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->active = false;
                                                }},
                                           runSignals());
    return w;
}

void Weapon::shoot() {
    if (!active) return;
    fireVolley(0);
}

void Weapon::fireVolley(std::size_t index) {
    const PatternVolley& volley = pattern_->volleys[index];
    for (const PatternShot& shot : volley.shots) {
        double angle = shot.angle;
        // Random numbers are used only where a row gives a range. The super machine gun's -0.05 pi
        // to 0.05 pi turns a bullet by up to 9 degrees either way.
        if (shot.jitterTo > shot.jitterFrom)
            angle += shot.jitterFrom + (shot.jitterTo - shot.jitterFrom) * engine_.random().next();
        placeBullet(shot.yOffset, shot.speed, angle);
    }
    if (index + 1 >= pattern_->volleys.size()) return;
    // Times count from the shot, so the wait is the gap to the next volley: with a shootDelay of
    // 1000 the beam waits 5 ms, then 30 ms. All times in the table are below 1, so the chain is
    // due to end before the next shot.
    const double delay = (pattern_->volleys[index + 1].at - volley.at) * config->number("shootDelay");
    std::weak_ptr<Weapon> weak = std::static_pointer_cast<Weapon>(shared_from_this());
    startTimer(mv::Value(pattern_->timer), delay, [weak, index](mv::Args) {
        if (auto s = weak.lock(); s && s->active) s->fireVolley(index + 1);
    });
}

std::shared_ptr<Bullet> Weapon::placeBullet(double yOffset, double speed, double angle) {
    auto layer = bulletLayer_.lock();
    auto shooter = shooter_.lock();
    // A layer can still be held elsewhere after it was removed from the display, hence the extra
    // test besides the expired pointers.
    if (!layer || !shooter || layer->removed()) return nullptr;
    auto bullet = Bullet::create(engine_, config->get("bulletConfig"));
    // The bullet is moved on by a quarter of its image width, 5 units for an image 20 wide, so it
    // must be built before it is placed.
    bullet->x = shooter->x + offsets_.x + 0.25 * bullet->image->width();
    bullet->y = shooter->y + offsets_.y + yOffset;
    layer->insert(bullet);
    if (pattern_->missile) {
        // Captures the engine and not the weapon, so a missile still in flight can explode after
        // its weapon is gone.
        bullet->onHit = [engine = &engine_](Bullet& b) {
            playSound(*engine, "kSFXEnemyExplodeBig");
            hudEffect(*engine, "kExplosion", b.x, b.y, 0.4, 0.4);
        };
    }
    bullet->gameObject_start(config->number("damage"));
    // Splits the speed into its parts: 800 at 0.04 pi gives about 794 to the right and 100 down. A
    // bullet without a body gets no velocity here.
    if (auto* body = bullet->body())
        body->setLinearVelocity(speed * std::cos(angle), speed * std::sin(angle));
    if (pattern_->flame) flame(engine_, bullet);
    return bullet;
}

}  // namespace game::run

namespace game::run {
namespace {

const platform::RegisterModule weaponRegistration("Screens.ScreenGame.Weapon", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    // new(bulletLayer, vehicle, config)
    return mv::Value(
        mv::record({{"new", [e](mv::Args args) {
                         auto layer = mv::arg(args, 0).as<platform::Group>();
                         auto vehicle = mv::arg(args, 1).as<Vehicle>();
                         mv::check(layer && vehicle, "Weapon.new needs a bullet layer and a vehicle");
                         // The offsets are read once here and kept by the weapon, whereas the
                         // shooter's position is read anew for each bullet.
                         return mv::Value(
                             Weapon::create(*e, layer, vehicle, vehicle->weaponOffsets(), mv::arg(args, 2)));
                     }}}));
});
const platform::RegisterModule bulletRegistration("Screens.ScreenGame.Bullet", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record(
        {{"new", [e](mv::Args args) { return mv::Value(Bullet::create(*e, mv::arg(args, 0))); }}}));
});

}  // namespace
}  // namespace game::run
