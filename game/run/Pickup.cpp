/*
 * Makes the things a player collects in a run, power-ups, coins and gems, all as one Pickup class
 * told apart by a config record. Pickup::create builds the view and an inactive sensor body. The
 * start handler runs the config's onStart or else defaultStart, and that step has to call arm to
 * let contacts through. onCollision sorts contacts by body id: a vehicle leads to the config's
 * collectAction, a magnet to a joint that pulls the pickup along. The collect actions here finish
 * with die, which stops the pickup, undoes its arming and takes it off the screen.
 */
#include "game/run/Pickup.h"

#include "game/app/Constants.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/ImageSheet.h"
#include "platform/display/Sprite.h"
#include "platform/time/Easing.h"

namespace game::run {
namespace {

// The pickup is the first argument both of a collect action and of a config's onStart; the second
// is the vehicle for the one and the scroll time for the other. Callers test the result for null
// before they use it.
std::shared_ptr<Pickup> pickupArg(mv::Args args) {
    return mv::arg(args, 0).as<Pickup>();
}
std::shared_ptr<Vehicle> playerArg(mv::Args args) {
    return mv::arg(args, 1).as<Vehicle>();
}

// The common end of a power-up's collect action.
void collected(Pickup& pickup, Vehicle& player, std::string_view label) {
    platform::Engine& engine = pickup.engine();
    // Both positions are read before die removes the pickup. The label starts 10 units above the
    // player, since y grows downwards.
    hudEffect(engine, label, player.x, player.y - 10);
    hudEffect(engine, "kPickupCollected", pickup.x, pickup.y);
    pickup.die();
}

mv::TablePtr makePickupConfigs(platform::Engine& engine) {
    // The actions outlive this call, so they capture a pointer by value; the engine has to outlive
    // the configs.
    platform::Engine* e = &engine;
    auto repair =
        mv::record({{"frames", "repair"}, {"collectAction", [e](mv::Args args) {
                                               auto pickup = pickupArg(args);
                                               auto player = playerArg(args);
                                               // A dead player collects nothing: the action returns
                                               // before the sound, and the pickup stays in play.
                                               if (!pickup || !player || !player->gameObject_isAlive())
                                                   return;
                                               playSound(*e, "kSFXPowerupGetHp");
                                               // The amount is a share of the maximum, not of the
                                               // present HP: with a maximum of 80 and a factor of
                                               // 0.5 it would be 40.
                                               player->modifyNormalHp(player->maxNormalHp() *
                                                                      runConstant(*e, "kPickupRepairFactor"));
                                               collected(*pickup, *player, "kPickupRepairCollected");
                                           }}});
    auto magnet = mv::record(
        {{"frames", "magnet"}, {"collectAction", [e](mv::Args args) {
                                    auto pickup = pickupArg(args);
                                    auto player = playerArg(args);
                                    if (!pickup || !player || !player->gameObject_isAlive()) return;
                                    playSound(*e, "kSFXPowerupGetMagnet");
                                    std::weak_ptr<Pickup> weakPickup = pickup;
                                    std::weak_ptr<Vehicle> weakPlayer = player;
                                    // The sound plays at once, but the special and the removal
                                    // wait for a timer. Either object may be gone or the player
                                    // dead by then, so everything is checked again; if a check
                                    // fails, the pickup is not used up.
                                    pickup->startTimer("collect", 0, [e, weakPickup, weakPlayer](mv::Args) {
                                        auto p = weakPickup.lock();
                                        auto v = weakPlayer.lock();
                                        if (!p || !v || !v->gameObject_isAlive()) return;
                                        // A vehicle without a controller gets no special, yet the
                                        // pickup is still used up and its label shown.
                                        if (v->controller)
                                            v->controller->startMagnetSpecial(
                                                runConstant(*e, "kPickupMagnetSpecialRadius"));
                                        collected(*p, *v, "kPickupMagnetCollected");
                                    });
                                }}});
    auto score =
        mv::record({{"frames", "2x"}, {"collectAction", [e](mv::Args args) {
                                           auto pickup = pickupArg(args);
                                           auto player = playerArg(args);
                                           if (!pickup || !player || !player->gameObject_isAlive()) return;
                                           playSound(*e, "kSFXPowerupGetScoreMultiplier");
                                           // The factor 2 is also what the pickup's frame and its
                                           // label show, so a change here needs new images as
                                           // well.
                                           if (player->controller)
                                               player->controller->startScoreMultiplierSpecial(2);
                                           collected(*pickup, *player, "kPickupScoreMultiplierCollected");
                                       }}});
    // The order matters, because Pickup::create takes entry 1 as its fallback config.
    return mv::list({repair, magnet, score});
}

const platform::RegisterModule configsRegistration("Screens.ScreenGame.PickupConfigs",
                                                   [](platform::Engine& engine) {
                                                       return mv::Value(makePickupConfigs(engine));
                                                   });
// A missing or malformed config does not fail here, since create replaces it with a default one.
const platform::RegisterModule pickupRegistration("Screens.ScreenGame.Pickup", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record(
        {{"new", [e](mv::Args args) { return mv::Value(Pickup::create(*e, mv::arg(args, 0))); }}}));
});
// The argument is read by truthiness and becomes the coin's noIngameListener, so nil counts as
// false.
const platform::RegisterModule coinRegistration("Screens.ScreenGame.Coin", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record(
        {{"new", [e](mv::Args args) { return mv::Value(Coin::create(*e, mv::arg(args, 0).truthy())); }}}));
});
const platform::RegisterModule gemRegistration("Screens.ScreenGame.Gem", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record(
        {{"new", [e](mv::Args args) { return mv::Value(Gem::create(*e, mv::arg(args, 0).truthy())); }}}));
});

