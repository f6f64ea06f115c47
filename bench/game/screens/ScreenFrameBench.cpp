// One drawn frame of five screens of the game, headless on the software renderer at 960 × 640: the
// home, the pre-game screen, the run at its last wave, the results and the coin shop. Each screen is
// reached as the screen catalogue reaches it (the committed input scripts, seed 1, the catalogue's
// clock), and its frame is drawn again and again while the game stands still, next to the same
// images drawn at the same places straight through SDL in the same run: the frame is recorded once,
// drawn plainly (each image and text once where it is, masked objects unmasked), and those calls are
// replayed with SDL's own functions.
// Each screen is played to once, so the iterations are fixed; times are the thread's CPU time.
// Counters: ratio (the display tree's frame against the direct one; goal at most 1.2), tree_ms and
// direct_ms, overdraw (pixels the frame drew against the picture's own), calls (drawing calls that
// reached SDL) and skipped (calls and groups left out as unseen); the unsaved_ figures are the same
// frame drawn with the renderer's savings off (everything drawn, nothing kept), as it was drawn before.

#include "game/app/EntrySequence.h"
#include "game/run/Game.h"
#include "game/run/ScreenGame.h"
#include "game/run/Vehicle.h"
#include "game/run/WavesIterator.h"
#include "game/run/WavesManager.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/display/Renderer.h"
#include "platform/io/Files.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The thread's own CPU time in ns: on a shared machine, wall time counts the other processes too.
double cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr const char* kLoopScript = "tests/e2e/scripts/loop.json";
constexpr const char* kBotScript = "tests/e2e/scripts/bot-seed1.json";
constexpr const char* kClock = "2026-03-02T10:00:00";  // the screen catalogue's

// The frame at which the k-th touch of a script begins (counting from 1), or 0.
unsigned long long touchFrame(const char* script, int k) {
    const auto text = platform::files::read((fs::path(ZAVRU_SOURCE_DIR) / script).string());
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    if (!doc || !doc->isTable()) return 0;
    const mv::TablePtr events = doc->table()->has("events") ? doc->table()->table("events") : doc->table();
    int seen = 0;
    for (const mv::Value& e : events->items()) {
        if (e.isTable() && e.table()->string("type") == "touch" && e.table()->string("phase") == "began" &&
            ++seen == k)
            return static_cast<unsigned long long>(e.table()->number("frame"));
    }
    return 0;
}

game::run::Game* gameOf(platform::Engine& engine) {
    auto scene = std::dynamic_pointer_cast<game::run::ScreenGame>(engine.scenes().currentScene());
    return scene && scene->game ? scene->game.get() : nullptr;
}

