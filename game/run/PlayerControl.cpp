/*
 * Turns touches into the chopper's flight. The input manager follows one finger, keeps its state
 * in a shared record and sends kInput notices; the normal controller acts on the record once at
 * its start, then answers the notices by changing the body's gravity, damping and engine sounds.
 * The idle controller moves the chopper with a tween instead and does not read the input. The
 * magnet and score specials put their end timers on the vehicle, while the banner, its joint and
 * the input registration belong to the normal controller, whose stop undoes them.
 */
#include "game/run/PlayerControl.h"

#include "game/app/Constants.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/SideVehicle.h"
#include "game/run/Weapon.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/objects/MVEasing.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/time/Easing.h"

namespace game::run {
namespace {

// A missing config, `sounds` table or key comes out as nil, which the helpers below take as
// nothing to play or stop.
mv::Value soundOf(platform::Engine& engine, std::string_view key) {
    const mv::TablePtr config = mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
    const mv::TablePtr sounds = config ? config->table("sounds") : nullptr;
    return sounds ? sounds->get(key) : mv::Value();
}

void playAt(platform::Engine& engine, std::string_view key, double volume) {
    const mv::Value sound = soundOf(engine, key);
    if (sound.isNil()) return;
    if (auto audio = mvlibrary::MVAudio::of(engine)) (void)audio->playSound(sound, volume);
}

void stopSoundKey(platform::Engine& engine, std::string_view key) {
    const mv::Value sound = soundOf(engine, key);
    if (sound.isNil()) return;
    if (auto audio = mvlibrary::MVAudio::of(engine)) (void)audio->stopSound(sound);
}

// The sounds that give way to one another as the chopper turns. The flap sound is not among them,
// so a quick second flap does not fade the first.
constexpr std::string_view kEngineSounds[] = {"kSFXChopperUp", "kSFXChopperDown", "kSFXChopperLoop"};

// The phase is the last step of the path, as in kIngame, scoreMultiplier, started. The factor
// travels with started; ended carries no arguments.
void notifyMultiplier(platform::Engine& engine, std::string_view phase, mv::Args args = {}) {
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(
        mv::list({"kIngame", "scoreMultiplier", phase}), args);
}

void notifyInput(platform::Engine& engine, std::string_view phase) {
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::list({"kInput", phase}));
}

platform::Point centerOffsets(const Vehicle& v) {
    const mv::TablePtr c = v.config ? v.config->table("centerOffsets") : nullptr;
    return c ? platform::Point{c->number("x"), c->number("y")} : platform::Point{};
}

}  // namespace

// ------------------------------------------------------------------------------------ InputManager

std::shared_ptr<InputManager> InputManager::create(platform::Engine& engine) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    auto m = std::make_shared<InputManager>(engine);
    // The area is 16 larger than the screen in both directions and centred on it, so it reaches 8
    // past the edges and takes touches at the very border. Being invisible, it has to be marked
    // hit-testable to receive them.
    auto area = engine.display().newRect(0, 0, s.screenWidth + 16, s.screenHeight + 16, m.get());
    area->isVisible = false;
    area->isHitTestable = true;
    m->x = s.centerX;
    m->y = s.centerY;
    std::weak_ptr<InputManager> weak = m;
    // Answers true even when the manager is gone or the event is no table, so the touch still
    // counts as handled.
    m->touchListener_ = mv::Value([weak](mv::Args args) -> mv::Value {
        auto self = weak.lock();
        const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
        if (!self || !event) return true;
        return self->onTouch(event);
    });
    return mvlibrary::MVGameObject::addFeaturesTo(engine, m,
                                                  {.onStart =
                                                       [](mvlibrary::GameObject& o, mv::Args) {
                                                           auto& self = dynamic_cast<InputManager&>(o);
                                                           // Beginning as released gives a normal controller
                                                           // that starts later a definite state to act on: it
                                                           // lets the chopper fall.
                                                           self.currentInput->input = kInputReleased;
                                                           self.active = true;
                                                           self.listen(true);
                                                       },
                                                   .onStop =
                                                       [](mvlibrary::GameObject& o, mv::Args) {
                                                           auto& self = dynamic_cast<InputManager&>(o);
                                                           self.listen(false);
                                                           // Unlike a pause, a stop gives the focus back
                                                           // without an ended notice and leaves the input
                                                           // empty, which is neither pressed nor released.
                                                           if (self.touchId)
                                                               self.engine_.input().setFocus(nullptr,
                                                                                             *self.touchId);
                                                           self.touchId.reset();
                                                           self.active = false;
                                                           self.currentInput->input.clear();
                                                       },
                                                   .onPause =
                                                       [](mvlibrary::GameObject& o, mv::Args) {
                                                           auto& self = dynamic_cast<InputManager&>(o);
                                                           self.listen(false);
                                                           self.active = false;
                                                           // Releasing the finger here sends ended, so a
                                                           // climbing chopper does not come out of the pause
                                                           // still climbing. If the finger stays down, its
                                                           // later events are ignored after the resume until
                                                           // there is a new began.
                                                           self.releaseHeldTouch();
                                                       },
                                                   .onResume =
                                                       [](mvlibrary::GameObject& o, mv::Args) {
                                                           auto& self = dynamic_cast<InputManager&>(o);
                                                           self.active = true;
                                                           self.listen(true);
                                                       }},
                                                  runSignals());
}

