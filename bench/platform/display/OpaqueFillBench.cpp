// A full-picture fill (960 × 640) on the software renderer: an opaque one, which is copied, next to
// one a shade short of opaque, which blends; and an opaque image stretched over the picture.

#include "platform/display/Renderer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace platform;

void fill(benchmark::State& state, float alpha) {
    auto r = Renderer::offscreen(960, 640);
    const Bounds all = Bounds::of(0, 0, 960, 640);
    for (auto _ : state) {
        r->fillRect(all, {}, Color{0.2f, 0.4f, 0.8f, alpha}, BlendMode::Normal);
        SDL_RenderFlush(r->sdl());
    }
}

void BM_OpaqueFullPictureFill(benchmark::State& state) {
    fill(state, 1);
}
BENCHMARK(BM_OpaqueFullPictureFill)->Unit(benchmark::kMicrosecond);

void BM_BlendedFullPictureFill(benchmark::State& state) {
    fill(state, 0.99f);
}
BENCHMARK(BM_BlendedFullPictureFill)->Unit(benchmark::kMicrosecond);

void BM_OpaqueImageOverThePicture(benchmark::State& state) {
    auto r = Renderer::offscreen(960, 640);
    Texture image(SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_RGB888));
    SDL_FillRect(image.surface(), nullptr, 0x336699);
    const Bounds all = Bounds::of(0, 0, 960, 640);
    for (auto _ : state) {
        r->drawTexture(image, nullptr, all, {}, {}, BlendMode::Normal, TextureFilter::Nearest);
        SDL_RenderFlush(r->sdl());
    }
}
BENCHMARK(BM_OpaqueImageOverThePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
