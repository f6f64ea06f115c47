// Drawing through a mask on the software renderer: a group as large as the content area (960 × 640
// pixels) with a full-size mask, and a small one the size of a value bar. A frame that changes the
// group draws it into a layer, reads it back, applies the mask on the CPU and blends the layer; an
// unchanged one copies the masked picture kept from before. Args: the renderer's savings off or on
// (0/1: as drawn before the pictures were kept, and now), the group unchanged or changing (0/1: one
// stripe moves every frame).

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// A white ellipse on black, w × h pixels.
std::string writeMask(const fs::path& path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            row[x] = dx * dx + dy * dy <= 0.25 ? 0xffffffffu : 0xff000000u;
        }
    }
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
    return path.string();
}

void maskedGroupFrame(benchmark::State& state, double w, double h) {
    const fs::path dir = fs::temp_directory_path() / ("zavru-mask-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Engine engine;
    auto group = engine.display().newGroup();
    group->x = 240;
    group->y = 160;
    for (int i = 0; i < 10; ++i) {
        auto r = engine.display().newRect((i - 4.5) * w / 10, 0, w / 10, h, group.get());
        r->setFillColor(i / 10.0, 0.5, 1 - i / 10.0);
    }
    group->mask =
        engine.display().newMask(writeMask(dir / "mask.png", static_cast<int>(w), static_cast<int>(h)));
    engine.renderer().setSavings(state.range(0) != 0);
    const bool changing = state.range(1) != 0;
    const auto stripe = group->child(0);
    engine.render();
    engine.render();
    for (auto _ : state) {
        if (changing) stripe->y = stripe->y == 0 ? 1 : 0;
        engine.render();
        SDL_RenderFlush(engine.renderer().sdl());
    }
    fs::remove_all(dir);
}

void BM_MaskedGroupFullScreen(benchmark::State& state) {
    maskedGroupFrame(state, 480, 320);
}
BENCHMARK(BM_MaskedGroupFullScreen)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_MaskedGroupBar(benchmark::State& state) {
    maskedGroupFrame(state, 160, 16);
}
BENCHMARK(BM_MaskedGroupBar)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
