// The engine's timers and tweens, run once per frame.

#include "platform/core/PropertyTarget.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

struct Box final : platform::PropertyTarget {
    double x = 0, alpha = 1;
    // The one place that maps names to members: getProperty and setProperty both go through it, so
    // a new property needs a line here. An unknown name gives null, which they report as false
    // without touching any value.
    double* field(std::string_view name) {
        if (name == "x") return &x;
        if (name == "alpha") return &alpha;
        return nullptr;
    }
    bool getProperty(std::string_view name, double& out) const override {
        // The cast lets a const getter share field(), and the pointer is just read from here.
        const double* f = const_cast<Box*>(this)->field(name);
        if (f) out = *f;
        return f != nullptr;
    }
    bool setProperty(std::string_view name, double value) override {
        double* f = field(name);
        if (f) *f = value;
        return f != nullptr;
    }
};

// Many repeating timers with short periods: every frame fires a good share of them.
void FrameOfBusyTimers(benchmark::State& state) {
    platform::ManualClock clock;
    platform::TimerService timers(clock);
    int calls = 0;
    const mv::Value count = mv::Value([&calls](mv::Args) { ++calls; });
    // Periods run from 16 to 65 ms, twenty timers to each period when there are 1000. At about
    // 16.7 ms a frame, the shortest comes due every frame and the longest about every fourth.
    for (int i = 0; i < state.range(0); ++i)
        timers.start(16.0 + i % 50, count, 0);
    for (auto _ : state) {
        // The manual clock moves by this fixed step, so each iteration is one frame at 60 per
        // second however long it really takes.
        clock.advance(1000.0 / 60.0);
        timers.update(clock.nowMs());
    }
    state.counters["calls/frame"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    timers.cancelAll();
}
BENCHMARK(FrameOfBusyTimers)->Arg(1000);

// One-shot timers that start their successor when they fire, as a spawner does.
void FrameOfRestartingTimers(benchmark::State& state) {
    platform::ManualClock clock;
    platform::TimerService timers(clock);
    // Declared before it is assigned because the callback refers to itself by reference to start
    // its successor.
    mv::Value again;
    again = mv::Value([&](mv::Args) { timers.start(16.0, again); });
    // The first delays are spread over 16 to 65 ms so the timers do not all begin together;
    // successors wait 16 ms.
    for (int i = 0; i < state.range(0); ++i)
        timers.start(16.0 + i % 50, again);
    for (auto _ : state) {
        clock.advance(1000.0 / 60.0);
        timers.update(clock.nowMs());
    }
    // Read before cancelAll, which would leave nothing to count.
    state.counters["timers"] = static_cast<double>(timers.activeCount());
    again = {};
    timers.cancelAll();
}
BENCHMARK(FrameOfRestartingTimers)->Arg(1000);

// Many endless tweens stepped every frame.
void FrameOfEngineTweens(benchmark::State& state) {
    platform::ManualClock clock;
    platform::TweenService tweens(clock);
    std::vector<std::shared_ptr<Box>> boxes;
    for (int i = 0; i < state.range(0); ++i) {
        boxes.push_back(std::make_shared<Box>());
        platform::TweenParams p;
        // Lengths of 300 to 799 ms keep the tweens out of step with one another.
        p.time = 300.0 + i % 500;
        p.iterations = 0;
        p.set("x", 100).set("alpha", 0);
        tweens.to(boxes.back(), std::move(p));
    }
    for (auto _ : state) {
        clock.advance(1000.0 / 60.0);
        tweens.update(clock.nowMs());
    }
    state.counters["tweens"] = static_cast<double>(tweens.activeCount());
    tweens.cancelAll();
}
BENCHMARK(FrameOfEngineTweens)->Arg(1000);

// Short tweens that start their successor on completion.
void FrameOfChainedEngineTweens(benchmark::State& state) {
    platform::ManualClock clock;
    platform::TweenService tweens(clock);
    std::vector<std::shared_ptr<Box>> boxes;
    mv::Value next;
    // start and next need each other: start hands next to every tween as its completion callback,
    // and next calls start again.
    const auto start = [&](const std::shared_ptr<Box>& box, double ms) {
        platform::TweenParams p;
        p.time = ms;
        // Aiming one past the current x gives each successor some distance to cover, however often
        // the box has been used.
        p.set("x", box->x + 1);
        p.onComplete = next;
        tweens.to(box, std::move(p));
    };
    for (int i = 0; i < state.range(0); ++i)
        boxes.push_back(std::make_shared<Box>());
    std::size_t turn = 0;
    // Takes the boxes in turn, not the one whose tween has just finished. With 1000 boxes,
    // completion 1001 is back at box 0.
    next = mv::Value([&](mv::Args) { start(boxes[turn++ % boxes.size()], 50); });
    // Has to follow the assignment of next, since start reads it at the call and an empty one
    // would end the chain after the first tween. First lengths of 50 to 99 ms spread the
    // completions; successors last 50 ms, about three frames.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        start(boxes[i], 50.0 + static_cast<double>(i % 50));
    for (auto _ : state) {
        clock.advance(1000.0 / 60.0);
        tweens.update(clock.nowMs());
    }
    state.counters["tweens"] = static_cast<double>(tweens.activeCount());
    next = {};
    tweens.cancelAll();
}
BENCHMARK(FrameOfChainedEngineTweens)->Arg(1000);

}  // namespace
