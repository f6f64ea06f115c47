#pragma once
// The entity mixin: the older way of giving an in-game object a life cycle. An entity owns timers
// and improved tweens, follows the game's pause, resume, restart, game-over and exit signals on the
// default notification centre, and calls its owner's callbacks at each step.
//
// The five signal names are program-wide values the game sets before any entity starts
// (kPauseNotification, kResumeNotification, kRestartNotification, kGameOverNotification,
// kExitGameNotification); `init` reads them from the globals and stops, naming the missing one,
// when one is not set. Life: new (after `extend`) -> live (`init`) -> finished (`finish`, game over,
// exit); the restart signal finishes a live entity and starts it again.
//
//     class Enemy : public platform::Group, public mvlibrary::MVEntity { ... };
//     auto enemy = MVEntity::extend(engine, std::make_shared<Enemy>(), EntityCallbacks{.onInit = ...});

#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/objects/MVTransitionImproved.h"
#include "platform/core/Value.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVEntity;

struct EntityCallbacks {
    std::function<void(MVEntity&)> onInit, onPause, onResume, onFinish;
};

class MVEntity : public TimerControls, public ImprovedTransitionControls {
public:
    // Makes `object` an entity in place: its timer and tween controls, both flags false. With a
    // callbacks record all four callbacks are taken from it; without one, those already held stay.
    template <class T>
    static std::shared_ptr<T> extend(platform::Engine& engine, std::shared_ptr<T> object,
                                     std::optional<EntityCallbacks> callbacks = std::nullopt) {
        static_assert(std::is_base_of_v<mv::Object, T> && std::is_base_of_v<MVEntity, T>,
                      "an entity is an mv::Object and an MVEntity");
        mv::check(object != nullptr, "ERROR : MVEntity : extend - no object to extend");
        MVEntity& entity = *object;
        entity.setUp(engine, std::static_pointer_cast<mv::Object>(object), std::move(callbacks));
        return object;
    }

    // Nothing when finished or already live; else follows the five signals, calls onInit, is live.
    void init();
    // Pause and resume the timers, then the tweens, then call onPause / onResume.
    void doPause();
    void resume();
    // Nothing when finished; else stops the timers, cancels the tweens, leaves the signals, calls
    // onFinish and is finished.
    void finish();

    bool initialized = false;
    bool finished = false;
    EntityCallbacks callbacks;

    static constexpr std::array<const char*, 5> kSignalGlobals = {
        "kPauseNotification", "kResumeNotification", "kRestartNotification", "kGameOverNotification",
        "kExitGameNotification"};

protected:
    MVEntity() = default;
    virtual ~MVEntity() = default;

private:
    void setUp(platform::Engine& engine, std::weak_ptr<mv::Object> self, std::optional<EntityCallbacks> cb);
    void call(const std::function<void(MVEntity&)>& f) {
        if (f) f(*this);
    }

    platform::Engine* engine_ = nullptr;
    std::weak_ptr<mv::Object> self_;
    std::array<std::string, 5> signals_;  // as followed at `init`
};

// The module object ("mvlibrary.MVEntity"): its one operation, extend.
class MVEntityLibrary final : public mv::Object {
public:
    explicit MVEntityLibrary(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVEntityLibrary"; }
    static std::shared_ptr<MVEntityLibrary> of(platform::Engine& engine);
    template <class T>
    std::shared_ptr<T> extend(std::shared_ptr<T> object,
                              std::optional<EntityCallbacks> callbacks = std::nullopt) {
        return MVEntity::extend(engine_, std::move(object), std::move(callbacks));
    }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
