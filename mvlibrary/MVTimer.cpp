/*
 * Starts pausable timers and tracks them by key, so that an owner can pause, resume or stop one or
 * all of them. Timers creates them and can list them in a registry that cancelAll() empties.
 * TimerControls moves entries between a running list, held weakly, and a paused list, held
 * strongly. It must be given its Timers through addTimerControlsToTable() before startTimer() is
 * called.
 */
#include "mvlibrary/MVTimer.h"

#include "platform/Engine.h"

#include <algorithm>

namespace mvlibrary {

// --- Timers ---------------------------------------------------------------------------------

PausableTimerPtr Timers::start(double delayMs, mv::Value callback, int count, bool add) {
    PausableTimerPtr timer = pausable_->newTimer(delayMs, std::move(callback), count);
    // A timer that already reports shouldRemove() is returned to the caller but not listed.
    if (add && !timer->shouldRemove()) {
        timer->registry_ = registry_;
        timer->registryKey_ = registry_->add(timer);
    }
    return timer;
}

// Takes one timer at a time, so no iterator into the registry is held while cancel() runs.
void Timers::cancelAll() {
    while (PausableTimerPtr t = registry_->takeFirst()) t->cancel();
}

TimersPtr timersOf(platform::Engine& engine) { return engine.require("mvlibrary.MVTimer").as<Timers>(); }

// --- TimerControls --------------------------------------------------------------------------

void TimerControls::addTimerControlsToTable(TimersPtr timers) {
    timers_ = std::move(timers);
    // Clearing forgets the tracked timers without cancelling them.
    running_.clear();
    paused_.clear();
}

TimersPtr TimerControls::timers() {
    mv::check(timers_ != nullptr, "ERROR : MVTimer : startTimer - the object has no timer controls");
    return timers_;
}

namespace {
template <class List>
auto findKey(List& list, const mv::Value& key) {
    return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == key; });
}
}  // namespace

void TimerControls::store(mv::Value key, const PausableTimerPtr& timer) {
    if (running_.size() >= pruneAt_) {
        // Ended timers leave only an empty weak entry behind: sweep them now and then.
        std::erase_if(running_, [](const auto& e) { return e.second.expired(); });
        // The next sweep waits until the list has doubled, which keeps the cost per timer low: 20
        // survivors set the limit to 40, and 3 set it to 8.
        pruneAt_ = std::max<std::size_t>(8, running_.size() * 2);
    }
    running_.emplace_back(std::move(key), timer);
}

void TimerControls::startTimer(const mv::Value& id, double time, mv::Value callback, int count) {
    // Numbers are refused because anonymous timers use them as keys, and a named timer could
    // otherwise collide with one.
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
    auto it = findKey(running_, id);
    if (it == running_.end()) return;
    // Locked before the entry is erased. A timer that has already ended gives null, and its entry
    // is simply dropped.
    PausableTimerPtr timer = it->second.lock();
    running_.erase(it);
    if (!timer) return;
    timer->pause();
    paused_.emplace_back(id, std::move(timer));
}

void TimerControls::resumeTimer(const mv::Value& id) {
    auto it = findKey(paused_, id);
    if (it == paused_.end()) return;
    PausableTimerPtr timer = std::move(it->second);
    paused_.erase(it);
    timer->resume();
    // Back in the running list the timer is held weakly again.
    store(id, timer);
}

void TimerControls::stopTimer(const mv::Value& id) {
    if (auto it = findKey(running_, id); it != running_.end()) {
        Timers::cancel(it->second.lock());
        running_.erase(it);
    }
    if (auto it = findKey(paused_, id); it != paused_.end()) {
        Timers::cancel(it->second);
        paused_.erase(it);
    }
}

void TimerControls::pauseAllTimers() {
    Running running = std::move(running_);
    // A moved-from container has no guaranteed content, so it is cleared explicitly before use.
    running_.clear();
    for (auto& [key, weak] : running) {
        if (PausableTimerPtr timer = weak.lock()) {
            timer->pause();
            paused_.emplace_back(std::move(key), std::move(timer));
        }
    }
}

// Also resumes timers that were paused singly through pauseTimer(), as both kinds of pause share
// one list.
void TimerControls::resumeAllTimers() {
    Paused paused = std::move(paused_);
    paused_.clear();
    for (auto& [key, timer] : paused) {
        timer->resume();
        store(std::move(key), timer);
    }
}

void TimerControls::stopAllTimers() {
    // Both lists are emptied before the first cancel(), so no entry is left to find while the
    // timers are being cancelled.
    Running running = std::move(running_);
    Paused paused = std::move(paused_);
    running_.clear();
    paused_.clear();
    for (auto& [key, weak] : running) Timers::cancel(weak.lock());
    for (auto& [key, timer] : paused) Timers::cancel(timer);
}

// Null means either an unknown id or a timer that has ended but is not yet swept.
PausableTimerPtr TimerControls::runningTimer(const mv::Value& id) const {
    auto it = findKey(running_, id);
    return it == running_.end() ? nullptr : it->second.lock();
}

PausableTimerPtr TimerControls::pausedTimer(const mv::Value& id) const {
    auto it = findKey(paused_, id);
    return it == paused_.end() ? nullptr : it->second;
}

// Ended timers may linger as expired entries until the next sweep, so the list's size would count
// too many.
std::size_t TimerControls::runningTimerCount() const {
    return static_cast<std::size_t>(
        std::count_if(running_.begin(), running_.end(), [](const auto& e) { return !e.second.expired(); }));
}

}  // namespace mvlibrary
