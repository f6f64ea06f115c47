/*
 * Drives a game object through its life cycle: every operation, called directly or raised by a
 * followed signal, becomes an input to a state machine, whose transitions call the start, pause,
 * resume and stop routines. The arguments travel through the machine as one value, packed by feed
 * and unpacked again just before the user's callback. The transition table and the signal
 * listeners are static and shared by all objects. addFeatures must have run before the first
 * operation, because feed checks for it.
 */
#include "mvlibrary/objects/MVGameObject.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <vector>

namespace mvlibrary {

namespace {

// The arguments of an operation, packed for the machine; kept as they are, nils included.
class PackedArguments final : public mv::Object {
public:
    // Copies the values because Args is only a view: the header's overloads point it at a local
    // array, which may be gone when a queued input runs.
    explicit PackedArguments(mv::Args args) : values(args.begin(), args.end()) {}
    std::vector<mv::Value> values;
};

// GameObject does not derive from mv::Object, so this casts across to another base of the same
// object. A null answer makes the listeners do nothing.
GameObject* asGameObject(const mv::Value& observer) {
    return observer.isObject() ? dynamic_cast<GameObject*>(observer.object().get()) : nullptr;
}

// (object, centre, arguments...) -> the arguments
mv::Args signalArguments(mv::Args a) {
    // Of five values the last three are passed on; with only one, min gives offset 1 and an empty
    // view, where a fixed 2 would lie past the end.
    return a.subspan(std::min<std::size_t>(2, a.size()));
}

// Shared by every object, so that deregistering (signal, object, listener) removes exactly that
// object's entry. Built once and never changed.
struct Shared {
    mv::Value dead{kStateDead}, alive{kStateAlive}, paused{kStatePaused};
    mv::Value start{kInputStart}, pause{kInputPause}, resume{kInputResume}, stop{kInputStop};
    mv::Value pauseListener{[](mv::Args a) {
        if (GameObject* o = asGameObject(mv::arg(a, 0))) o->gameObject_pause(signalArguments(a));
    }};
    mv::Value resumeListener{[](mv::Args a) {
        if (GameObject* o = asGameObject(mv::arg(a, 0))) o->gameObject_resume(signalArguments(a));
    }};
    mv::Value stopListener{[](mv::Args a) {
        if (GameObject* o = asGameObject(mv::arg(a, 0))) o->gameObject_stop(signalArguments(a));
    }};
};

const Shared& shared() {
    static const Shared s;
    return s;
}

}  // namespace

GameObjectServices GameObjectServices::of(platform::Engine& engine) {
    return {NotificationCentre::defaultCentre(engine), timersOf(engine), transitionsOf(engine)};
}

const StateMachineDescription& GameObject::lifeCycle() {
    static const StateMachineDescription description = [] {
        const Shared& n = shared();
        // Dead accepts only start, alive accepts pause and stop, paused accepts resume and stop;
        // other pairs of state and input have no entry.
        auto states = std::make_shared<StateMap>();
        (*states)[n.dead].transitionTable.emplace(
            n.start, Transition(n.alive, [](StateMachine& m, const mv::Value& p, const mv::Value&,
                                            const mv::Value&) { ownerOf(m).startRoutine(p); }));
        auto& alive = (*states)[n.alive].transitionTable;
        alive.emplace(n.pause, Transition(n.paused, [](StateMachine& m, const mv::Value& p, const mv::Value&,
                                                       const mv::Value&) { ownerOf(m).pauseRoutine(p); }));
        alive.emplace(n.stop, Transition(n.dead, [](StateMachine& m, const mv::Value& p, const mv::Value&,
                                                    const mv::Value&) { ownerOf(m).stopRoutine(p); }));
        auto& paused = (*states)[n.paused].transitionTable;
        paused.emplace(n.resume, Transition(n.alive, [](StateMachine& m, const mv::Value& p, const mv::Value&,
                                                        const mv::Value&) { ownerOf(m).resumeRoutine(p); }));
        paused.emplace(n.stop, Transition(n.dead, [](StateMachine& m, const mv::Value& p, const mv::Value&,
                                                     const mv::Value&) {
                           // A stop from paused goes through the resume routine first, so onResume
                           // runs before onStop with the same params. It also drops the resume
                           // signal, which stopRoutine leaves alone; without it a dead object
                           // would stay registered for that signal.
                           GameObject& o = ownerOf(m);
                           o.resumeRoutine(p);
                           o.stopRoutine(p);
                       }));
        return StateMachineDescription{n.dead, {}, std::move(states)};
    }();
    return description;
}

GameObject::GameObject() {
    machine_.addStateMachine(lifeCycle());
}

bool GameObject::gameObject_isAlive() const {
    return machine_.state() == shared().alive;
}
bool GameObject::gameObject_isPaused() const {
    return machine_.state() == shared().paused;
}

void GameObject::addFeatures(std::weak_ptr<mv::Object> self, const GameObjectServices& services,
                             GameObjectCallbacks callbacks, GameObjectNotifications notifications) {
    addTimerControlsToTable(services.timers);
    addTransitionControlsToTable(services.transitions);
    self_ = std::move(self);
    featured_ = true;
    machine_.addStateMachine(lifeCycle());
    callbacks_ = std::move(callbacks);
    centre_ = notifications.notificationsObserver ? std::move(notifications.notificationsObserver)
                                                  : services.defaultCentre;
    pauseSignal_ = std::move(notifications.pause);
    resumeSignal_ = std::move(notifications.resume);
    stopSignal_ =
        notifications.stop.empty() ? std::move(notifications.teardown) : std::move(notifications.stop);
    // A missing centre is accepted while no signal is named, because follow and unfollow return on
    // an empty name before they touch centre_.
    mv::check(centre_ || (pauseSignal_.empty() && resumeSignal_.empty() && stopSignal_.empty()),
              "ERROR : MVGameObject : addFeaturesTo - signals given without a notification centre");
}

void GameObject::feed(const mv::Value& input, mv::Args args) {
    mv::check(featured_, "ERROR : MVGameObject : operation - the object has no game-object features");
    // A callback may let go of the last reference to this object: hold it until the move is done.
    const std::shared_ptr<mv::Object> keep = self_.lock();
    const mv::Value params =
        args.empty() ? mv::Value(false) : mv::Value(std::make_shared<PackedArguments>(args));
    machine_.transitionWithInput(input, params);
}

void GameObject::gameObject_start(mv::Args args) {
    feed(shared().start, args);
}
void GameObject::gameObject_pause(mv::Args args) {
    feed(shared().pause, args);
}
void GameObject::gameObject_resume(mv::Args args) {
    feed(shared().resume, args);
}
void GameObject::gameObject_stop(mv::Args args) {
    feed(shared().stop, args);
}

// The answer is a view that owns nothing: it points into the PackedArguments held by params or at
// the caller's single, so both must outlive its use. Other params, such as the false made by feed,
// are copied into single.
mv::Args GameObject::unpack(const mv::Value& params, mv::Value& single) {
    if (params.isObject()) {
        if (auto packed = params.as<PackedArguments>()) return mv::Args(packed->values);
    }
    single = params;
    return mv::Args(&single, 1);
}

void GameObject::call(const GameObjectCallback& callback, const mv::Value& params) {
    if (!callback) return;
    mv::Value single;
    callback(*this, unpack(params, single));
}

void GameObject::follow(const std::string& signal, const mv::Value& listener) {
    if (signal.empty()) return;
    // An object being destroyed has no observer left to register.
    if (auto self = self_.lock()) centre_->registerListener(signal, mv::Value(self), listener);
}

void GameObject::unfollow(const std::string& signal, const mv::Value& listener) {
    if (signal.empty()) return;
    if (auto self = self_.lock()) centre_->deregister(signal, mv::Value(self), listener);
}

// While alive the object follows pause and stop; the resume signal is followed only from a pause
// to the next resume. Registering comes before onStart, so a signal sent by that callback already
// finds the object.
void GameObject::startRoutine(const mv::Value& params) {
    follow(pauseSignal_, shared().pauseListener);
    follow(stopSignal_, shared().stopListener);
    call(callbacks_.onStart, params);
}

// onPause runs while the object's timers and tweens are still going, so those it starts on the
// object are paused with the rest.
void GameObject::pauseRoutine(const mv::Value& params) {
    follow(resumeSignal_, shared().resumeListener);
    call(callbacks_.onPause, params);
    pauseAllTimers();
    pauseAllTransitions();
    unfollow(pauseSignal_, shared().pauseListener);
}

// Timers and tweens run again before onResume is called. As this is also the first half of a stop
// from paused, onResume cannot assume that the object stays alive.
void GameObject::resumeRoutine(const mv::Value& params) {
    follow(pauseSignal_, shared().pauseListener);
    resumeAllTimers();
    resumeAllTransitions();
    call(callbacks_.onResume, params);
    unfollow(resumeSignal_, shared().resumeListener);
}

// onStop comes first, so timers and tweens it starts on the object are ended by the two calls
// after it. The resume signal needs no handling here: it is not followed while alive, and a stop
// from paused has already dropped it.
void GameObject::stopRoutine(const mv::Value& params) {
    call(callbacks_.onStop, params);
    stopAllTimers();
    cancelAllTransitions();
    unfollow(pauseSignal_, shared().pauseListener);
    unfollow(stopSignal_, shared().stopListener);
}

namespace {
// The features are given through MVGameObject::addFeaturesTo; the module is there so the start-up
// can load it by name.
const platform::RegisterModule kModule("mvlibrary.MVGameObject",
                                       [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary
