#include "platform/time/Timers.h"

#include "platform/core/Events.h"

#include <algorithm>

namespace platform {

EngineTimerPtr TimerService::start(double delayMs, mv::Value listener, int iterations) {
    auto timer = std::make_shared<EngineTimer>();
    const double now = clock_.nowMs();
    timer->delay_ = std::max(0.0, delayMs);
    timer->iterations_ = std::max(0, iterations);
    timer->startedAt_ = now;
    timer->due_ = now + timer->delay_;
    timer->order_ = nextOrder_++;
    timer->listener_ = std::move(listener);
    timers_.add(timer);
    return timer;
}

void TimerService::end(EngineTimer& timer) {
    timer.active_ = false;
    timer.listener_ = {};
}

bool TimerService::cancel(const EngineTimerPtr& timer) {
    if (!timer || !timer->active_) return false;
    end(*timer);
    timers_.noteRemoved(timer);
    return true;
}

void TimerService::cancelAll() {
    // A listener let go of may hold what starts or cancels timers when it is destroyed.
    timers_.forEach([this](const EngineTimerPtr& entry) {
        const EngineTimerPtr timer = entry;
        cancel(timer);
    });
}

std::size_t TimerService::activeCount() const {
    return timers_.size();
}

void TimerService::update(double nowMs) {
    due_.clear();
    for (const auto& t : timers_.slots()) {
        // Started in this frame (now == start time): it waits for a later frame.
        if (t->active_ && t->due_ <= nowMs && nowMs > t->startedAt_) due_.push_back(t);
    }
    if (due_.empty()) return;
    std::sort(due_.begin(), due_.end(), [](const EngineTimerPtr& a, const EngineTimerPtr& b) {
        return a->due_ != b->due_ ? a->due_ < b->due_ : a->order_ < b->order_;
    });

    // The calls below run over the sorted copy; the walk keeps ended timers in the list until the
    // frame is done, and timers started meanwhile are not in the copy.
    const decltype(timers_)::Walk walk(timers_);
    struct Done {
        std::vector<EngineTimerPtr>& due;
        ~Done() { due.clear(); }
    } done{due_};

    for (std::size_t i = 0; i < due_.size(); ++i) {
        const EngineTimerPtr timer = due_[i];
        if (!timer->active_) continue;  // cancelled by an earlier call of this frame
        ++timer->count_;
        mv::Value listener = timer->listener_;
        if (timer->iterations_ > 0 && timer->count_ >= timer->iterations_) {
            end(*timer);
            timers_.noteRemoved(timer);
        } else {
            timer->due_ += timer->delay_;
        }
        auto event = makeEvent("timer");
        event->rawset("count", timer->count_);
        event->rawset("time", nowMs);
        event->rawset("source", mv::Value(timer));
        EventDispatcher::callListener(listener, "timer", event);
    }
}

}  // namespace platform
