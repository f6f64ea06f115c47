/*
 * Adds pause, resume and a speed factor to the engine's plain timers. newTimer arms an engine
 * timer whose listener leads through onEngineCall to callStep, which runs the callback, counts the
 * calls and ends a finite timer. Pausing cancels the engine timer and keeps the time left;
 * resuming arms one call for that time, after which onEngineCall arms full periods again. A
 * generation number raised at each arming tells current calls from those of an engine timer
 * already left behind.
 */
#include "mvlibrary/objects/MVPausableTimer.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"

#include <algorithm>

namespace mvlibrary {

// --- WeakTimerList --------------------------------------------------------------------------

std::uint64_t WeakTimerList::add(const PausableTimerPtr& timer) {
    const std::uint64_t key = next_++;
    entries_.emplace_hint(entries_.end(), key, timer);
    return key;
}

// The strong pointers keep the timers alive while the caller works through them, and the list may
// change meanwhile, as it does in the loops over all timers. Expired entries are skipped, not
// erased.
std::vector<PausableTimerPtr> WeakTimerList::snapshot(bool lastFirst) const {
    std::vector<PausableTimerPtr> out;
    out.reserve(entries_.size());
    for (const auto& [key, weak] : entries_) {
        if (auto t = weak.lock()) out.push_back(std::move(t));
    }
    if (lastFirst) std::reverse(out.begin(), out.end());
    return out;
}

PausableTimerPtr WeakTimerList::takeFirst() {
    while (!entries_.empty()) {
        auto t = entries_.begin()->second.lock();
        entries_.erase(entries_.begin());
        if (t) return t;
    }
    return nullptr;
}

bool WeakTimerList::contains(const PausableTimer& timer) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.second.lock().get() == &timer; });
}

// --- PausableTimer --------------------------------------------------------------------------

PausableTimer::~PausableTimer() {
    if (auto l = allList_.lock()) l->remove(allKey_);
    if (auto r = registry_.lock()) r->remove(registryKey_);
}

void PausableTimer::invoke(const mv::Value& callback, const mv::TablePtr& event) {
    if (callback.isFunction()) {
        callback(event);
    } else if (callback.isTable()) {
        const mv::Value method = callback.table()->get("timerEnd");
        if (method.isFunction()) method(callback, event);
    }
}

// Needs the timer to be owned by a shared_ptr already. The delay is given unscaled: 500 at speed 2
// becomes 1000 ms in the engine. Iterations of 0 mean without end.
void PausableTimer::arm(double delay, int iterations, Arm kind) {
    auto module = module_.lock();
    if (!module) return;  // the engine is going away: nothing will run again
    const std::uint64_t generation = ++generation_;
    auto self = std::static_pointer_cast<PausableTimer>(shared_from_this());
    // The engine timer's listener holds this timer while a call is waiting.
    t_ = module->engine_->start(delay * module->speed_, mv::Value([self, kind, generation](mv::Args a) {
                                    self->onEngineCall(mv::arg(a, 0), kind, generation);
                                }),
                                iterations);
}

double PausableTimer::now() const {
    auto module = module_.lock();
    // Without the module no time seems to have passed since the period began, so pause leaves
    // remainingTime_ as it is.
    return module ? module->now() : intervalStartTime_;
}

void PausableTimer::cancelEngineTimer() {
    if (auto module = module_.lock()) module->engine_->cancel(t_.lock());
    t_.reset();
}

void PausableTimer::callStep(const mv::TablePtr& event) {
    if (callback_.isNil()) {
        cancel();
        return;
    }
    event->rawset("name", name_);
    event->rawset("userData", userData_);
    // A callback that cancels its own timer clears callback_: it must live until it returns.
    const mv::Value callback = callback_;
    invoke(callback, event);
    if (!isInfinite_) {
        ++counter_;
        // With a count of 3, the third call brings the counter to 3 and ends the timer before
        // onEnd_ runs, so onEnd_ already finds shouldRemove true. cancel does not clear onEnd_,
        // which is why it can still be called.
        if (counter_ >= count_) {
            cancel();
            invoke(onEnd_, event);
        }
    }
    // Set after the callback, so a timer paused by its own callback has a full period left, not
    // the rest that pause worked out.
    remainingTime_ = duration_;
    intervalStartTime_ = now();
}

void PausableTimer::onEngineCall(const mv::Value& event, Arm kind, std::uint64_t generation) {
    if (generation != generation_ || !event.isTable()) return;  // a call of an engine timer we left
    callStep(event.table());
    if (kind != Arm::AfterResume) return;
    // The single call after a resume is followed by full periods, unless the callback paused,
    // cancelled or re-armed the timer meanwhile.
    if (generation != generation_ || shouldRemove_ || paused_) return;
    if (isInfinite_) {
        arm(duration_, 0, Arm::Repeating);
    } else if (count_ > counter_) {
        // Of 5 calls, 2 made before the pause and 1 just now leave 5 - 3 = 2 for the repeating
        // timer.
        arm(duration_, count_ - counter_, Arm::Repeating);
    } else {
        cancel();
    }
}

