#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// A settings store in a documents folder of its own, holding 200 keys of the kinds the program keeps.
struct SettingsIn200Keys {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zavru-bench-settings-" + std::to_string(::getpid()));
    platform::Engine engine{platform::EngineOptions{.documentsDir = folder.string()}};
    std::shared_ptr<mvlibrary::MVSettingsFile> settings;

    SettingsIn200Keys() {
        std::filesystem::remove_all(folder);
        engine.globals().set("print", [](mv::Args) {});
        settings = mvlibrary::MVSettingsFile::of(engine);
        for (int i = 0; i < 200; ++i) {
            const std::string key = "kSetting" + std::to_string(i);
            switch (i % 4) {
            case 0:
                settings->write(key, i, true);
                break;
            case 1:
                settings->write(key, i % 8 == 1, true);
                break;
            case 2:
                settings->write(key, "value of " + key, true);
                break;
            default:
                settings->write(key, mv::record({{"level", i}, {"experience", i * 37.5}, {"day", 3}}), true);
            }
        }
        if (!settings->save()) throw std::runtime_error("the settings could not be saved");
    }
    ~SettingsIn200Keys() { std::filesystem::remove_all(folder); }
};

// One key written and the whole document saved safely (side file, flush, read back, rename, folder
// flush): what saving on every write costs. Real time, since most of it is waiting for the disk.
void SettingsWriteOneKeyWithSave(benchmark::State& state) {
    SettingsIn200Keys s;
    int n = 0;
    for (auto _ : state) {
        if (!s.settings->write("kDailyReward", ++n)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SettingsWriteOneKeyWithSave)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same write kept in memory (dontSave): the part of the cost above that is not the save.
void SettingsWriteOneKeyWithoutSave(benchmark::State& state) {
    SettingsIn200Keys s;
    int n = 0;
    for (auto _ : state)
        s.settings->write("kDailyReward", ++n, true);
}
BENCHMARK(SettingsWriteOneKeyWithoutSave);

}  // namespace
