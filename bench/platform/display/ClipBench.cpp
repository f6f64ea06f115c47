// Drawing through a group's clip rectangle on the software renderer: a group as large as the content
// area (960 × 640 pixels) clipped to itself, beside the same group unclipped. The goal: a clip costs
// next to nothing, where a mask of that size costs milliseconds (MaskBench.cpp).

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace platform;

void groupFrame(benchmark::State& state, bool clipped) {
    Engine engine;
    auto group = engine.display().newGroup();
    group->x = 240;
    group->y = 160;
    for (int i = 0; i < 10; ++i) {
        auto r = engine.display().newRect((i - 4.5) * 48, 0, 48, 320, group.get());
        r->setFillColor(i / 10.0, 0.5, 1 - i / 10.0);
    }
    if (clipped) group->clip = Bounds::of(-230, -150, 230, 150);
    engine.render();
    for (auto _ : state) {
        engine.render();
        SDL_RenderFlush(engine.renderer().sdl());
    }
}

void BM_ClippedGroupFullScreen(benchmark::State& state) {
    groupFrame(state, true);
}
BENCHMARK(BM_ClippedGroupFullScreen)->Unit(benchmark::kMicrosecond);

void BM_UnclippedGroupFullScreen(benchmark::State& state) {
    groupFrame(state, false);
}
BENCHMARK(BM_UnclippedGroupFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