// Frames and a callable collectAction are the two fields create cannot do without. Others, such as
// onStart and fixedScrollFactor, are optional and tested where they are read.
bool wellFormed(const mv::Value& config) {
    if (!config.isTable()) return false;
    const mv::Value frames = config.table()->get("frames");
    return (frames.isString() || frames.isTable()) && config.table()->get("collectAction").isFunction();
}

}  // namespace

mv::TablePtr pickupConfigs(platform::Engine& engine) {
    const mv::TablePtr c = mvlibrary::require(engine, "Screens.ScreenGame.PickupConfigs").tableOr(nullptr);
    mv::check(c != nullptr, "PickupConfigs cannot be loaded");
    return c;
}

std::shared_ptr<Pickup> Pickup::create(platform::Engine& engine, const mv::Value& raw) {
    auto p = std::make_shared<Pickup>(engine);
    // Works on a copy, so that setting a field on one pickup's config leaves the shared list
    // alone. A malformed config is replaced as a whole, not filled in field by field.
    p->config = mvlibrary::table::copy(wellFormed(raw) ? raw.table() : pickupConfigs(engine)->table(1));
    p->collectAction = p->config->get("collectAction");
    const RunSheet& sheet = RunSheet::of(engine);
    const mv::Value frames = p->config->get("frames");
    if (frames.isTable()) {
        platform::SpriteSequence animation;
        animation.name = "animation";
        // Names the sheet lacks are skipped, and only a list with no known name at all fails. The
        // time is taken from the frames found: five coin frames give 500 ms, four would give 400.
        for (const mv::Value& name : frames.table()->items())
            if (const std::size_t n = sheet.frame(name.stringOr(""))) animation.frames.push_back(n);
        mv::check(!animation.frames.empty(), "Pickup: no frames of its animation in the sheet");
        animation.time = 100.0 * static_cast<double>(animation.frames.size());
        // The sprite goes into the pickup's group by the parent argument, whereas the image below
        // needs its own insert.
        p->sprite = engine.display().newSprite(sheet.sheet, {animation}, p.get());
        p->image = p->sprite;
        p->isSprite = true;
    } else {
        p->image = sheet.image(engine, frames.string());
        mv::check(p->image != nullptr, "Pickup: no frame " + frames.string());
        p->insert(p->image);
    }
    // Tiny and transparent until the start step sets scale and alpha, so a config with its own
    // onStart has to set both to make the pickup visible.
    p->xScale = p->yScale = 0.01;
    p->alpha = 0;

    std::weak_ptr<Pickup> weak = p;
    // Kept in a field because arm adds this listener and onStop has to remove the very same one.
    // The weak pointer keeps the listener from owning the pickup that stores it.
    p->collisionListener_ = beganListener([weak](const std::shared_ptr<platform::DisplayObject>& other) {
        if (auto s = weak.lock()) s->onCollision(other);
    });
    mvlibrary::MVGameObject::addFeaturesTo(engine, p,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args args) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    const double scrollTime =
                                                        mv::arg(args, 0).numberOr(10000);
                                                    // A config's onStart replaces defaultStart entirely.
                                                    // It gets the pickup and the scroll time, and must
                                                    // call arm itself, or the body stays inactive and
                                                    // nothing can be collected.
                                                    const mv::Value onStart = s->config->get("onStart");
                                                    if (onStart.isFunction())
                                                        onStart(mv::Value(s), scrollTime);
                                                    else
                                                        s->defaultStart(scrollTime);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStop();
                                                },
                                            .onPause =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    // Only an animated pickup has something to do here;
                                                    // a still image has no sprite.
                                                    if (auto s = weak.lock(); s && s->sprite)
                                                        s->sprite->pause();
                                                },
                                            .onResume =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock(); s && s->sprite)
                                                        s->sprite->play();
                                                }},
                                           runSignals());

    // A sensor reports contacts without pushing the vehicle away. The body is dynamic so that a
    // joint can pull it, has no gravity so that it keeps the velocity it is given, and stays
    // inactive until arm.
    platform::FixtureDef def;
    def.radius = 16;
    def.isSensor = true;
    def.filter = kPickupFilter;
    engine.physics().addBody(p, platform::BodyType::Dynamic, {def},
                             {.gravityScale = 0, .isFixedRotation = true, .isActive = false});
    return p;
}

