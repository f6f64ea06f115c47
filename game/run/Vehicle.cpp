/*
 * Turns a config record into a chopper with a looping sprite, a physics body and, when a magnet
 * radius is given, a halo, and runs its life from start to stop. Starting fills the hit points and
 * switches body and contact listener on; stopping undoes this and takes the side vehicles and
 * controller along. A contact never changes hit points directly: it starts a timer that calls one
 * of the two modify methods, which clamp the pool and either tint the sprite or call die. The
 * collisions tracker exists only between start and stop, so it also marks whether contacts count.
 */
#include "game/run/Vehicle.h"

#include "game/app/Constants.h"
#include "game/app/assets/SheetInfo.h"
#include "game/data/ConfigConstants.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Weapon.h"
#include "mvlibrary/core/MVGeometryAndPhysics.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/objects/MVColorTransition.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Sprite.h"
#include "platform/time/Easing.h"

namespace game::run {
namespace {

// What every vehicle of an engine shares: one "loop" animation per model and the shapes at the
// game's scale.
struct VehicleModule final : mv::Object {
    // Keyed by model. A model with no frame on the sheet gets no entry, which create turns into an
    // error naming the model.
    std::unordered_map<std::string, platform::SpriteSequence> loops;
    mv::TablePtr shapes;
};

// Built once per engine by the module loader, so creating a vehicle costs only lookups.
const platform::RegisterModule registration("Screens.ScreenGame.Vehicle", [](platform::Engine& engine) {
    auto module = std::make_shared<VehicleModule>();
    const RunSheet& sheet = RunSheet::of(engine);
    const mv::TablePtr constants = mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
    constants->table("vehicleImages")->forEach([&](const mv::Value& model, const mv::Value& frames) {
        platform::SpriteSequence loop;
        loop.name = "loop";
        for (const mv::Value& name : frames.table()->items())
            if (const std::size_t n = sheet.frame(name.string())) loop.frames.push_back(n);
        // 100 ms for each frame that was found, so 4 frames loop in 400 ms.
        loop.time = 100.0 * static_cast<double>(loop.frames.size());
        loop.loopCount = 0;
        if (!loop.frames.empty()) module->loops[model.string()] = loop;
    });
    // The global scale is applied to the shapes here; vehicleFixtures must not scale their lengths
    // again.
    module->shapes = assets::makePhysicsData(assets::modelData(), kGlobalScaleFactor)->table("data");
    return mv::Value(module);
});

std::shared_ptr<VehicleModule> vehicleModule(platform::Engine& engine) {
    auto m = mvlibrary::require(engine, "Screens.ScreenGame.Vehicle").as<VehicleModule>();
    mv::check(m != nullptr, "the vehicle module cannot be loaded");
    return m;
}

mv::TablePtr configConstants(platform::Engine& engine) {
    return mvlibrary::require(engine, std::string(kConfigConstantsModule)).table();
}

// A missing table gives the point 0, 0, so a model without offsets needs no special case.
platform::Point pointOf(const mv::TablePtr& t) {
    return t ? platform::Point{t->number("x"), t->number("y")} : platform::Point{};
}

}  // namespace

mv::TablePtr completeVehicleConfig(platform::Engine& engine, const mv::Value& raw, VehicleSide side) {
    auto c = raw.isTable() ? mvlibrary::table::copy(raw.table()) : mv::table();
    const mv::TablePtr constants = configConstants(engine);
    const mv::TablePtr players = constants->table("playerValidAssets");
    const mv::TablePtr enemies = constants->table("enemyValidAssets");
    const mv::Value assets = c->get("assets");
    // A model from either set is accepted whatever the side; the side matters only for the
    // fallback below. The word "default" is refused because in each set it is the entry that holds
    // the fallback model.
    const bool valid = assets.isString() && assets.string() != "default" &&
                       (players->get(assets) == mv::Value(true) || enemies->get(assets) == mv::Value(true));
    if (!valid)
        c->set("assets", side == VehicleSide::Player ? players->get("default") : enemies->get("default"));
    // A value that is not a number becomes 1, so a vehicle without settings falls to its first
    // obstacle.
    if (!c->get("normalHp").isNumber()) c->set("normalHp", 1);
    if (!c->get("obstacleHp").isNumber()) c->set("obstacleHp", 1);
    const mv::Value model = c->get("assets");
    // Both offsets depend on the final model, so they are read after the fallback and replace any
    // the record brought.
    c->set("weaponOffsets", mvlibrary::table::copy(constants->table("vehicleWeaponOffsets")->table(model)));
    c->set("centerOffsets", mvlibrary::table::copy(constants->table("vehicleCenterOffsets")->table(model)));
    return c;
}

std::vector<platform::FixtureDef> vehicleFixtures(platform::Engine& engine, const std::string& model) {
    const mv::TablePtr list = vehicleModule(engine)->shapes->table(model);
    if (!list) return {};
    std::vector<mv::TablePtr> parts;
    for (const mv::Value& f : list->items())
        parts.push_back(f.table());
    // All parts are passed together because the mass is set for the body as a whole; scaling them
    // one by one would give each part the full mass.
    const auto scaled = mvlibrary::geometry::setBodyMass(kPhysicsDensityFactor, parts);
    std::vector<platform::FixtureDef> defs;
    for (const mv::TablePtr& part : scaled) {
        platform::FixtureDef def;
        // A part with a shape is a polygon given as a flat list of coordinates; a part without one
        // is a circle.
        if (const mv::TablePtr shape = part->table("shape")) {
            for (const mv::Value& v : shape->items())
                def.shape.push_back(v.number());
        } else {
            def.radius = part->number("radius");
        }
        def.density = part->number("density", 1);
        def.friction = part->number("friction");
        def.bounce = part->number("bounce");
        // Missing fields give category 1, a mask of all 16 bits and group 0. The group is cast to
        // a signed type, so negative groups survive.
        if (const mv::TablePtr filter = part->table("filter")) {
            def.filter.categoryBits = static_cast<std::uint16_t>(filter->number("categoryBits", 1));
            def.filter.maskBits = static_cast<std::uint16_t>(filter->number("maskBits", 0xFFFF));
            def.filter.groupIndex = static_cast<std::int16_t>(filter->number("groupIndex"));
        }
        defs.push_back(std::move(def));
    }
    return defs;
}

std::shared_ptr<Vehicle> Vehicle::create(platform::Engine& engine, const mv::Value& raw, VehicleSide side) {
    auto v = std::make_shared<Vehicle>(engine);
    v->config = completeVehicleConfig(engine, raw, side);
    const std::string model = v->config->string("assets");
    auto module = vehicleModule(engine);
    const RunSheet& sheet = RunSheet::of(engine);
    auto loop = module->loops.find(model);
    mv::check(loop != module->loops.end(), "Vehicle: no animation for " + model);
    v->sprite = engine.display().newSprite(sheet.sheet, {loop->second}, v.get());
    v->sprite->xScale = v->sprite->yScale = kGlobalScaleFactor;
    v->sprite->setSequence("loop");

    // The halo exists only if magnetRadius is a number, and every magnet method returns early
    // without it. A radius of 0 still makes one, which stays unseen until updateMagnet adds
    // something to it.
    if (v->config->get("magnetRadius").isNumber()) {
        auto halo = std::make_shared<MagnetHalo>();
        halo->image = sheet.image(engine, "effect_magnet");
        if (halo->image) {
            halo->image->blendMode = platform::BlendMode::Additive;
            halo->insert(halo->image);
        }
        halo->alpha = 0;
        // The halo is no game object, so it needs its own timer and transition controls;
        // deactivateMagnet and updateMagnet rely on them.
        halo->addTimerControlsToTable(mvlibrary::timersOf(engine));
        halo->addTransitionControlsToTable(mvlibrary::transitionsOf(engine));
        // A weak link back, since the vehicle owns the halo.
        halo->vehicle = v;
        v->magnet = halo;
    }

    std::weak_ptr<Vehicle> weak = v;
    mvlibrary::MVGameObject::addFeaturesTo(engine, v,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStart();
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStop();
                                                },
                                            .onPause =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->sprite->pause();
                                                },
                                            .onResume =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->sprite->play();
                                                }},
                                           runSignals());
    // Kept in a field because onStop must remove the very listener that onStart added.
    v->collisionListener_ = beganListener([weak](const std::shared_ptr<platform::DisplayObject>& other) {
        if (auto s = weak.lock()) s->onCollision(other);
    });

    // Added inactive, so a vehicle that has been built but not started meets nothing. With no
    // gravity and a fixed rotation, it neither falls nor tips over by itself.
    auto& body = engine.physics().addBody(v, platform::BodyType::Dynamic, vehicleFixtures(engine, model),
                                          {.gravityScale = 0, .isFixedRotation = true, .isActive = false});
    (void)body;
    return v;
}

