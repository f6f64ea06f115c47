#include "mvlibrary/economy/MVCredits.h"
#include "platform/app/Engine.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A gem taken during a run: addCredits with its save, on the game's document of three balances.
// Goal: at most 2 ms per call, well inside the 16.7 ms frame it runs in.
void BM_AddCreditsWithSave(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zavru-bench-credits-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        platform::Engine engine{platform::EngineOptions{.documentsDir = folder.string()}};
        engine.globals().set("print", [](mv::Args) {});
        auto credits = std::make_shared<mvlibrary::MVCredits>(
            mvlibrary::MVTableToFile::of(engine),
            mv::record({{"kCreditSoftCurrency", 500}, {"kCreditHardCurrency", 1}, {"kCreditNoAds", 0}}),
            nullptr, nullptr);
        (void)credits->init();
        for (auto _ : state)
            benchmark::DoNotOptimize(credits->addCredits("kCreditHardCurrency", 1));
        if (!credits->lastSaveSucceeded()) state.SkipWithError("the save failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AddCreditsWithSave)->Unit(benchmark::kMillisecond);

}  // namespace