// A repeated call changes nothing, so a pause followed by a stop removes the listener once.
void InputManager::listen(bool on) {
    if (on == listening_) return;
    listening_ = on;
    // The touches are hit-tested on the area inside the group, which takes them all.
    if (numChildren() == 0) return;
    auto area = child(0);
    if (on)
        area->addEventListener("touch", touchListener_);
    else
        area->removeEventListener("touch", touchListener_);
}

// One finger steers at a time. While finger 1 is down, the began and ended of finger 2 are
// dropped, and it takes finger 1's own ended or cancelled to release. Moves have no effect.
bool InputManager::onTouch(const mv::TablePtr& event) {
    const std::string phase = event->string("phase");
    const std::int64_t id = static_cast<std::int64_t>(event->number("id"));
    if (!touchId) {
        if (phase != "began") return true;
        // The focus sends the rest of this finger's events to the area, so its ended is not lost
        // if it lifts over something else.
        engine_.input().setFocus(child(0), id);
        touchId = id;
        // The record is written before the notice goes out, so a listener that reads it sees the
        // new state.
        currentInput->input = kInputPressed;
        notifyInput(engine_, "began");
        return true;
    }
    if ((phase == "ended" || phase == "cancelled") && id == *touchId) releaseHeldTouch();
    return true;
}

// Does nothing without a held finger, so a pause while the chopper falls sends no stray ended.
void InputManager::releaseHeldTouch() {
    if (!touchId) return;
    engine_.input().setFocus(nullptr, *touchId);
    touchId.reset();
    currentInput->input = kInputReleased;
    notifyInput(engine_, "ended");
}

// ------------------------------------------------------------------------------ PlayerIdleController

std::shared_ptr<PlayerIdleController> PlayerIdleController::create(platform::Engine& engine,
                                                                   const std::shared_ptr<Vehicle>& player,
                                                                   CurrentInputPtr currentInput) {
    auto c = std::make_shared<PlayerIdleController>(engine);
    c->player = player;
    c->currentInput = std::move(currentInput);
    return mvlibrary::MVGameObject::addFeaturesTo(
        engine, c,
        {.onStart = [](mvlibrary::GameObject& o,
                       mv::Args) { dynamic_cast<PlayerIdleController&>(o).onStart(); }},
        runSignals());
}

