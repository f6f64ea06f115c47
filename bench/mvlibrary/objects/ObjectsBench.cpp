// Notification fan-out and the per-frame cost of many pending pausable timers.

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/objects/MVPausableTimer.h"
#include "mvlibrary/objects/MVTimer.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// One signal to 1 000 plain listeners, each returning a value for the result list.
void NotifyToPlainListeners(benchmark::State& state) {
    auto centre = mvlibrary::NotificationCentre::newCentre();
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        // The listener captures the counter by reference and returns its new value, so each call
        // has an effect and a result of its own.
        centre->registerListener("kSignal", mv::Value([&calls](mv::Args) -> mv::Value { return ++calls; }));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(centre->notify("kSignal", 1));
    // Counts listener calls, not signals: 50 passes over 1000 listeners are 50 000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NotifyToPlainListeners)->Arg(1000);

// The same through observer pairs, as game objects follow their signals.
void NotifyToObserverPairs(benchmark::State& state) {
    auto centre = mvlibrary::NotificationCentre::newCentre();
    // Keeps the observer tables alive for the whole run, whether or not the centre holds them
    // itself.
    std::vector<mv::TablePtr> observers;
    const mv::Value method = mv::Value([](mv::Args) {});
    for (int i = 0; i < state.range(0); ++i) {
        observers.push_back(mv::table());
        centre->registerListener("kSignal", mv::Value(observers.back()), method);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(centre->notify("kSignal"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NotifyToObserverPairs)->Arg(1000);

// A frame with 10 000 pausable timers waiting (periods of 1 to 100 s, so a few fire per frame).
void FrameWithPendingPausableTimers(benchmark::State& state) {
    // Time moves only when the loop advances it, so which timers fall due in a frame does not
    // depend on the speed of the machine.
    platform::ManualClock clock;
    auto service = std::make_shared<platform::TimerService>(clock);
    auto pausable = std::make_shared<mvlibrary::PausableTimers>(service, clock);
    mvlibrary::Timers timers(pausable);
    int calls = 0;
    const mv::Value count = mv::Value([&calls](mv::Args) { ++calls; });
    // Periods rise by 10 ms, from 1000 for the first timer to 100 990 for the last of 10 000, so
    // the timers do not all fall due in the same frame.
    for (int i = 0; i < state.range(0); ++i)
        timers.start(1000.0 + 10.0 * i, count, 0);
    for (auto _ : state) {
        // The clock moves on by one frame of about 16.7 ms first, because the update below is
        // handed the new time.
        clock.advance(1000.0 / 60.0);
        service->update(clock.nowMs());
    }
    // The total is divided by the number of passes: 500 calls in 100 frames show as 5.
    state.counters["calls/frame"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    // The callbacks refer to the local counter, so pending timers are cancelled while it still
    // exists.
    service->cancelAll();
}
BENCHMARK(FrameWithPendingPausableTimers)->Arg(10000);

// Pausing and resuming every timer of 1 000 game objects with one signal pair each way.
struct Entity : mv::Object, mvlibrary::GameObject {};

void PauseAndResumeGameObjectsBySignal(benchmark::State& state) {
    platform::ManualClock clock;
    auto service = std::make_shared<platform::TimerService>(clock);
    auto tweens = std::make_shared<platform::TweenService>(clock);
    auto timers =
        std::make_shared<mvlibrary::Timers>(std::make_shared<mvlibrary::PausableTimers>(service, clock));
    auto centre = mvlibrary::NotificationCentre::newCentre();
    mvlibrary::GameObjectServices services{centre, timers, std::make_shared<mvlibrary::Transitions>(tweens)};
    // These names must match the signals sent below, or the objects would not react to them.
    const mvlibrary::GameObjectNotifications signals{nullptr, "kPause", "kResume", "kStop", ""};
    std::vector<std::shared_ptr<Entity>> entities;
    const mv::Value tick = mv::Value([](mv::Args) {});
    for (int i = 0; i < state.range(0); ++i) {
        auto e = mvlibrary::MVGameObject::addFeaturesTo(services, std::make_shared<Entity>(), {}, signals);
        e->gameObject_start();
        // Nothing advances the clock or updates the service here, so the 500 ms timers do not fire
        // and the loop measures the signals alone.
        e->startTimer("shoot", 500, tick, 0);
        entities.push_back(std::move(e));
    }
    for (auto _ : state) {
        // Each pass pauses and then resumes, so the next one again finds running timers to pause.
        centre->notify("kPause");
        centre->notify("kResume");
    }
    // One item is one object paused and resumed, that is, two signals received.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    centre->notify("kStop");
}
BENCHMARK(PauseAndResumeGameObjectsBySignal)->Arg(1000);

}  // namespace
