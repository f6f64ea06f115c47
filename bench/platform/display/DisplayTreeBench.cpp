// One frame (update + render) of 500 images in nested groups through the display tree, next to the
// same 500 images drawn straight with SDL's renderer, both headless on the software renderer.
// BM_TreeVsDirect runs the two in the same iterations and reports their times and the ratio.

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/Sprite.h"
#include "platform/time/Clock.h"

#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace platform;

constexpr int kImages = 500;
constexpr const char* kImage = ZAVRU_RESOURCE_DIR "/assets/demo/chopper.png";

// 10 groups × 5 subgroups × 10 images, each image moving a little every frame.
struct TreeScene {
    Engine engine;
    std::vector<std::shared_ptr<Image>> images;
    TreeScene() {
        engine.renderer();
        for (int g = 0; g < 10; ++g) {
            auto outer = engine.display().newGroup();
            outer->x = 10 + g * 40;
            for (int s = 0; s < 5; ++s) {
                auto inner = engine.display().newGroup(outer.get());
                inner->y = 20 + s * 55;
                for (int i = 0; i < 10; ++i) {
                    auto img = engine.display().newImage(kImage, 32, 16, inner.get());
                    img->x = i * 3.0;
                    img->y = i * 4.0;
                    img->alpha = 0.9;
                    images.push_back(img);
                }
            }
        }
        engine.addFrameStep(FramePhase::EnterFrame, [this](double now) {
            const double dx = std::sin(now / 500);
            for (auto& img : images)
                img->x += dx;
        });
    }
    void frame() {
        engine.runFrame();
        engine.render();  // a headless frame is drawn only when asked for
        SDL_RenderFlush(engine.renderer().sdl());
    }
};

// The same pictures at the same places, kept in a plain array and drawn with SDL_RenderCopyF.
struct DirectScene {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* texture = nullptr;
    struct Sprite {
        float x, y;
    };
    std::vector<Sprite> sprites;
    double now = 0;
    DirectScene() {
        SDL_Surface* s = IMG_Load(kImage);
        texture = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureAlphaMod(texture, 230);
        for (int g = 0; g < 10; ++g) {
            for (int s = 0; s < 5; ++s) {
                for (int i = 0; i < 10; ++i)
                    sprites.push_back({10.0f + g * 40 + i * 3.0f, 20.0f + s * 55 + i * 4.0f});
            }
        }
    }
    ~DirectScene() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    void frame() {
        now += 1000.0 / 60;
        const float dx = static_cast<float>(std::sin(now / 500));
        for (auto& s : sprites)
            s.x += dx;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const auto& s : sprites) {
            // Centred at (x, y) like the images, 32 × 16 units at 2 pixels per unit.
            const SDL_FRect dst{(s.x - 16) * 2, (s.y - 8) * 2, 64, 32};
            SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
    }
};

void BM_DisplayTreeFrame(benchmark::State& state) {
    TreeScene scene;
    for (auto _ : state)
        scene.frame();
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_DisplayTreeFrame)->Unit(benchmark::kMillisecond);

void BM_DirectSdlFrame(benchmark::State& state) {
    DirectScene scene;
    for (auto _ : state)
        scene.frame();
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_DirectSdlFrame)->Unit(benchmark::kMillisecond);

void BM_TreeVsDirect(benchmark::State& state) {
    TreeScene tree;
    DirectScene direct;
    using Clock = std::chrono::steady_clock;
    double treeNs = 0, directNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tree.frame();
        const auto t1 = Clock::now();
        direct.frame();
        const auto t2 = Clock::now();
        treeNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        directNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tree_ms"] = treeNs / n / 1e6;
    state.counters["direct_ms"] = directNs / n / 1e6;
    state.counters["ratio"] = directNs > 0 ? treeNs / directNs : 0;
}
BENCHMARK(BM_TreeVsDirect)->Unit(benchmark::kMillisecond);

}  // namespace