// Looked up on each call and not cached. It can be null, so callers test it before use.
platform::PhysicsBody* Pickup::body() const {
    return engine_.physics().body(this);
}

void Pickup::arm() {
    // The tracker comes first, because onCollision drops each contact while there is none. A new
    // one on each arming forgets what was met before the last stop.
    collisionsTracker = std::make_unique<CollisionsTracker>();
    if (auto* b = body()) b->setActive(true);
    addEventListener("collision", collisionListener_);
}

// The new scroll time is the second argument of the notification, with 10000 used if it is not a
// number. The listener stays in a field so that onStop can deregister it.
void Pickup::followScrollTime() {
    std::weak_ptr<Pickup> weak = std::static_pointer_cast<Pickup>(self());
    ingameListener = ingameDefinition("scrollTimeChanged", [weak](mv::Args args) {
        if (auto s = weak.lock()) s->setScrollTime(mv::arg(args, 1).numberOr(10000));
    });
    mvlibrary::NotificationCentre::defaultCentre(engine_)->registerListeners(ingameListener);
}

void Pickup::defaultStart(double scrollTime) {
    playSound(engine_, "kSFXPowerupSpawn");
    if (sprite) sprite->play();
    arm();
    // The downward drift, drawn from 10 to 30, has to be set before setScrollTime, which changes
    // the horizontal speed and keeps the vertical one.
    if (auto* b = body()) b->setLinearVelocity(0, static_cast<double>(engine_.random().range(10, 30)));
    setScrollTime(scrollTime);
    auto self = this->self();
    // outElastic overshoots the target scale before it settles, so the pickup pops in, while the
    // much shorter alpha tween has it fully visible after 100 ms.
    transitionTo(self,
                 platform::TweenParams{.time = 1000, .transition = platform::easing::outElastic}
                     .set("xScale", kGlobalScaleFactor)
                     .set("yScale", kGlobalScaleFactor),
                 mv::Value("grow"));
    transitionTo(self, platform::TweenParams{.time = 100}.set("alpha", 1), mv::Value("show"));
    if (!config->boolean("noIngameListener")) followScrollTime();
}

// The speed is a share of the screen width per scroll time, to the left. With a width of 480, a
// time of 4000 ms and a factor of 1, it is -1 * 480 / 4 = -120 units a second. The time must not
// be 0.
void Pickup::setScrollTime(double scrollTime) {
    const mv::Value fixed = config->get("fixedScrollFactor");
    // Without a fixed factor, each call draws a new one from 0.5 to 0.75, so such a pickup moves
    // slower than a coin and may change pace whenever the scroll time does.
    const double factor = fixed.isNumber() ? fixed.number() : 0.5 + 0.25 * engine_.random().next();
    auto* b = body();
    if (!b) return;
    const double width = mvlibrary::screen::currentScreen(engine_).screenWidth;
    b->setLinearVelocity(-factor * width / (scrollTime / 1000), b->linearVelocity().y);
}