double Vehicle::maxNormalHp() const {
    return config->number("normalHp");
}
double Vehicle::maxObstacleHp() const {
    return config->number("obstacleHp");
}
platform::Point Vehicle::weaponOffsets() const {
    return pointOf(config->table("weaponOffsets"));
}
// Looked up on each call rather than stored, and null when there is no body, so callers test it.
platform::PhysicsBody* Vehicle::body() const {
    return engine_.physics().body(this);
}

void Vehicle::onStart() {
    sprite->play();
    // The halo goes into the same parent as the vehicle, not into the vehicle, so it must be put
    // at the vehicle's position by hand; the joint holds it there afterwards.
    if (magnet && parent()) {
        magnet->x = x;
        magnet->y = y;
        parent()->insert(magnet);
    }
    // A new tracker forgets the contacts of an earlier run, so the same bodies can count again. It
    // must exist before the listener is added, since onCollision ignores contacts without it.
    collisionsTracker = std::make_unique<CollisionsTracker>();
    if (auto* b = body()) b->setActive(true);
    setInitialHp();
    addEventListener("collision", collisionListener_);
    // Adds nothing to the configured radius; it gives the halo its body and fades it in.
    updateMagnet(0);
}

void Vehicle::onStop() {
    sprite->pause();
    isVisible = false;
    deactivateMagnet();
    if (magnet) magnet->alpha = 0;
    // Side vehicles are held as plain objects, so each is cast separately to the type that can be
    // stopped and the type that can be hidden.
    for (const auto& side : sideVehicles) {
        if (auto* g = dynamic_cast<mvlibrary::GameObject*>(side.get())) g->gameObject_stop();
        if (auto* d = dynamic_cast<platform::DisplayObject*>(side.get())) d->isVisible = false;
    }
    if (controller) controller->stopController();
    removeEventListener("collision", collisionListener_);
    if (auto* b = body()) b->setActive(false);
    collisionsTracker.reset();
}

