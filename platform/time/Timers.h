#pragma once
// The engine's timers: a delayed call, repeated a number of times, run by the frame loop.
//
// Rules the program relies on:
// - a timer fires on the first frame whose time has reached its due time, at most once per frame;
// - a repeating timer's next due time is its previous due time plus the delay (no drift; a late
//   frame makes the next call come sooner, never a skipped or doubled one within one frame);
// - a timer never fires in the frame in which it was started, so a 0 ms timer fires on a later
//   frame and never inside the call that started it;
// - a timer cancelled before it fires never fires, even when it fell due in the same frame.
//
// Listeners are mv::Value: a function called with the timer event, or a record whose method
// `timer` is called with (record, event). The event is a record {name = "timer", count = calls so
// far including this one, time = frame time in ms, source = the timer handle}.
//
// The frame loop calls update(now) once per frame, with the frame's clock time.

#include "platform/core/Value.h"
#include "platform/core/WalkSafeList.h"
#include "platform/time/Clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The handle start() answers; it travels inside values (the event's `source`).
class EngineTimer final : public mv::Object {
public:
    std::string_view typeName() const override { return "timer"; }
    double delay() const { return delay_; }
    // Number of calls asked for; 0 means without end.
    int iterations() const { return iterations_; }
    // Calls made so far.
    int count() const { return count_; }
    double dueTime() const { return due_; }
    // False once cancelled or after its last call.
    bool active() const { return active_; }

private:
    friend class TimerService;
    double delay_ = 0, due_ = 0, startedAt_ = 0;
    int iterations_ = 1, count_ = 0;
    std::uint64_t order_ = 0;
    bool active_ = true;
    mv::Value listener_;
};

using EngineTimerPtr = std::shared_ptr<EngineTimer>;

class TimerService {
public:
    explicit TimerService(const Clock& clock) : clock_(clock) {}

    // Starts a timer due `delayMs` from now (negative counts as 0), making `iterations` calls
    // (0 or less: without end).
    EngineTimerPtr start(double delayMs, mv::Value listener, int iterations = 1);
    // Stops every further call; answers whether the timer was still active. A null handle is ignored.
    bool cancel(const EngineTimerPtr& timer);
    // Cancels every timer.
    void cancelAll();

    // Runs the timers due at `nowMs`, in order of due time, then of starting.
    void update(double nowMs);

    std::size_t activeCount() const;

private:
    // A timer leaves the list once it is no longer active.
    struct Ended {
        static bool removed(const EngineTimerPtr& t) { return !t->active(); }
    };
    // Marks the timer ended and lets go of its listener, which may hold the handle.
    void end(EngineTimer& timer);

    const Clock& clock_;
    WalkSafeList<EngineTimerPtr, Ended> timers_;
    std::vector<EngineTimerPtr> due_;  // scratch of update(), kept to avoid allocating per frame
    std::uint64_t nextOrder_ = 0;
};

}  // namespace platform