void PausableTimer::pause() {
    cancelEngineTimer();
    if (paused_) return;
    auto module = module_.lock();
    const double speed = module ? module->speed_ : 1;
    paused_ = true;
    pausingTime_ = now();
    // remainingTime_ is unscaled but the clock is not, hence the division. A period of 1000 at
    // speed 2 waits 2000 ms; pausing after 500 ms takes off 250 and leaves 750, which resume arms
    // as 1500 ms. max covers a call that is already overdue.
    remainingTime_ = std::max(0.0, remainingTime_ - (pausingTime_ - intervalStartTime_) / speed);
}

void PausableTimer::resume() {
    if (!paused_) return;
    paused_ = false;
    if (shouldRemove_) return;
    if (!isInfinite_ && counter_ >= count_) {
        cancel();
        return;
    }
    intervalStartTime_ = now();
    arm(remainingTime_, 1, Arm::AfterResume);
}

// Clearing the callback releases what it captured even while someone keeps the handle. The entry
// in the module list stays until the timer is destroyed or a loop over all timers finds
// shouldRemove_ set.
void PausableTimer::cancel() {
    cancelEngineTimer();
    shouldRemove_ = true;
    callback_ = {};
    if (auto r = registry_.lock()) r->remove(registryKey_);
    registry_.reset();
}

// --- PausableTimers -------------------------------------------------------------------------

PausableTimerPtr PausableTimers::newTimer(double duration, mv::Value callback, int count,
                                          TimerParams params) {
    auto self = std::static_pointer_cast<PausableTimers>(shared_from_this());
    auto timer = std::make_shared<PausableTimer>(PausableTimer::Key{}, std::weak_ptr<PausableTimers>(self));
    const double now = clock_.nowMs();
    timer->start_ = now;
    timer->duration_ = duration;
    timer->callback_ = std::move(callback);
    // Zero and negative counts both mean without end and are stored as 0, the value arm passes on
    // as iterations.
    timer->isInfinite_ = count <= 0;
    timer->count_ = timer->isInfinite_ ? 0 : count;
    timer->name_ = std::move(params.name);
    timer->userData_ = std::move(params.userData);
    timer->onEnd_ = std::move(params.onEnd);
    timer->intervalStartTime_ = now;
    timer->remainingTime_ = duration;
    timer->arm(duration, timer->count_, PausableTimer::Arm::Repeating);
    timer->allList_ = all_;
    timer->allKey_ = all_->add(timer);
    return timer;
}

void PausableTimers::pauseAllTimers() {
    for (const auto& t : all_->snapshot(true)) {
        if (t->shouldRemove_) {
            all_->remove(t->allKey_);
        } else {
            t->pause();
        }
    }
}

// Also resumes a timer that was paused on its own before pauseAllTimers, since nothing records who
// paused it.
void PausableTimers::resumeAllTimers() {
    for (const auto& t : all_->snapshot(true)) {
        if (t->shouldRemove_) {
            all_->remove(t->allKey_);
        } else {
            t->resume();
        }
    }
}

void PausableTimers::cancelAllTimers() {
    for (const auto& t : all_->snapshot(true)) {
        t->cancel();
        all_->remove(t->allKey_);
    }
}

PausableTimersPtr pausableTimersOf(platform::Engine& engine) {
    return requireLibrary(engine, "MVPausableTimer").as<PausableTimers>();
}

namespace {
// The engine's timers become this module's own: from here on every timer of the program is pausable.
// Their plain operations are kept in MV.old.pausableTimer: start(delay, listener, iterations),
// cancel(handle).
const platform::RegisterModule kModule("mvlibrary.MVPausableTimer", [](platform::Engine& engine) {
    // The engine runs its timer service in the Timers phase; this module only holds it.
    auto service = std::shared_ptr<platform::TimerService>(&engine.timers(), [](platform::TimerService*) {});
    // The saved operations reach the service through the handle kept by the PausableTimers object.
    // Once that object is gone, start answers nil and cancel false, without touching the service.
    std::weak_ptr<platform::TimerService> weak = service;
    savedEngineFunctions(engine)->set(
        "pausableTimer",
        mv::record({{"start", mv::Value([weak](mv::Args a) -> mv::Value {
                         auto s = weak.lock();
                         if (!s) return {};
                         return mv::Value(s->start(mv::arg(a, 0).numberOr(0), mv::arg(a, 1),
                                                   static_cast<int>(mv::arg(a, 2).numberOr(1))));
                     })},
                    {"cancel", mv::Value([weak](mv::Args a) -> mv::Value {
                         auto s = weak.lock();
                         return s && s->cancel(mv::arg(a, 0).as<platform::EngineTimer>());
                     })}}));
    return mv::Value(std::make_shared<PausableTimers>(service, engine.clock()));
});
}  // namespace

}  // namespace mvlibrary