void Vehicle::onCollision(const std::shared_ptr<platform::DisplayObject>& other) {
    // The contact is recorded before invulnerable is tested, so the order of these two lines
    // decides that it is used up.
    if (!collisionsTracker || collisionsTracker->meet(other)) return;
    if (invulnerable) return;
    const std::string_view id = bodyIdOf(other.get());
    std::weak_ptr<Vehicle> weak = std::static_pointer_cast<Vehicle>(self());
    if (id == kBodyObstacle) {
        // Waiting for the timer keeps die, which switches the body off, out of the contact event
        // itself.
        startTimer(0, [weak](mv::Args) {
            if (auto s = weak.lock()) s->modifyObstacleHp(-1);
        });
    } else if (id == kBodyBullet) {
        // The damage is read now and captured as a number, because the bullet may be gone when the
        // timer fires. The cast relies on only bullets carrying this id.
        const double damage = static_cast<const Bullet&>(*other).damage.value_or(0);
        startTimer(0, [weak, damage](mv::Args) {
            if (auto s = weak.lock()) s->modifyNormalHp(-damage);
        });
    } else if (id == kBodyVehicle) {
        playSound(engine_, "kSFXChopperCollide");
        const mv::Value d = static_cast<const Vehicle&>(*other).config->get("bulletDamage");
        // A vehicle that sets no bulletDamage deals a blow meant to outweigh any pool; the clamp
        // in modifyNormalHp brings the result to exactly 0.
        const double damage = d.isNumber() ? d.number() : 999999999999.0;
        startTimer(0, [weak, damage](mv::Args) {
            if (auto s = weak.lock()) s->modifyNormalHp(-damage);
        });
    }
}

void Vehicle::setInitialHp() {
    normalHp = maxNormalHp();
    obstacleHp = maxObstacleHp();
}