// Times the frame at `frame` of the scripted run against its direct replay.
void measure(benchmark::State& state, const char* script, unsigned long long frame,
             const std::function<void(platform::Engine&)>& prepare = {}) {
    if (frame == 0) {
        state.SkipWithError("the script has no such touch");
        return;
    }
    const fs::path documents = fs::temp_directory_path() / ("zavru-screen-bench-" + std::to_string(frame));
    fs::remove_all(documents);
    fs::create_directories(documents);
    const std::string frames = std::to_string(frame), input = (fs::path(ZAVRU_SOURCE_DIR) / script).string();
    const std::string documentsArg = documents.string();
    const std::vector<std::string_view> args = {"--headless", "--size",      "960x640",   "--seed", "1",
                                                "--frames",   frames,        "--input",   input,    "--clock",
                                                kClock,       "--documents", documentsArg};
    const auto parsed = platform::parseCommandLine(args);
    if (!parsed.options) {
        state.SkipWithError(parsed.error.c_str());
        return;
    }
    bool measured = false;
    platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        engine.globals().set("print", mv::Value([](mv::Args) {}));
        game::runEntrySequence(engine);
        if (prepare) prepare(engine);
        engine.addFrameStep(platform::FramePhase::Render, [&](double) {
            if (engine.frameCount() != frame) return;
            platform::Renderer& r = engine.renderer();
            const platform::Group& stage = *engine.stage();
            // The frame as the tree draws it plainly: the images themselves, for the direct replay.
            std::vector<platform::DrawCall> calls;
            r.record(&calls);
            r.render(stage);
            r.record(nullptr);
            SDL_RenderFlush(r.sdl());
            r.setSavings(false);
            r.render(stage);
            const double unsavedPixels = r.stats().pixels;
            r.setSavings(true);
            r.render(stage);  // the kept pictures are made over the first two frames
            r.render(stage);
            SDL_RenderFlush(r.sdl());
            double treeNs = 0, unsavedNs = 0, directNs = 0;
            for (auto _ : state) {
                const double t0 = cpuNs();
                r.render(stage);
                SDL_RenderFlush(r.sdl());
                const double t1 = cpuNs();
                // The frame as it was drawn before the renderer left out the unseen and kept the unchanged.
                r.setSavings(false);
                r.render(stage);
                SDL_RenderFlush(r.sdl());
                r.setSavings(true);
                const double u1 = cpuNs();
                unsavedNs += u1 - t1;
                SDL_RenderSetClipRect(r.sdl(), nullptr);
                SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 255);
                SDL_RenderClear(r.sdl());
                platform::Renderer::replay(r.sdl(), calls);
                SDL_RenderFlush(r.sdl());
                const double t2 = cpuNs();
                treeNs += t1 - t0;
                directNs += t2 - u1;
            }
            r.render(stage);  // the stats of one frame of the tree
            SDL_RenderFlush(r.sdl());
            const double n = static_cast<double>(state.iterations());
            const auto& m = r.metrics();
            state.counters["tree_ms"] = treeNs / n / 1e6;
            state.counters["direct_ms"] = directNs / n / 1e6;
            state.counters["ratio"] = directNs > 0 ? treeNs / directNs : 0;
            state.counters["unsaved_ms"] = unsavedNs / n / 1e6;
            state.counters["unsaved_ratio"] = directNs > 0 ? unsavedNs / directNs : 0;
            const double picture = static_cast<double>(m.pixelWidth) * m.pixelHeight;
            state.counters["overdraw"] = r.stats().pixels / picture;
            state.counters["unsaved_overdraw"] = unsavedPixels / picture;
            state.counters["calls"] = r.stats().calls;
            state.counters["skipped"] = r.stats().skipped;
            state.counters["direct_calls"] = static_cast<double>(calls.size());
            measured = true;
        });
    });
    fs::remove_all(documents);
    if (!measured) state.SkipWithError("the run ended before the screen's frame");
}

// The catalogue's moments: the settled frame before the touch that leaves the screen.
void BM_HomeScreenFrame(benchmark::State& state) {
    measure(state, kLoopScript, touchFrame(kLoopScript, 1) - 2);
}
BENCHMARK(BM_HomeScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_PreGameScreenFrame(benchmark::State& state) {
    measure(state, kLoopScript, touchFrame(kLoopScript, 51) - 1);
}
BENCHMARK(BM_PreGameScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ResultsScreenFrame(benchmark::State& state) {
    measure(state, kLoopScript, touchFrame(kLoopScript, 50) - 1);
}
BENCHMARK(BM_ResultsScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_CoinShopScreenFrame(benchmark::State& state) {
    measure(state, kLoopScript, touchFrame(kLoopScript, 54) - 1);
}
BENCHMARK(BM_CoinShopScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

// The bot's run: ten seconds after the way in, the waves step on to the last of the default
// progression; the chopper is kept whole and the field filled for twenty seconds.
void BM_LastWaveScreenFrame(benchmark::State& state) {
    constexpr unsigned long long kLastWaveFrom = 420 + 600, kFilled = kLastWaveFrom + 20 * 60;
    measure(state, kBotScript, kFilled, [](platform::Engine& engine) {
        engine.addFrameStep(platform::FramePhase::Input, [&engine](double) {
            game::run::Game* g = gameOf(engine);
            if (!g || !g->player) return;
            g->player->invulnerable = true;
            if (engine.frameCount() != kLastWaveFrom || !g->wavesManager) return;
            const std::size_t steps = game::run::WavesIterator::defaultProgression(engine)->length();
            for (std::size_t i = 1; i < steps; ++i)
                g->wavesManager->beginWave();
        });
    });
}
BENCHMARK(BM_LastWaveScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
