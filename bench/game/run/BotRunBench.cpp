// The bot's whole run, headless, as the program plays it from the committed input script: the way
// in through the home screen and the tutorial, then three minutes of the run (10 800 frames) and one
// screenshot at the end. Goal: at most 3 s wall time in the release build.

#include "game/app/EntrySequence.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The frames of the way in that the play-tests give before the run's own seconds.
constexpr int kWayInFrames = 420;

void BM_BotRun180s(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zavru-bot-run-bench";
    const std::string frames = std::to_string(kWayInFrames + 180 * 60);
    const std::string script = std::string(ZAVRU_SOURCE_DIR) + "/tests/e2e/scripts/bot-seed1.json";
    const std::string shot = (dir / "end.png").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string documents = (dir / "D").string();
        const std::vector<std::string_view> args = {
            "--headless", "--seed", "1",           "--size",  "960x640",      "--input", script,
            "--frames",   frames,   "--documents", documents, "--screenshot", shot};
        const auto parsed = platform::parseCommandLine(args);
        if (!parsed.options) {
            state.SkipWithError(parsed.error.c_str());
            break;
        }
        state.ResumeTiming();
        const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR,
                                            [](platform::Engine& engine) { game::runEntrySequence(engine); });
        benchmark::DoNotOptimize(rc);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BotRun180s)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
