// One frame of a staged run, headless, every phase but drawing: the sliding background, the walls
// and the despawner, three columns, the player's chopper firing with its magnet, eight enemies on
// station joints, and at least thirty enemies, bullets and pickups in all, two of the pickups pulled
// by the magnet. The field is staged anew every 30 frames (outside the timing), so bullets and
// pickups never run out. Goal: at most 1 ms per frame in the release build. The argument is the
// load: 3 adds twice the staged entities again (more enemies on stations, coins and enemy shots).

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "tests/game/run/StagedField.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

void BM_StagedField(benchmark::State& state) {
    const auto documents = std::filesystem::temp_directory_path() / "zavru-staged-field-bench";
    std::filesystem::create_directories(documents);
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.string(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    // As in a run: the game's sounds are loaded before it starts; what the player prints is not timed.
    engine.globals().set("print", mv::Value([](mv::Args) {}));
    const mv::TablePtr audio = mvlibrary::requireConfig(engine, "MVAudioConfig").table();
    mvlibrary::MVAudio::of(engine)->loadSoundGroup(audio->table("groups")->get("kGameSoundGroup"));
    engine.physics().start();
    std::size_t entities = 0, frames = 0;
    auto field = std::make_unique<staged::Field>(staged::stage(engine));
    const auto restage = [&] {
        field->stop();
        engine.runFrames(1);
        field = std::make_unique<staged::Field>(staged::stage(engine));
        staged::fire(engine, *field);
        staged::thicken(engine, *field, static_cast<int>((state.range(0) - 1) * field->entities() / 3));
        field->player->weapon->gameObject_start();
        engine.runFrames(2);  // the magnet takes its two pickups
    };
    restage();
    for (auto _ : state) {
        engine.runFrame();
        entities += field->entities();
        if (++frames % 30 == 0) {
            state.PauseTiming();
            restage();
            state.ResumeTiming();
        }
    }
    state.counters["entities"] =
        benchmark::Counter(static_cast<double>(entities) / static_cast<double>(frames));
    field->stop();
    std::filesystem::remove_all(documents);
}
BENCHMARK(BM_StagedField)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
