// Time to first playable audio of a music track: loading the title music and starting it, as the
// program does at start-up. Decoding the track whole at load is measured beside it for comparison.
// Goal: a load and play well under 1 ms, so the start does not wait for the music.

#include "platform/media/Audio.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

const std::string kTitleMusic = std::string(ZAVRU_RESOURCE_DIR) + "/assets/Sounds/mus_zavru_menu_loop.mp3";

void MusicLoadAndPlay(benchmark::State& state) {
    platform::ManualClock clock;
    platform::Audio audio(clock, {.headless = true});
    for (auto _ : state) {
        auto music = audio.loadStream(kTitleMusic);
        if (!music || audio.play(music, {.loops = -1}).channel == 0) {
            state.SkipWithError("the music did not play");
            break;
        }
        state.PauseTiming();
        audio.dispose(music);
        state.ResumeTiming();
    }
}
BENCHMARK(MusicLoadAndPlay)->Unit(benchmark::kMicrosecond);

void MusicDecodedWhole(benchmark::State& state) {
    platform::ManualClock clock;
    platform::Audio audio(clock, {.headless = true});
    for (auto _ : state) {
        auto music = audio.loadStream(kTitleMusic);
        if (!music) {
            state.SkipWithError("the music did not load");
            break;
        }
        benchmark::DoNotOptimize(audio.samples(music).size());
        state.PauseTiming();
        audio.dispose(music);
        state.ResumeTiming();
    }
}
BENCHMARK(MusicDecodedWhole)->Unit(benchmark::kMicrosecond);

}  // namespace
