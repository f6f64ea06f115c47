/*
 * Ties an object's timers, tweens and callbacks to five program signals. `setUp` stores the engine
 * and a weak reference to the object, `init` registers the object with the default notification
 * centre, and the listeners lead each signal back to the entity's own methods. The two flags guard
 * the order: `init` works only while both are false, and `finish` runs its work once until a
 * restart clears them.
 */
#include "mvlibrary/world/MVEntity.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

namespace {

// MVEntity does not derive from mv::Object, so this is a cast across to a sibling base. It gives
// null for any other observer, and the listeners then do nothing.
MVEntity* asEntity(const mv::Value& observer) {
    return observer.isObject() ? dynamic_cast<MVEntity*>(observer.object().get()) : nullptr;
}

// One listener per signal, shared by every entity, so that deregistering (signal, entity, listener)
// removes exactly that entity's entry.
const std::array<mv::Value, 5>& listeners() {
    // The order must match `kSignalGlobals` (pause, resume, restart, game over, exit), because
    // `init` and `finish` pair names and listeners by index. Being static, the same five values
    // serve for registering and for deregistering.
    static const std::array<mv::Value, 5> l = {
        mv::Value([](mv::Args a) {
            if (MVEntity* e = asEntity(mv::arg(a, 0))) e->doPause();
        }),
        mv::Value([](mv::Args a) {
            if (MVEntity* e = asEntity(mv::arg(a, 0))) e->resume();
        }),
        mv::Value([](mv::Args a) {
            if (MVEntity* e = asEntity(mv::arg(a, 0))) {
                // `finish` has to come first: it leaves the signals only while `initialized` is
                // still true. Both flags are then cleared, as `init` returns at once if either is
                // set.
                e->finish();
                e->initialized = false;
                e->finished = false;
                e->init();
            }
        }),
        mv::Value([](mv::Args a) {
            if (MVEntity* e = asEntity(mv::arg(a, 0))) e->finish();
        }),
        mv::Value([](mv::Args a) {
            if (MVEntity* e = asEntity(mv::arg(a, 0))) e->finish();
        }),
    };
    return l;
}

}  // namespace

void MVEntity::setUp(platform::Engine& engine, std::weak_ptr<mv::Object> self,
                     std::optional<EntityCallbacks> cb) {
    engine_ = &engine;
    self_ = std::move(self);
    // The controls are added before the flags are reset and any callbacks are taken over, so
    // `init` finds a complete entity.
    addTimerControlsToTable(timersOf(engine));
    addImprovedTransitionControlsToTable(improvedTransitionsOf(engine));
    initialized = false;
    finished = false;
    if (cb) callbacks = std::move(*cb);
}

void MVEntity::init() {
    if (finished || initialized) return;
    mv::check(engine_ != nullptr, "ERROR : MVEntity : init - the object was never extended");
    // All five are read before any is followed, so a missing one leaves nothing half registered.
    std::array<std::string, 5> names;
    for (std::size_t i = 0; i < kSignalGlobals.size(); ++i) {
        const mv::Value v = engine_->globals().get(kSignalGlobals[i]);
        mv::check(v.isString(), std::string("ERROR : MVEntity : init - the signal name ") +
                                    kSignalGlobals[i] + " is not set");
        names[i] = v.string();
    }
    const auto self = self_.lock();
    // An object that is already gone is not registered, and `initialized` stays false.
    if (!self) return;
    // The names are kept so that `finish` deregisters under the same ones, even if the globals
    // change in the meantime.
    signals_ = names;
    const auto centre = NotificationCentre::defaultCentre(*engine_);
    for (std::size_t i = 0; i < signals_.size(); ++i)
        centre->registerListener(signals_[i], mv::Value(self), listeners()[i]);
    call(callbacks.onInit);
    initialized = true;
}

void MVEntity::doPause() {
    pauseAllTimers();
    pauseAllImprovedTransitions();
    call(callbacks.onPause);
}

void MVEntity::resume() {
    resumeAllTimers();
    resumeAllImprovedTransitions();
    call(callbacks.onResume);
}

void MVEntity::finish() {
    if (finished) return;
    stopAllTimers();
    cancelAllImprovedTransitions();
    // Only an entity that went through `init` has entries at the centre. One finished before that
    // skips this step but still stops its timers and gets `onFinish`.
    if (engine_ && initialized) {
        const auto centre = NotificationCentre::defaultCentre(*engine_);
        if (const auto self = self_.lock())
            for (std::size_t i = 0; i < signals_.size(); ++i)
                centre->deregister(signals_[i], mv::Value(self), listeners()[i]);
    }
    call(callbacks.onFinish);
    finished = true;
}

std::shared_ptr<MVEntityLibrary> MVEntityLibrary::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVEntity").as<MVEntityLibrary>();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVEntity", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVEntityLibrary>(engine));
});
}  // namespace

}  // namespace mvlibrary
