// One frame of the engine's timers and tweens with a busy scene's load: 100 running tweens and
// 200 pending timers. Goal: well under 1 ms per frame.

#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class Sprite final : public mv::Object, public platform::PropertyTarget {
public:
    double x = 0, y = 0, alpha = 1;
    bool getProperty(std::string_view name, double& out) const override {
        if (name == "x")
            out = x;
        else if (name == "y")
            out = y;
        else if (name == "alpha")
            out = alpha;
        else
            return false;
        return true;
    }
    bool setProperty(std::string_view name, double value) override {
        if (name == "x")
            x = value;
        else if (name == "y")
            y = value;
        else if (name == "alpha")
            alpha = value;
        else
            return false;
        return true;
    }
};

void TimersAndTweensFrame(benchmark::State& state) {
    platform::ManualClock clock;
    platform::TimerService timers(clock);
    platform::TweenService tweens(clock);
    std::vector<std::shared_ptr<Sprite>> sprites;
    int fired = 0;
    for (int i = 0; i < 100; ++i) {
        auto s = std::make_shared<Sprite>();
        sprites.push_back(s);
        platform::TweenParams p;
        p.time = 400 + i * 10;
        p.iterations = -1;
        p.transition = platform::easing::inOutSine;
        p.set("x", 300).set("y", 200).set("alpha", 0);
        p.onRepeat = [&fired](mv::Args) { ++fired; };
        tweens.to(s, p);
    }
    for (int i = 0; i < 200; ++i) {
        // Most wait far in the future; a few repeat every few frames, as a run's spawn timers do.
        const double delay = i % 20 == 0 ? 100 + i : 1e9;
        timers.start(
            delay, [&fired](mv::Args) { ++fired; }, 0);
    }
    for (auto _ : state) {
        clock.advance(1000.0 / 60.0);
        timers.update(clock.nowMs());
        tweens.update(clock.nowMs());
    }
    benchmark::DoNotOptimize(fired);
    state.counters["tweens"] = static_cast<double>(tweens.activeCount());
    state.counters["timers"] = static_cast<double>(timers.activeCount());
}
BENCHMARK(TimersAndTweensFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