void Pickup::onStop() {
    if (sprite) sprite->pause();
    // Set only if followScrollTime ran, so coins and gems, whose own onStart does not call it,
    // pass by.
    if (ingameListener)
        mvlibrary::NotificationCentre::defaultCentre(engine_)->deregisterListeners(ingameListener);
    ingameListener.reset();
    if (joint) joint->remove();
    removeEventListener("collision", collisionListener_);
    if (auto* b = body()) b->setActive(false);
    // Without a tracker, a contact that still arrives after the stop is ignored by onCollision.
    collisionsTracker.reset();
}

void Pickup::die() {
    // Stopping and removing may drop the last other references, so this one keeps the pickup alive
    // until the end.
    auto keep = self();
    // The stop goes first, so that onStop still finds the pickup in its group with its body. The
    // test after it covers a pickup that the stop itself has led to being removed.
    gameObject_stop();
    if (!removed()) removeSelf();
}

void Pickup::onCollision(const std::shared_ptr<platform::DisplayObject>& other) {
    // Contacts count only between arm and onStop, and an object for which meet returns true is not
    // handled again.
    if (!collisionsTracker || collisionsTracker->meet(other)) return;
    const std::string_view id = bodyIdOf(other.get());
    std::weak_ptr<Pickup> weak = std::static_pointer_cast<Pickup>(self());
    if (id == kBodyVehicle) {
        std::weak_ptr<platform::DisplayObject> chopper = other;
        // The collect action removes the pickup, so it is put off by a timer until the collision
        // callback has returned. Both sides are held weakly, and if either is gone by then nothing
        // is collected.
        startTimer("collectAction", 0, [weak, chopper](mv::Args) {
            auto s = weak.lock();
            auto c = chopper.lock();
            if (!s || !c) return;
            s->collectAction(mv::Value(s), mv::Value(c));
        });
    } else if (id == kBodyMagnet && !joint) {
        const platform::Point velocity = body() ? body()->linearVelocity() : platform::Point{};
        std::weak_ptr<Vehicle> chopper;
        // The place to pull towards is noted now, in case the other object is gone when the timers
        // run. For a halo it is the vehicle's position; any other magnet body gives its own, and
        // the target then stays fixed there.
        platform::Point noted{other->x, other->y};
        if (auto* halo = dynamic_cast<MagnetHalo*>(other.get())) {
            chopper = halo->vehicle;
            if (auto v = chopper.lock()) noted = {v->x, v->y};
        }
        startTimer("createMagnetJoint", 0, [weak, velocity, chopper, noted](mv::Args) {
            auto s = weak.lock();
            // The pickup may have been collected or removed between the contact and this timer,
            // and a joint needs a living body.
            if (!s || s->removed() || !s->body()) return;
            platform::PhysicsWorld& world = s->engine_.physics();
            // A damping ratio of 1 is critical damping, so the spring draws the pickup in without
            // swinging past the target. The low maximum force keeps the pull gentle.
            s->joint =
                world.newTouchJoint(s.get(), s->x, s->y, {.maxForce = 10, .frequency = 3, .dampingRatio = 1});
            s->joint->setTarget(noted.x, noted.y);
            s->body()->setGravityScale(0);
            // Gives back the velocity noted at the contact, not the one the joint has produced in
            // the meantime.
            s->startTimer(30, [weak, velocity](mv::Args) {
                if (auto t = weak.lock(); t && t->body())
                    t->body()->setLinearVelocity(velocity.x, velocity.y);
            });
            s->startTimer(
                50,
                [weak, chopper, noted](mv::Args) {
                    auto t = weak.lock();
                    // onStop removes the joint but leaves the pointer set, so exists() is the test
                    // that ends the updates after a stop.
                    if (!t || !t->joint || !t->joint->exists()) return;
                    const auto v = chopper.lock();
                    // Follows the vehicle while it exists, then falls back to the point noted at
                    // the contact.
                    t->joint->setTarget(v ? v->x : noted.x, v ? v->y : noted.y);
                    ++t->magnetUpdates;
                },
                100);
        });
    }
}

