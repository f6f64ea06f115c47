// What a fresh headless engine costs: every library test makes one.

#include "platform/app/Engine.h"
#include "platform/display/Display.h"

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

}  // namespace
