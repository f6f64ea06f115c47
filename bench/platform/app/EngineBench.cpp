// What a fresh headless engine costs: every library test makes one.

#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HeadlessEngineConstruction(benchmark::State& state) {
    for (auto _ : state) {
        platform::Engine engine;
        benchmark::DoNotOptimize(engine.stage().get());
    }
}
BENCHMARK(BM_HeadlessEngineConstruction)->Unit(benchmark::kMicrosecond);

// An empty frame: the loop's own overhead with nothing hooked in.
void BM_EmptyHeadlessFrame(benchmark::State& state) {
    platform::Engine engine;
    for (auto _ : state)
        engine.runFrame();
}
BENCHMARK(BM_EmptyHeadlessFrame)->Unit(benchmark::kMicrosecond);

// A headless frame of a scene behind two full-picture opaque rects, as the program's screens are:
// undrawn (nobody reads it), and drawn (a screenshot every frame).
void headlessSceneFrame(benchmark::State& state, bool read) {
    platform::Engine engine;
    engine.renderer();
    auto& d = engine.display();
    const platform::ScreenMetrics m = engine.screen();
    auto back = d.newRect(m.originX, m.originY, m.screenWidth(), m.screenHeight());
    back->anchorX = back->anchorY = 0;
    back->setFillColor(0.1, 0.1, 0.3);
    d.newRect(240, 160, 480, 320)->setFillColor(0.3, 0.6, 0.9);
    for (int i = 0; i < 50; ++i)
        d.newCircle(10 + i * 9, 100 + (i % 7) * 20, 8)->setFillColor(1, 0.5, 0.2, 0.8);
    for (auto _ : state) {
        engine.runFrame();
        if (read) benchmark::DoNotOptimize(engine.renderer().pixel(0, 0));
    }
}

void BM_HeadlessSceneFrameUndrawn(benchmark::State& state) {
    headlessSceneFrame(state, false);
}
BENCHMARK(BM_HeadlessSceneFrameUndrawn)->Unit(benchmark::kMicrosecond);

void BM_HeadlessSceneFrameDrawn(benchmark::State& state) {
    headlessSceneFrame(state, true);
}
BENCHMARK(BM_HeadlessSceneFrameDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
