// One frame of a busy run: 300 animated sprites of one sheet, 100 running tweens and 200 pending
// timers, headless. The frame's update (timers, tweens, sprite animation, "enterFrame") and its
// render on the software renderer are measured separately.

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/display/Sprite.h"
#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Eight 16 × 16 frames side by side, each a square of its own colour with a transparent border.
std::string writeSheet(const fs::path& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 128, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0);
    for (int f = 0; f < 8; ++f) {
        // The 2-pixel inset leaves the transparent border inside each 16-pixel cell. For f = 3 the
        // square covers x 50 to 61 of the cell 48 to 63.
        const SDL_Rect r{f * 16 + 2, 2, 12, 12};
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, 255, static_cast<Uint8>(f * 32), 64, 255));
    }
    const std::string path = (dir / "bench-sheet.png").string();
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

// Describes the picture that writeSheet draws, so the two must change together: each record gives
// the 12 × 12 coloured square, and its source fields place that square back in the full 16 × 16
// frame.
mv::TablePtr sheetRecord() {
    auto frames = mv::table();
    for (int f = 0; f < 8; ++f) {
        auto frame = mv::record({{"x", f * 16 + 2}, {"y", 2}, {"width", 12}, {"height", 12}});
        frame->set("sourceX", 2);  // trimmed, as the packer leaves most frames
        frame->set("sourceY", 2);
        frame->set("sourceWidth", 16);
        frame->set("sourceHeight", 16);
        frames->append(frame);
    }
    return mv::record({{"frames", frames}, {"sheetContentWidth", 128}, {"sheetContentHeight", 16}});
}

// The clock comes from the engine, so the engine has to be declared before the two services that
// take it, and it is destroyed after them. The callbacks keep a pointer to the scene, which
// therefore has to stay at one address.
struct BusyScene {
    // The process id keeps two benchmark programs running at once from writing and deleting each
    // other's sheet.
    fs::path dir = fs::temp_directory_path() / ("zavru-sprite-bench-" + std::to_string(::getpid()));
    Engine engine;
    TimerService timers{engine.clock()};
    TweenService tweens{engine.clock()};
    std::vector<std::shared_ptr<Sprite>> sprites;
    int fired = 0;

    BusyScene() {
        fs::create_directories(dir);
        engine.addFrameStep(FramePhase::Timers, [this](double now) { timers.update(now); });
        engine.addFrameStep(FramePhase::Tweens, [this](double now) { tweens.update(now); });
        // writeSheet saves its file while this call's arguments are evaluated, so the directory
        // has to exist by now.
        auto sheet = engine.display().newImageSheet(writeSheet(dir), *sheetRecord());
        for (int i = 0; i < 300; ++i) {
            SpriteSequence fly;
            fly.name = "fly";
            fly.start = 1;
            fly.count = 8;
            // Five different times, 300 to 500 in steps of 50, keep the sprites from changing
            // frame in lockstep.
            fly.time = 300 + (i % 5) * 50;
            auto s = engine.display().newSprite(sheet, {fly});
            // Lays the sprites out 30 to a row in ten rows: sprite 31 is in column 1 of row 1, at
            // (24, 38).
            s->x = 8 + (i % 30) * 16;
            s->y = 8 + (i / 30) * 30;
            if (i % 10 == 0) s->addEventListener("sprite", [this](mv::Args) { ++fired; });
            s->play();
            sprites.push_back(s);
        }
        for (int i = 0; i < 100; ++i) {
            TweenParams p;
            p.time = 400 + i * 10;
            p.iterations = -1;
            p.transition = easing::inOutSine;
            // The target is relative to each sprite's own row, so a sprite that starts at y = 38
            // heads for 58.
            p.set("y", sprites[i]->y + 20).set("alpha", 0.5);
            tweens.to(sprites[i], p);
        }
        for (int i = 0; i < 200; ++i) {
            // Ten timers (i = 0, 20, ... 180) get delays of 100 to 280 ms and do fire. The other
            // 190 wait 1e9 ms, over eleven days, and so remain a pending load.
            const double delay = i % 20 == 0 ? 100 + i : 1e9;
            timers.start(
                delay, [this](mv::Args) { ++fired; }, 0);
        }
    }
    ~BusyScene() { fs::remove_all(dir); }
};

// No renderer is made, so runFrame is the update alone.
void BM_SpritesUpdate(benchmark::State& state) {
    BusyScene scene;
    for (auto _ : state)
        scene.engine.runFrame();
    benchmark::DoNotOptimize(scene.fired);
    // The counts are taken after the loop, so they show whether the intended load was still alive
    // at the end of the measurement.
    state.counters["sprites"] = static_cast<double>(scene.engine.display().spriteAnimator().playingCount());
    state.counters["tweens"] = static_cast<double>(scene.tweens.activeCount());
    state.counters["timers"] = static_cast<double>(scene.timers.activeCount());
}
BENCHMARK(BM_SpritesUpdate)->Unit(benchmark::kMicrosecond);

void BM_SpritesRender(benchmark::State& state) {
    BusyScene scene;
    // Ten untimed updates move the sprites and tweens off their starting state. The loop then
    // draws that same state again and again, with no update in the measured time.
    scene.engine.runFrames(10);
    for (auto _ : state) {
        scene.engine.render();
        // SDL may queue draw commands, and the flush makes their cost fall inside the iteration
        // that issued them.
        SDL_RenderFlush(scene.engine.renderer().sdl());
    }
}
BENCHMARK(BM_SpritesRender)->Unit(benchmark::kMicrosecond);

}  // namespace