// Hovers the chopper around the middle of the screen: with centerY at 160 it swings between y 175
// and 145, one full swing every 8000 ms, without end.
void PlayerIdleController::onStart() {
    auto p = player.lock();
    if (!p) return;
    const auto s = mvlibrary::screen::currentScreen(engine_);
    const double low = s.centerY + 15, high = s.centerY - 15, middle = s.centerY;
    p->x = runConstant(engine_, "kPlayerStartX");
    p->y = low;
    std::weak_ptr<Vehicle> weak = p;
    const mv::Value toMiddle([weak, middle](mv::Args) {
        if (auto v = weak.lock()) v->y = middle;
    });
    // The looped easing goes out and back within one iteration, and the quarter phase shift starts
    // it halfway up instead of at the lower end. The swing therefore runs from middle to middle,
    // and toMiddle sets that exact place where one iteration meets the next.
    platform::TweenParams params{.time = 8000,
                                 .transition = mvlibrary::MVEasing::phaseFracEasing(
                                     mvlibrary::MVEasing::loopEasing(platform::easing::inOutSine), 0.25),
                                 .iterations = 0};
    params.set("y", high);
    params.onStart = mv::Value([weak, low](mv::Args) {
        if (auto v = weak.lock()) v->y = low;
    });
    params.onComplete = toMiddle;
    params.onRepeat = toMiddle;
    transitionTo(p, std::move(params), mv::Value("playerIdleAnimation"));
}

// ---------------------------------------------------------------------------- PlayerNormalController

std::shared_ptr<PlayerNormalController> PlayerNormalController::create(platform::Engine& engine,
                                                                       const std::shared_ptr<Vehicle>& player,
                                                                       CurrentInputPtr currentInput) {
    auto c = std::make_shared<PlayerNormalController>(engine);
    c->player = player;
    c->currentInputReference = std::move(currentInput);
    return mvlibrary::MVGameObject::addFeaturesTo(
        engine, c,
        {.onStart =
             [](mvlibrary::GameObject& o, mv::Args args) {
                 dynamic_cast<PlayerNormalController&>(o).onStart(mv::arg(args, 0).truthy());
             },
         .onStop = [](mvlibrary::GameObject& o,
                      mv::Args) { dynamic_cast<PlayerNormalController&>(o).onStop(); }},
        runSignals());
}

// Worked out anew on each move, so it follows the vehicle's present config. Without a player or a
// config the answer is no, and the chopper flies the normal way.
bool PlayerNormalController::flapping() const {
    auto p = player.lock();
    return p && p->config && p->config->string("assets") == "kPlayerSpecial";
}

void PlayerNormalController::onStart(bool invulnerable) {
    auto p = player.lock();
    if (!p) return;
    std::weak_ptr<PlayerNormalController> weak =
        std::static_pointer_cast<PlayerNormalController>(shared_from_this());
    auto phases = mv::record({{"began", mv::Value([weak](mv::Args) {
                                   if (auto s = weak.lock()) s->movePlayerUp();
                               })},
                              {"ended", mv::Value([weak](mv::Args) {
                                   if (auto s = weak.lock()) s->movePlayerDown();
                               })}});
    inputListener_ = mv::record({{"kInput", phases}});
    mvlibrary::NotificationCentre::defaultCentre(engine_)->registerListeners(inputListener_);

    // A finger that went down before the registration sends no second began, so the shared state
    // is acted on once here; otherwise the chopper would not climb until the next press.
    actWithCurrentInput();

    if (p->weapon) p->weapon->gameObject_start();
    for (const auto& side : p->sideVehicles)
        if (auto* drone = dynamic_cast<SideVehicle*>(side.get()); drone && drone->weapon)
            drone->weapon->gameObject_start();

    // The ×2 banner rides on the chopper through a pivot joint and touches nothing.
    const platform::Point c = centerOffsets(*p);
    score2xBanner = RunSheet::of(engine_).image(engine_, "effect_2x");
    // The banner goes into the chopper's own group, so both share coordinates. It sits 60 to the
    // left and stays invisible until the score special starts.
    if (score2xBanner && p->parent()) {
        score2xBanner->xScale = score2xBanner->yScale = kGlobalScaleFactor;
        score2xBanner->alpha = 0;
        score2xBanner->x = p->x - 60 + c.x;
        score2xBanner->y = p->y + c.y;
        p->parent()->insert(score2xBanner);
        platform::FixtureDef def;
        def.radius = 1;
        // So small a density leaves the banner almost no mass, and the joint hardly drags on the
        // chopper's flight.
        def.density = 0.000000001;
        def.isSensor = true;
        def.filter = platform::CollisionFilter{kMaskNoCollision, 0, 0};
        engine_.physics().addBody(score2xBanner, platform::BodyType::Dynamic, {def},
                                  {.gravityScale = 0, .isFixedRotation = true});
        if (p->body())
            score2xJoint = engine_.physics().newPivotJoint(score2xBanner.get(), p.get(), score2xBanner->x,
                                                           score2xBanner->y);
    }

    if (invulnerable) {
        // The timer takes the protection off again; onStop clears it too, in case the controller
        // stops sooner.
        p->invulnerable = true;
        std::weak_ptr<Vehicle> weakPlayer = p;
        startTimer(mv::Value("playerInvulnerability"), runConstant(engine_, "kPlayerInvulnerabilityTime"),
                   mv::Value([weakPlayer](mv::Args) {
                       if (auto v = weakPlayer.lock()) v->invulnerable = false;
                   }));
    }
}

