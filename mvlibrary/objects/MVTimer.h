#pragma once
// The program-wide timer functions (start, cancel, pause, resume, cancel-all) over the pausable
// timers, with a registry of what was started through them, and the per-object timer controls:
// named and anonymous timers that an object pauses, resumes and stops one by one or all at once.

#include "mvlibrary/objects/MVPausableTimer.h"
#include "mvlibrary/objects/MVWeakBook.h"

#include <memory>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// The module MVTimer.
class Timers final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVTimer"; }
    explicit Timers(PausableTimersPtr pausable) : pausable_(std::move(pausable)) {}

    // A pausable timer of `count` calls (1 by default, 0 without end), recorded in the registry
    // unless `add` is false; it leaves the registry when it is cancelled or has made its last call.
    PausableTimerPtr start(double delayMs, mv::Value callback, int count = 1, bool add = true);
    PausableTimerPtr start(double delayMs, mv::Value callback, bool add) {
        return start(delayMs, std::move(callback), 1, add);
    }
    // A null handle is ignored.
    static void cancel(const PausableTimerPtr& timer) {
        if (timer) timer->cancel();
    }
    static void pause(const PausableTimerPtr& timer) {
        if (timer) timer->pause();
    }
    static void resume(const PausableTimerPtr& timer) {
        if (timer) timer->resume();
    }
    // Cancels every timer of the registry, first started first.
    void cancelAll();

    bool isRegistered(const PausableTimerPtr& timer) const { return timer && registry_->contains(*timer); }
    std::size_t registeredCount() const { return registry_->size(); }
    PausableTimers& pausable() { return *pausable_; }

private:
    PausableTimersPtr pausable_;
    std::shared_ptr<WeakTimerList> registry_ = std::make_shared<WeakTimerList>();
};

using TimersPtr = std::shared_ptr<Timers>;

// Mixin: an object's own timers. A key is the id of a named timer (any value but nil or a number)
// or, for an anonymous timer, a number no other timer of the object has. Running timers are held
// weakly (an ended timer drops out), paused ones strongly (nothing else would hold them).
// The object's timers stop with it: destroying it cancels them all, so no callback runs for an
// object that is gone.
class TimerControls {
public:
    // Gives the object its controls over the program-wide timers; again: both sets start empty.
    void addTimerControlsToTable(TimersPtr timers);

    // A named timer: any timer of the object under `id`, running or paused, is cancelled first.
    void startTimer(const mv::Value& id, double time, mv::Value callback, int count = 1);
    // An anonymous timer; only the all-methods reach it.
    void startTimer(double time, mv::Value callback, int count = 1);
    void pauseTimer(const mv::Value& id);
    void resumeTimer(const mv::Value& id);
    void stopTimer(const mv::Value& id);
    void pauseAllTimers();
    void resumeAllTimers();
    void stopAllTimers();

    // The running or paused timer under a key; null when there is none.
    PausableTimerPtr runningTimer(const mv::Value& id) const;
    PausableTimerPtr pausedTimer(const mv::Value& id) const;
    // Running timers that still exist, and paused ones.
    std::size_t runningTimerCount() const;
    std::size_t pausedTimerCount() const { return paused_.size(); }

protected:
    TimerControls() = default;
    ~TimerControls() { stopAllTimers(); }
    TimerControls(const TimerControls&) = delete;
    TimerControls& operator=(const TimerControls&) = delete;

private:
    using Paused = std::vector<std::pair<mv::Value, PausableTimerPtr>>;
    void store(mv::Value key, const PausableTimerPtr& timer);
    TimersPtr timers();

    std::weak_ptr<Timers> timers_;  // weak: objects never keep the engine's timers alive
    WeakBook<PausableTimer> running_;
    Paused paused_;
    double nextAnonymous_ = 1;
};

// The engine's MVTimer module.
TimersPtr timersOf(platform::Engine& engine);

}  // namespace mvlibrary
