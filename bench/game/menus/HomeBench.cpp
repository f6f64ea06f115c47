// The home content, headless over the program's start-up: building it (the title, the four title
// vehicles, the sky and the clouds; goal at most 8 ms, half a frame, so the scene change never
// stutters) and one frame of the idle home after its title (goal at most 0.3 ms), release build.

#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Home {
    explicit Home(const std::string& name)
        : documents(std::filesystem::temp_directory_path() / name),
          engine(platform::EngineOptions{
              .documentsDir = (std::filesystem::create_directories(documents), documents.string()),
              .resourceDir = ZAVRU_RESOURCE_DIR}) {
        engine.globals().set("print", mv::Value([](mv::Args) {}));
        game::StartupCalls calls = game::programStartupCalls(engine);
        calls.gotoSceneWithLoading = nullptr;
        game::runEntrySequence(engine, calls);
        stack = mvlibrary::MVContentStack::create(engine);
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }
    ~Home() {
        stack->gameObject_stop();
        std::filesystem::remove_all(documents);
    }
    std::filesystem::path documents;
    platform::Engine engine;
    std::shared_ptr<mvlibrary::MVContentStack> stack;
};

void BM_BuildHomeContent(benchmark::State& state) {
    Home home("zavru-home-build-bench");
    const mv::Value path(std::string(game::homeContentZekFile));
    home.stack->popAllContents();
    home.stack->pushContent(path);  // the first build loads the sheets; scenes after it are timed
    home.stack->popAllContents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(home.stack->pushContent(path));
        state.PauseTiming();
        home.stack->popAllContents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildHomeContent)->Unit(benchmark::kMillisecond);

void BM_IdleHomeFrame(benchmark::State& state) {
    Home home("zavru-home-frame-bench");
    home.stack->pushContentAndStart(mv::Value(std::string(game::homeContentZekFile)));
    home.engine.runFrames(240);  // past the title's 2.6 s and the choppers' flight
    for (auto _ : state)
        home.engine.runFrame();
}
BENCHMARK(BM_IdleHomeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