namespace Coin {

std::shared_ptr<Pickup> create(platform::Engine& engine, bool noIngameListener) {
    platform::Engine* e = &engine;
    auto config = mv::record({
        {"frames", mv::list({"coin_01", "coin_02", "coin_03", "coin_04", "coin_05"})},
        {"fixedScrollFactor", 1},
        {"noIngameListener", noIngameListener},
        {"onStart",
         [](mv::Args args) {
             // The coin is taken from the arguments and not captured: it holds this config, so a
             // captured strong pointer would keep it alive for good.
             auto coin = pickupArg(args);
             if (!coin) return;
             if (coin->sprite) coin->sprite->play();
             coin->arm();
             // With the flag set, the coin starts without a speed of its own. Otherwise its factor
             // of 1 makes it cross one screen width per scroll time, and its vertical speed stays
             // as it was.
             if (!coin->config->boolean("noIngameListener"))
                 coin->setScrollTime(mv::arg(args, 1).numberOr(10000));
             // Coins appear at full size at once, with no tween.
             coin->xScale = coin->yScale = 1;
             coin->alpha = 1;
         }},
        {"collectAction",
         [e](mv::Args args) {
             // Unlike the power-ups, a coin does not look at the vehicle, so it counts even if the
             // player has just died.
             auto coin = pickupArg(args);
             if (!coin) return;
             playSound(*e, "kSFXCoinGet");
             notifyIngame(*e, "coinCollected");
             hudEffect(*e, "kCoinCollected", coin->x, coin->y);
             coin->die();
         }},
    });
    return Pickup::create(engine, config);
}

// Gives amountVert rows of amountHorz coins, with x as the first column and y as the middle of the
// rows. The coins are neither started nor put into a group; that is left to the caller. An amount
// of 0 gives no rows, or empty ones.
std::vector<std::vector<std::shared_ptr<Pickup>>> newSwarm(platform::Engine& engine, double x, double y,
                                                           int amountHorz, int amountVert, double coinDist) {
    std::vector<std::vector<std::shared_ptr<Pickup>>> rows;
    for (int i = 0; i < amountVert; ++i) {
        auto& row = rows.emplace_back();
        for (int j = 0; j < amountHorz; ++j) {
            auto coin = create(engine);
            coin->x = x + j * coinDist;
            // Centres the rows on y: for y = 100 and a distance of 20, three rows lie at 80, 100
            // and 120, and two at 90 and 110. Dividing by 2.0 keeps the half step that an even
            // number needs.
            coin->y = y + (i - (amountVert - 1) / 2.0) * coinDist;
            row.push_back(coin);
        }
    }
    return rows;
}

}  // namespace Coin

namespace Gem {

std::shared_ptr<Pickup> create(platform::Engine& engine, bool noIngameListener) {
    platform::Engine* e = &engine;
    auto config = mv::record({
        {"frames", "gem_pickup"},
        {"fixedScrollFactor", 1},
        {"noIngameListener", noIngameListener},
        {"onStart",
         [](mv::Args args) {
             auto gem = pickupArg(args);
             if (!gem) return;
             // This start sets no velocity, unlike the coin's and defaultStart, so the gem stays
             // where it is put unless something else moves it.
             gem->arm();
             gem->xScale = gem->yScale = 0.01;
             // The gem grows to 1.6 times the usual scale in 200 ms and is fully visible after 50,
             // so most of the growth can be seen.
             gem->transitionTo(gem,
                               platform::TweenParams{.time = 200, .transition = platform::easing::outQuad}
                                   .set("xScale", 1.6 * kGlobalScaleFactor)
                                   .set("yScale", 1.6 * kGlobalScaleFactor),
                               mv::Value("grow"));
             gem->transitionTo(gem, platform::TweenParams{.time = 50}.set("alpha", 1), mv::Value("show"));
         }},
        {"collectAction",
         [e](mv::Args args) {
             auto gem = pickupArg(args);
             if (!gem) return;
             playSound(*e, "kSFXGemGet");
             notifyIngame(*e, "gemCollected");
             // Gems share the coin's flash; only the sound and the notification differ.
             hudEffect(*e, "kCoinCollected", gem->x, gem->y);
             gem->die();
         }},
    });
    return Pickup::create(engine, config);
}

}  // namespace Gem

}  // namespace game::run
