#include "mvlibrary/objects/MVTransitionImproved.h"
#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The value bars, labels and buttons of a busy screen all animate through the library's tweens: one
// frame's update of many running tweens must stay a small part of a 16.7 ms frame.
void LibraryTweensUpdatePerFrame(benchmark::State& state) {
    platform::Engine engine;
    mvlibrary::ImprovedTransitions tweens(engine);
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<platform::Rect>> rects;
    rects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto rect = engine.display().newRect(i % 480, i % 320, 10, 10);
        // Endless bouncing loops of different lengths, so that every frame steps every tween and some
        // of them turn round.
        tweens.to(rect, {.x = 480.0 - i % 480,
                         .y = 320.0 - i % 320,
                         .alpha = 0.2,
                         .transition = "outQuad",
                         .time = 400.0 + i % 700,
                         .loopCount = -1,
                         .loopDirection = mvlibrary::LoopDirection::bounce,
                         .onFrac = {{.fraction = 0.5}}});
        rects.push_back(std::move(rect));
    }
    double now = 0;
    for (auto _ : state) {
        now += platform::kFrameMs;
        tweens.update(now);
    }
    state.counters["tweens"] = static_cast<double>(tweens.runningCount());
    tweens.cancelAll();
}
BENCHMARK(LibraryTweensUpdatePerFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
