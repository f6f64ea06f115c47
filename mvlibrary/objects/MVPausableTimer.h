#pragma once
// Pausable timers: every delayed or repeated call of the program can be paused and resumed with
// the time left of its current period kept. A timer runs on the engine's timers; pausing cancels the
// waiting engine timer, resuming starts a single call after the time that was left, then full
// periods again.
//
// A callback is a function called with the engine's timer event, or a listener record whose
// function `timerEnd` is called as timerEnd(record, event); the event's `name` and `userData` are
// the timer's. Times are milliseconds; the speed factor scales every delay handed to the engine.
//
// Ownership: a running timer is held by its waiting engine timer, so nobody needs to keep its
// handle; a paused timer lives as long as someone holds it. The lists of timers hold them weakly.
// The module owns the engine timers it runs on (loading it hooks them into the frame loop); timers
// refer to the module weakly, so pending timers never keep an engine's timers alive.

#include "platform/core/Value.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PausableTimer;
class PausableTimers;
using PausableTimerPtr = std::shared_ptr<PausableTimer>;

// Timers in order of adding, held weakly; a timer leaves when it is destroyed or taken out.
class WeakTimerList {
public:
    std::uint64_t add(const PausableTimerPtr& timer);
    void remove(std::uint64_t key) { entries_.erase(key); }
    // The live timers, first to last (or last to first).
    std::vector<PausableTimerPtr> snapshot(bool lastFirst = false) const;
    // Takes the first live timer out; null when there is none.
    PausableTimerPtr takeFirst();
    bool contains(const PausableTimer& timer) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::uint64_t, std::weak_ptr<PausableTimer>> entries_;
    std::uint64_t next_ = 1;
};

struct TimerParams {
    mv::Value name, userData;
    mv::Value onEnd;  // called after the last call of a finite timer, like the callback
};

class PausableTimer final : public mv::Object {
public:
    std::string_view typeName() const override { return "timer"; }
    ~PausableTimer() override;

    void pause();
    // Does nothing unless paused; an ended timer makes no call.
    void resume();
    // No further call; never calls onEnd.
    void cancel();

    double start() const { return start_; }
    double duration() const { return duration_; }
    const mv::Value& callback() const { return callback_; }
    int count() const { return count_; }
    int counter() const { return counter_; }
    bool isInfinite() const { return isInfinite_; }
    const mv::Value& name() const { return name_; }
    const mv::Value& userData() const { return userData_; }
    bool shouldRemove() const { return shouldRemove_; }
    bool paused() const { return paused_; }
    double intervalStartTime() const { return intervalStartTime_; }
    double remainingTime() const { return remainingTime_; }
    double pausingTime() const { return pausingTime_; }
    // The engine timer that will make the next call(s); null while paused or ended.
    platform::EngineTimerPtr engineTimer() const { return t_.lock(); }

    struct Key {};
    PausableTimer(Key, std::weak_ptr<PausableTimers> module) : module_(std::move(module)) {}

private:
    friend class PausableTimers;
    friend class Timers;
    enum class Arm { Repeating, AfterResume };
    void arm(double delay, int iterations, Arm kind);
    void onEngineCall(const mv::Value& event, Arm kind, std::uint64_t generation);
    void callStep(const mv::TablePtr& event);
    static void invoke(const mv::Value& callback, const mv::TablePtr& event);
    double now() const;
    void cancelEngineTimer();

    std::weak_ptr<PausableTimers> module_;
    double start_ = 0, duration_ = 0;
    mv::Value callback_;
    int count_ = 1, counter_ = 0;
    bool isInfinite_ = false;
    mv::Value name_, userData_, onEnd_;
    bool shouldRemove_ = false, paused_ = false;
    double intervalStartTime_ = 0, remainingTime_ = 0, pausingTime_ = 0;
    // Weak: the engine timer holds this timer through its listener, not the other way round.
    std::weak_ptr<platform::EngineTimer> t_;
    std::uint64_t generation_ = 0;  // counts armings, so a call knows whether its callback re-armed
    // The lists this timer is in (module list, and the registry of the program-wide start).
    std::weak_ptr<WeakTimerList> allList_, registry_;
    std::uint64_t allKey_ = 0, registryKey_ = 0;
};

// The module MVPausableTimer: makes the timers and keeps the module-wide list of them.
class PausableTimers final : public mv::Object {
public:
    static constexpr double NORMAL = 1, FAST = 0.5, SLOW = 2;

    std::string_view typeName() const override { return "MVPausableTimer"; }
    PausableTimers(std::shared_ptr<platform::TimerService> engineTimers, const platform::Clock& clock)
        : engine_(std::move(engineTimers)), clock_(clock) {}

    // count: calls to make, 1 by default, 0 without end.
    PausableTimerPtr newTimer(double duration, mv::Value callback, int count = 1, TimerParams params = {});

    // Last made to first made.
    void pauseAllTimers();
    void resumeAllTimers();
    void cancelAllTimers();

    double speed() const { return speed_; }
    // Applies to every delay handed to the engine afterwards; waiting engine timers keep theirs.
    void setSpeed(double factor) { speed_ = factor; }
    // Timers of the module list that still exist.
    std::size_t timerCount() const { return all_->size(); }
    double now() const { return clock_.nowMs(); }

private:
    friend class PausableTimer;
    std::shared_ptr<platform::TimerService> engine_;
    const platform::Clock& clock_;
    double speed_ = NORMAL;
    std::shared_ptr<WeakTimerList> all_ = std::make_shared<WeakTimerList>();
};

using PausableTimersPtr = std::shared_ptr<PausableTimers>;

// The engine's MVPausableTimer module.
PausableTimersPtr pausableTimersOf(platform::Engine& engine);

}  // namespace mvlibrary
