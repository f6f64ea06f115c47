#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <benchmark/benchmark.h>

namespace {

// Modules are requested at the top of nearly every module and by many run-time calls (sprite-sheet
// descriptions by path): a repeated request must be answered from the memo.
void RepeatedModuleRequest(benchmark::State& state) {
    platform::Engine engine;
    const std::string name = "assets.ScreenGame.ScreenGame-sheet";
    engine.modules().define(name, [](platform::Engine&) { return mv::Value(mv::table()); });
    mvlibrary::require(engine, name);
    for (auto _ : state)
        benchmark::DoNotOptimize(mvlibrary::require(engine, name));
}
BENCHMARK(RepeatedModuleRequest);

void StringSplitOfAModuleName(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(mvlibrary::stringSplit("mvlibrary.MVNatives.MVGoogleAnalytics", "%."));
    }
}
BENCHMARK(StringSplitOfAModuleName);

}  // namespace
