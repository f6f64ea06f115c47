#pragma once
// The game-object life cycle. A game object moves between the states dead (initial), alive and
// paused under gameObject_start, _pause, _resume and _stop, runs its callbacks at each move, owns
// timers and tweens that pause, resume and stop with it, and may follow a pause, a resume and a stop
// signal on a notification centre, so that a whole screen or run pauses or stops with one signal.
//
// A game object is a C++ class that derives from mv::Object (directly or through a display group)
// and from GameObject, and is made a game object by addFeaturesTo:
//
//     class ContentShop : public platform::Group, public mvlibrary::GameObject { ... };
//     auto content = MVGameObject::addFeaturesTo(engine, std::make_shared<ContentShop>(...),
//                                                {.onStart = ..., .onStop = ...}, {.pause = "kPause..."});
//
// The signals are followed as observer pairs with the object as observer, so the centre never
// keeps the object alive. Inputs raised during a move (a callback that pauses, stops or restarts the
// object) are queued and run, in order, once the move has completed.

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVStateMachine.h"
#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/objects/MVTransition.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {
class Engine;
}

namespace mvlibrary {

class GameObject;

// States and inputs of the life-cycle machine.
inline constexpr std::string_view kStateDead = "kStateDead";
inline constexpr std::string_view kStateAlive = "kStateAlive";
inline constexpr std::string_view kStatePaused = "kStatePaused";
inline constexpr std::string_view kInputStart = "kInputStart";
inline constexpr std::string_view kInputPause = "kInputPause";
inline constexpr std::string_view kInputResume = "kInputResume";
inline constexpr std::string_view kInputStop = "kInputStop";

// callback(object, arguments...): the arguments of the operation, or the single value false when
// it had none.
using GameObjectCallback = std::function<void(GameObject& object, mv::Args args)>;

struct GameObjectCallbacks {
    GameObjectCallback onStart, onStop, onPause, onResume;
};

struct GameObjectNotifications {
    NotificationCentrePtr notificationsObserver;  // null: the default centre
    std::string pause, resume, stop;              // empty: not followed
    std::string teardown;                         // the stop signal when `stop` is empty
};

// What game objects are made of: the default centre and the timer and tween modules.
struct GameObjectServices {
    NotificationCentrePtr defaultCentre;
    TimersPtr timers;
    TransitionsPtr transitions;
    static GameObjectServices of(platform::Engine& engine);
};

class GameObject : public TimerControls, public TransitionControls {
public:
    void gameObject_start(mv::Args args = {});
    void gameObject_pause(mv::Args args = {});
    void gameObject_resume(mv::Args args = {});
    void gameObject_stop(mv::Args args = {});
    // The same with the arguments as values: gameObject_start(contentStack).
    template <class... A>
    requires(sizeof...(A) > 0 &&
             (std::is_constructible_v<mv::Value, A> && ...)) void gameObject_start(A&&... args) {
        const mv::Value packed[] = {mv::Value(std::forward<A>(args))...};
        gameObject_start(mv::Args(packed, sizeof...(A)));
    }
    template <class... A>
    requires(sizeof...(A) > 0 &&
             (std::is_constructible_v<mv::Value, A> && ...)) void gameObject_pause(A&&... args) {
        const mv::Value packed[] = {mv::Value(std::forward<A>(args))...};
        gameObject_pause(mv::Args(packed, sizeof...(A)));
    }
    template <class... A>
    requires(sizeof...(A) > 0 &&
             (std::is_constructible_v<mv::Value, A> && ...)) void gameObject_resume(A&&... args) {
        const mv::Value packed[] = {mv::Value(std::forward<A>(args))...};
        gameObject_resume(mv::Args(packed, sizeof...(A)));
    }
    template <class... A>
    requires(sizeof...(A) > 0 &&
             (std::is_constructible_v<mv::Value, A> && ...)) void gameObject_stop(A&&... args) {
        const mv::Value packed[] = {mv::Value(std::forward<A>(args))...};
        gameObject_stop(mv::Args(packed, sizeof...(A)));
    }

    // kStateDead, kStateAlive or kStatePaused.
    const mv::Value& gameObject_state() const { return machine_.state(); }
    bool gameObject_isAlive() const;
    bool gameObject_isPaused() const;
    const StateMachine& gameObject_machine() const { return machine_; }
    const NotificationCentrePtr& gameObject_notificationsObserver() const { return centre_; }
    const std::string& gameObject_pauseNotification() const { return pauseSignal_; }
    const std::string& gameObject_resumeNotification() const { return resumeSignal_; }
    const std::string& gameObject_stopNotification() const { return stopSignal_; }

protected:
    GameObject();
    virtual ~GameObject() = default;  // polymorphic, so callbacks can cast the object to its class

private:
    friend struct MVGameObject;
    struct LifeCycle : StateMachine {
        explicit LifeCycle(GameObject& o) : owner(o) {}
        GameObject& owner;
    };
    static GameObject& ownerOf(StateMachine& machine) { return static_cast<LifeCycle&>(machine).owner; }
    static mv::Args unpack(const mv::Value& params, mv::Value& single);
    static const StateMachineDescription& lifeCycle();

    void addFeatures(std::weak_ptr<mv::Object> self, const GameObjectServices& services,
                     GameObjectCallbacks callbacks, GameObjectNotifications notifications);
    void feed(const mv::Value& input, mv::Args args);
    void follow(const std::string& signal, const mv::Value& listener);
    void unfollow(const std::string& signal, const mv::Value& listener);
    void call(const GameObjectCallback& callback, const mv::Value& params);

    void startRoutine(const mv::Value& params);
    void pauseRoutine(const mv::Value& params);
    void resumeRoutine(const mv::Value& params);
    void stopRoutine(const mv::Value& params);

    std::weak_ptr<mv::Object> self_;
    LifeCycle machine_{*this};
    GameObjectCallbacks callbacks_;
    NotificationCentrePtr centre_;
    std::string pauseSignal_, resumeSignal_, stopSignal_;
    bool featured_ = false;
};

// The module MVGameObject.
struct MVGameObject {
    // Gives the features in place and answers the object, which is dead afterwards.
    template <class T>
    static std::shared_ptr<T> addFeaturesTo(const GameObjectServices& services, std::shared_ptr<T> object,
                                            GameObjectCallbacks callbacks = {},
                                            GameObjectNotifications notifications = {}) {
        static_assert(std::is_base_of_v<mv::Object, T> && std::is_base_of_v<GameObject, T>,
                      "a game object is an mv::Object and a GameObject");
        mv::check(object != nullptr,
                  "ERROR : MVGameObject : addFeaturesTo - trying to extend non-table object nil");
        GameObject& features = *object;
        features.addFeatures(std::static_pointer_cast<mv::Object>(object), services, std::move(callbacks),
                             std::move(notifications));
        return object;
    }
    template <class T>
    static std::shared_ptr<T> addFeaturesTo(platform::Engine& engine, std::shared_ptr<T> object,
                                            GameObjectCallbacks callbacks = {},
                                            GameObjectNotifications notifications = {}) {
        return addFeaturesTo(GameObjectServices::of(engine), std::move(object), std::move(callbacks),
                             std::move(notifications));
    }
};

}  // namespace mvlibrary