void PlayerNormalController::actWithCurrentInput() {
    if (!currentInputReference) return;
    if (currentInputReference->input == kInputReleased)
        movePlayerDown();
    else if (currentInputReference->input == kInputPressed)
        movePlayerUp();
}

// Both moves call this first. Stopping the timer matters as much as the fade: a loop still waiting
// from the last move would start over the new sound.
void PlayerNormalController::fadeEngineSounds() {
    if (auto audio = mvlibrary::MVAudio::of(engine_))
        for (auto key : kEngineSounds) {
            const mv::Value sound = soundOf(engine_, key);
            if (!sound.isNil()) (void)audio->stopWithFadeOut(sound, 300);
        }
    stopTimer(mv::Value("chopperLoopSound"));
}

// The loop sound follows 2800 ms after the up or down sound, unless another move stops the timer
// first. Climbing asks for volume 1.3, falling for 0.6.
void PlayerNormalController::startLoopTimer(double volume) {
    platform::Engine* engine = &engine_;
    startTimer(mv::Value("chopperLoopSound"), 2800,
               mv::Value([engine, volume](mv::Args) { playAt(*engine, "kSFXChopperLoop", volume); }));
}

void PlayerNormalController::movePlayerUp() {
    auto p = player.lock();
    if (!p) return;
    fadeEngineSounds();
    auto* body = p->body();
    // A body that has come to rest may be asleep and would not react to a new gravity scale.
    if (body) body->setAwake(true);
    // While flapping, a press is a single kick. The down settings are applied, then the speed is
    // set rather than added, so two quick presses give the same upward speed as one and gravity
    // brings the chopper down again.
    if (flapping()) {
        playSound(engine_, "kSFXChopperFlap");
        movePlayerDown();
        if (body) body->setLinearVelocity(0, runConstant(engine_, "kPlayerFlappyVelocityUp"));
        return;
    }
    playSound(engine_, "kSFXChopperUp");
    startLoopTimer(1.3);
    // No speed is set here: the climbing gravity and damping stay on until movePlayerDown replaces
    // them, so the speed builds up while the finger holds.
    if (body) {
        body->setGravityScale(runConstant(engine_, "kPlayerUpGravity"));
        body->setLinearDamping(runConstant(engine_, "kPlayerUpDamping"));
    }
}

// Runs on release and also as part of a flap, where it skips the down sound and the loop so that
// the flap is heard alone.
void PlayerNormalController::movePlayerDown() {
    auto p = player.lock();
    if (!p) return;
    fadeEngineSounds();
    if (!flapping()) {
        playSound(engine_, "kSFXChopperDown");
        startLoopTimer(0.6);
    }
    if (auto* body = p->body()) {
        body->setAwake(true);
        body->setGravityScale(runConstant(engine_, "kPlayerDownGravity"));
        body->setLinearDamping(runConstant(engine_, "kPlayerDownDamping"));
    }
}

void PlayerNormalController::startMagnetSpecial(double radius) {
    auto p = player.lock();
    if (!p) return;
    // Stopping first keeps a second magnet, taken while one still runs, from laying two loops over
    // each other.
    stopSoundKey(engine_, "kSFXMagnetLoop");
    playSound(engine_, "kSFXMagnetLoop");
    p->updateMagnet(radius);
    std::weak_ptr<PlayerNormalController> weak =
        std::static_pointer_cast<PlayerNormalController>(shared_from_this());
    p->startTimer(mv::Value("stopMagnet"), runConstant(engine_, "kMagnetSpecialTime"),
                  mv::Value([weak](mv::Args) {
                      if (auto s = weak.lock()) s->stopMagnetSpecial();
                  }));
}

// Radius 0 ends the pull. The sound is stopped before the player is looked up, so it falls silent
// even when the chopper no longer exists.
void PlayerNormalController::stopMagnetSpecial() {
    stopSoundKey(engine_, "kSFXMagnetLoop");
    if (auto p = player.lock()) p->updateMagnet(0);
}

void PlayerNormalController::startScoreMultiplierSpecial(double multiplier) {
    auto p = player.lock();
    if (!p) return;
    multiplierRunning = true;
    const mv::Value factor = multiplier;
    notifyMultiplier(engine_, "started", mv::Args(&factor, 1));
    if (score2xBanner)
        transitionTo(score2xBanner, platform::TweenParams{.time = 300}.set("alpha", 1),
                     mv::Value("score2xBanner"));
    std::weak_ptr<PlayerNormalController> weak =
        std::static_pointer_cast<PlayerNormalController>(shared_from_this());
    p->startTimer(mv::Value("stopScoreMultiplier"), runConstant(engine_, "kScoreMultiplierSpecialTime"),
                  mv::Value([weak](mv::Args) {
                      if (auto s = weak.lock()) s->stopScoreMultiplierSpecial();
                  }));
}

// Ends the score special in two steps: the banner fades for 300 ms, and ended goes out after that.
// A special of 10000 ms thus ends about 10300 ms after it began. Without a banner there is no fade
// to wait for.
void PlayerNormalController::stopScoreMultiplierSpecial() {
    std::weak_ptr<PlayerNormalController> weak =
        std::static_pointer_cast<PlayerNormalController>(shared_from_this());
    const auto ended = [weak] {
        auto s = weak.lock();
        // The flag lets ended go out once per special: if onStop has already sent it during the
        // fade, the late callback finds the flag cleared.
        if (!s || !s->multiplierRunning) return;
        s->multiplierRunning = false;
        notifyMultiplier(s->engine_, "ended");
    };
    if (!score2xBanner) {
        ended();
        return;
    }
    platform::TweenParams fade{.time = 300};
    fade.set("alpha", 0);
    fade.onComplete = mv::Value([ended](mv::Args) { ended(); });
    transitionTo(score2xBanner, std::move(fade), mv::Value("score2xBanner"));
}

// Undoes the start. It may run with the player gone, or after a start that returned early for want
// of one, so the steps test what they use.
void PlayerNormalController::onStop() {
    auto p = player.lock();
    for (auto key : kEngineSounds)
        stopSoundKey(engine_, key);
    // Gravity no longer pulls the chopper, but the speed it already has stays.
    if (p && p->body()) p->body()->setGravityScale(0);
    if (inputListener_)
        mvlibrary::NotificationCentre::defaultCentre(engine_)->deregisterListeners(inputListener_);
    inputListener_.reset();
    if (p && p->weapon) p->weapon->gameObject_stop();
    // The joint goes before the banner's body that it holds, and the body before the display
    // object it belongs to.
    if (score2xJoint) score2xJoint->remove();
    score2xJoint.reset();
    if (score2xBanner) {
        engine_.physics().removeBody(score2xBanner.get());
        score2xBanner->removeSelf();
    }
    score2xBanner.reset();
    if (p) p->invulnerable = false;
    // A special cut short still owes its listeners an ended. Clearing the flag and stopping the
    // vehicle's timer before the notice keeps a second one from following.
    if (multiplierRunning) {
        multiplierRunning = false;
        if (p) p->stopTimer(mv::Value("stopScoreMultiplier"));
        notifyMultiplier(engine_, "ended");
    }
}

}  // namespace game::run
