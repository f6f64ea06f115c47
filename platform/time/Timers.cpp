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
    timers_.push_back(timer);
    return timer;
}

bool TimerService::cancel(const EngineTimerPtr& timer) {
    if (!timer || !timer->active_) return false;
    timer->active_ = false;
    // The listener may hold the handle: let go of it so neither keeps the other alive.
    timer->listener_ = {};
    if (!updating_) std::erase(timers_, timer);
    return true;
}

void TimerService::cancelAll() {
    for (const auto& t : timers_) {
        t->active_ = false;
        t->listener_ = {};
    }
    if (!updating_) timers_.clear();
}

std::size_t TimerService::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const EngineTimerPtr& t) { return t->active_; }));
}

void TimerService::update(double nowMs) {
    due_.clear();
    for (const auto& t : timers_) {
        // Started in this frame (now == start time): it waits for a later frame.
        if (t->active_ && t->due_ <= nowMs && nowMs > t->startedAt_) due_.push_back(t);
    }
    if (due_.empty()) return;
    std::sort(due_.begin(), due_.end(), [](const EngineTimerPtr& a, const EngineTimerPtr& b) {
        return a->due_ != b->due_ ? a->due_ < b->due_ : a->order_ < b->order_;
    });

    updating_ = true;
    struct Done {
        TimerService& s;
        ~Done() {
            s.updating_ = false;
            s.due_.clear();
            std::erase_if(s.timers_, [](const EngineTimerPtr& t) { return !t->active_; });
        }
    } done{*this};

    for (std::size_t i = 0; i < due_.size(); ++i) {
        const EngineTimerPtr timer = due_[i];
        if (!timer->active_) continue;  // cancelled by an earlier call of this frame
        ++timer->count_;
        mv::Value listener = timer->listener_;
        if (timer->iterations_ > 0 && timer->count_ >= timer->iterations_) {
            timer->active_ = false;
            timer->listener_ = {};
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
