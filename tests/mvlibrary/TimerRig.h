#pragma once
// A virtual clock with the engine's timers and tweens, stepped in 10 ms frames, and the library's
// timer modules over them.

#include "mvlibrary/objects/MVPausableTimer.h"
#include "mvlibrary/objects/MVTimer.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <memory>
#include <vector>

struct TimerRig {
    platform::ManualClock clock;
    std::shared_ptr<platform::TimerService> timerService = std::make_shared<platform::TimerService>(clock);
    std::shared_ptr<platform::TweenService> tweenService = std::make_shared<platform::TweenService>(clock);
    platform::TimerService& engineTimers = *timerService;
    platform::TweenService& engineTweens = *tweenService;
    std::shared_ptr<mvlibrary::PausableTimers> pausable =
        std::make_shared<mvlibrary::PausableTimers>(timerService, clock);
    std::shared_ptr<mvlibrary::Timers> timers = std::make_shared<mvlibrary::Timers>(pausable);

    static constexpr double kStep = 10;

    double now() const { return clock.nowMs(); }
    // Runs frames until the clock reads `t` (ms).
    void runTo(double t) {
        while (clock.nowMs() + kStep <= t + 1e-9) {
            clock.advance(kStep);
            engineTimers.update(clock.nowMs());
            engineTweens.update(clock.nowMs());
        }
    }
    void run(double ms) { runTo(now() + ms); }
};

// A callback that records the clock at each call.
inline mv::Value recordTimes(const TimerRig& rig, std::vector<double>& times) {
    return mv::Value([&rig, &times](mv::Args) { times.push_back(rig.now()); });
}
