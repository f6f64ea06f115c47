// The program's start-up in process, release build. `zavru --headless --frames 1` as the program runs
// it (the command line to the first frame and the program's end, with saves from an earlier run and on
// a first launch), and the entry sequence to the first frame drawn. Goal: the whole process at most
// 100 ms; loading the program's shared libraries comes on top of what is measured here (about 30 ms,
// `perf stat zavru --version`).

#include "game/app/EntrySequence.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/display/Renderer.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void quietEntrySequence(platform::Engine& engine) {
    engine.globals().set("print", mv::Value([](mv::Args) {}));
    game::runEntrySequence(engine);
}

void BM_ProgramStartUp(benchmark::State& state) {
    const bool firstLaunch = state.range(0) == 1;
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "zavru-startup-bench";
    std::filesystem::remove_all(base);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path documents = base / (firstLaunch ? std::to_string(run++) : "saves");
        state.ResumeTiming();
        platform::CommandLine cl;
        cl.headless = true;
        cl.frames = 1;
        cl.documents = documents.string();
        if (platform::runProgram(cl, ZAVRU_RESOURCE_DIR, quietEntrySequence) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_ProgramStartUp)->ArgName("firstLaunch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The engine made, the entry sequence run, and the first frame run and drawn.
void BM_EntryToFirstDrawnFrame(benchmark::State& state) {
    const std::filesystem::path documents = std::filesystem::temp_directory_path() / "zavru-entry-bench";
    std::filesystem::create_directories(documents);
    for (auto _ : state) {
        auto engine = std::make_unique<platform::Engine>(
            platform::EngineOptions{.documentsDir = documents.string(), .resourceDir = ZAVRU_RESOURCE_DIR});
        engine->renderer();
        quietEntrySequence(*engine);
        engine->runFrame();
        engine->render();
        state.PauseTiming();  // the engine's end is not the start-up's
        engine.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(documents);
}
BENCHMARK(BM_EntryToFirstDrawnFrame)->Unit(benchmark::kMillisecond);

}  // namespace
