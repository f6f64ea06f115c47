/*
 * Starts delayed callbacks through the pausable timers and keeps two kinds of record of them: a
 * program-wide registry that Timers::start fills and cancelAll empties, and the per-object sets of
 * TimerControls. Within an object, pausing moves an entry from the weak running_ book to the
 * strong paused_ list, and resuming moves it back. An object needs its Timers before it can start
 * anything, and loading the module needs the engine's pausable timers.
 */
#include "mvlibrary/objects/MVTimer.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"

#include <algorithm>

namespace mvlibrary {

// --- Timers ---------------------------------------------------------------------------------

PausableTimerPtr Timers::start(double delayMs, mv::Value callback, int count, bool add) {
    PausableTimerPtr timer = pausable_->newTimer(delayMs, std::move(callback), count);
    // A timer already due for removal when it is created is handed back unregistered. Otherwise it
    // carries its registry and key with it, which ties it to its entry there.
    if (add && !timer->shouldRemove()) {
        timer->registry_ = registry_;
        timer->registryKey_ = registry_->add(timer);
    }
    return timer;
}

void Timers::cancelAll() {
    // Takes from the live registry, not from a copy, so a timer registered while this loop runs is
    // cancelled as well.
    while (PausableTimerPtr t = registry_->takeFirst())
        t->cancel();
}

TimersPtr timersOf(platform::Engine& engine) {
    return requireLibrary(engine, "MVTimer").as<Timers>();
}

// --- TimerControls --------------------------------------------------------------------------

void TimerControls::addTimerControlsToTable(TimersPtr timers) {
    timers_ = std::move(timers);
    running_.entries().clear();
    paused_.clear();
}

TimersPtr TimerControls::timers() {
    TimersPtr timers = timers_.lock();
    mv::check(timers != nullptr, "ERROR : MVTimer : startTimer - the object has no timer controls");
    return timers;
}

namespace {
template <class List>
auto findKey(List& list, const mv::Value& key) {
    return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == key; });
}
}  // namespace

void TimerControls::store(mv::Value key, const PausableTimerPtr& timer) {
    // Ended timers leave only an empty weak entry behind, which the book sweeps out now and then.
    running_.add(std::move(key), timer);
}

void TimerControls::startTimer(const mv::Value& id, double time, mv::Value callback, int count) {
    // Numbers are refused because they are the keys of anonymous timers: a numeric id could
    // otherwise stop one of those.
    mv::check(!id.isNil() && !id.isNumber(), "ERROR : MVTimer : startTimer - a named timer needs an id");
    TimersPtr timers = this->timers();
    // A paused timer under the id would come back on resume and then run untracked: stop both.
    stopTimer(id);
    store(id, timers->start(time, std::move(callback), count));
}

void TimerControls::startTimer(double time, mv::Value callback, int count) {
    TimersPtr timers = this->timers();
    store(mv::Value(nextAnonymous_++), timers->start(time, std::move(callback), count));
}

void TimerControls::pauseTimer(const mv::Value& id) {
    auto it = findKey(running_.entries(), id);
    if (it == running_.entries().end()) return;
    // Locked before the erase, because the entry is this object's only way to the timer. If the
    // timer has ended, the entry is just dropped.
    PausableTimerPtr timer = it->second.lock();
    running_.entries().erase(it);
    if (!timer) return;
    timer->pause();
    paused_.emplace_back(id, std::move(timer));
}

void TimerControls::resumeTimer(const mv::Value& id) {
    auto it = findKey(paused_, id);
    if (it == paused_.end()) return;
    // Moved out first, because this is the strong pointer and the erase would destroy it; store()
    // then books the timer weakly again.
    PausableTimerPtr timer = std::move(it->second);
    paused_.erase(it);
    timer->resume();
    store(id, timer);
}

void TimerControls::stopTimer(const mv::Value& id) {
    if (auto it = findKey(running_.entries(), id); it != running_.entries().end()) {
        Timers::cancel(it->second.lock());
        running_.entries().erase(it);
    }
    if (auto it = findKey(paused_, id); it != paused_.end()) {
        Timers::cancel(it->second);
        paused_.erase(it);
    }
}

void TimerControls::pauseAllTimers() {
    // The explicit clear follows the move because a moved-from container has no guaranteed
    // content. With three entries of which one has ended, two reach paused_ and the third
    // vanishes.
    auto running = std::move(running_.entries());
    running_.entries().clear();
    for (auto& [key, weak] : running) {
        if (PausableTimerPtr timer = weak.lock()) {
            timer->pause();
            paused_.emplace_back(std::move(key), std::move(timer));
        }
    }
}

void TimerControls::resumeAllTimers() {
    Paused paused = std::move(paused_);
    paused_.clear();
    for (auto& [key, timer] : paused) {
        timer->resume();
        store(std::move(key), timer);
    }
}

void TimerControls::stopAllTimers() {
    // Both sets are emptied before the first cancel, so the walk runs over local lists only.
    auto running = std::move(running_.entries());
    Paused paused = std::move(paused_);
    running_.entries().clear();
    paused_.clear();
    for (auto& [key, weak] : running)
        Timers::cancel(weak.lock());
    for (auto& [key, timer] : paused)
        Timers::cancel(timer);
}

PausableTimerPtr TimerControls::runningTimer(const mv::Value& id) const {
    auto it = findKey(running_.entries(), id);
    return it == running_.entries().end() ? nullptr : it->second.lock();
}

PausableTimerPtr TimerControls::pausedTimer(const mv::Value& id) const {
    auto it = findKey(paused_, id);
    return it == paused_.end() ? nullptr : it->second;
}

std::size_t TimerControls::runningTimerCount() const {
    // Counts instead of taking the size, as expired entries linger until the book is swept.
    return static_cast<std::size_t>(std::count_if(running_.entries().begin(), running_.entries().end(),
                                                  [](const auto& e) { return !e.second.expired(); }));
}

namespace {
// The pausable start and cancel that the registry wraps are kept in MV.old.timer.
const platform::RegisterModule kModule("mvlibrary.MVTimer", [](platform::Engine& engine) {
    PausableTimersPtr pausable = pausableTimersOf(engine);
    mv::check(pausable != nullptr, "ERROR : MVTimer : load - no pausable timers");
    std::weak_ptr<PausableTimers> weak = pausable;
    savedEngineFunctions(engine)->set(
        "timer",
        mv::record(
            {{"start", mv::Value([weak](mv::Args a) -> mv::Value {
                  // Timers made here bypass the registry, so Timers::cancelAll does not reach
                  // them. A delay that is no number counts as 0, such a count as 1.
                  auto p = weak.lock();
                  if (!p) return {};
                  return mv::Value(p->newTimer(mv::arg(a, 0).numberOr(0), mv::arg(a, 1),
                                               static_cast<int>(mv::arg(a, 2).numberOr(1))));
              })},
             {"cancel", mv::Value([](mv::Args a) { Timers::cancel(mv::arg(a, 0).as<PausableTimer>()); })}}));
    return mv::Value(std::make_shared<Timers>(std::move(pausable)));
});
}  // namespace

}  // namespace mvlibrary