void Vehicle::modifyNormalHp(double diff) {
    if (weapon) playSound(engine_, "kSFXPlayerTakeDamage");
    // Keeps the pool between 0 and its maximum. With a maximum of 3 and 1 point left, -2 gives 0
    // rather than -1, and +5 gives 3.
    normalHp = std::max(0.0, std::min(normalHp + diff, maxNormalHp()));
    const mv::Value args[] = {mv::Value(self()), normalHp};
    // Sent before die, so listeners see the pool at 0 before they hear that the vehicle is
    // destroyed.
    notifyIngame(engine_, "vehicleModifyNormalHp", args);
    if (normalHp <= 0)
        die();
    else
        tint({1, 0.25, 0.25, 1});
}

// Unlike the normal pool, this one sends no notice of its own; a surviving vehicle shows the hit
// by a blue tint and a smaller explosion.
void Vehicle::modifyObstacleHp(double diff) {
    obstacleHp = std::max(0.0, std::min(obstacleHp + diff, maxObstacleHp()));
    if (obstacleHp <= 0) {
        die();
    } else {
        tint({0.25, 0.25, 1, 1});
        hudEffect(engine_, "kExplosion", x, y, 0.8, 0.8);
    }
}

void Vehicle::tint(const std::vector<double>& fromColor) {
    // Starts at the given colour and fades to white, which leaves the sprite's own colours as they
    // are.
    mvlibrary::colorTransitionsOf(engine_)->colorTransition(
        sprite,
        {.colorFrom = fromColor, .colorTo = {1, 1, 1, 1}, .time = 500, .ease = platform::easing::inQuad});
}

void Vehicle::die() {
    // Holds the vehicle until the end, since the controller or a stop handler may drop the last
    // other reference and the final notice still needs it.
    auto keep = self();
    const mv::TablePtr sounds = configConstants(engine_)->table("vehicleDeathSounds");
    const mv::Value sound = sounds ? sounds->get(config->get("assets")) : mv::Value();
    if (sound.isString()) playSound(engine_, sound.string());
    hudEffect(engine_, "kExplosion", x, y);
    // Called before the stop, which in turn calls stopController, so the controller can react to
    // the death while it is still running.
    if (controller) controller->onDeath();
    gameObject_stop();
    const mv::Value args[] = {mv::Value(keep)};
    notifyIngame(engine_, "vehicleDestroyed", args);
}

// The radius is an addition to the configured one, before scaling. The old body is removed and a
// new one made, rather than resizing the circle. At a global scale of 1, a configured 20 plus 50
// makes a circle of 70 and an image scale of 70 / 70 = 1.
void Vehicle::updateMagnet(double radius) {
    if (!magnet) return;
    deactivateMagnet();
    const double total = kGlobalScaleFactor * (config->number("magnetRadius") + radius);
    if (total > 0) {
        magnet->x = x;
        magnet->y = y;
        platform::FixtureDef def;
        def.radius = total;
        // Next to no mass, so the halo pinned to the chopper does not weigh it down; as a sensor
        // it reports overlaps without pushing.
        def.density = 1e-09;
        def.filter = kMagnetFilter;
        def.isSensor = true;
        engine_.physics().addBody(magnet, platform::BodyType::Dynamic, {def},
                                  {.gravityScale = 0, .isFixedRotation = true});
        // Pinned at the vehicle's position, where the halo was just placed; without a vehicle body
        // there is nothing to pin it to.
        if (body()) magnet->joint = engine_.physics().newPivotJoint(magnet.get(), this, x, y);
        const double scale = kGlobalScaleFactor * total / 70;
        transitionTo(
            magnet,
            platform::TweenParams{.time = 600}.set("alpha", 1).set("xScale", scale).set("yScale", scale));
        activeMagnet = total;
    } else {
        transitionTo(
            magnet,
            platform::TweenParams{.time = 300}.set("alpha", 0).set("xScale", 0.01).set("yScale", 0.01));
        activeMagnet.reset();
    }
}

// Does nothing while no radius is active, as on the first start. The joint goes before the halo's
// body because it is attached to that body; updateMagnet then sets or clears activeMagnet.
void Vehicle::deactivateMagnet() {
    if (!magnet || !activeMagnet) return;
    magnet->stopAllTimers();
    if (magnet->joint) magnet->joint->remove();
    magnet->joint.reset();
    engine_.physics().removeBody(magnet.get());
}

}  // namespace game::run
