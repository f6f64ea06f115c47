// Event dispatch: a display object's listeners run on every touch and every frame.

#include "platform/core/Events.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// One event to many listeners of its name, beside as many listeners of another name.
void DispatchToManyListeners(benchmark::State& state) {
    platform::EventDispatcher d;
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        d.addEventListener("enterFrame", mv::Value([&calls](mv::Args) { ++calls; }));
        d.addEventListener("touch", mv::Value([&calls](mv::Args) { ++calls; }));
    }
    const auto event = platform::makeEvent("enterFrame");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.dispatchEvent(event));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DispatchToManyListeners)->Arg(100);

// Listeners that take themselves off while they run and put a new one on: a one-shot per frame.
void DispatchWithOneShotListeners(benchmark::State& state) {
    platform::EventDispatcher d;
    const auto n = static_cast<int>(state.range(0));
    // Each listener knows itself through a holder that outlives the dispatches.
    std::vector<std::shared_ptr<mv::Value>> selves;
    for (int i = 0; i < n; ++i) {
        auto self = std::make_shared<mv::Value>();
        *self = mv::Value([&d, me = self.get()](mv::Args) {
            d.removeEventListener("tick", *me);
            d.addEventListener("tick", *me);
        });
        d.addEventListener("tick", *self);
        selves.push_back(std::move(self));
    }
    const auto event = platform::makeEvent("tick");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.dispatchEvent(event));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DispatchWithOneShotListeners)->Arg(100);

}  // namespace
