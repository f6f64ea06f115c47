// The style factory's hot paths, headless at 960 × 640 on the software renderer:
// - a frame whose texts change against the same frame unchanged (µs per changed text, by size,
//   plain and shadowed), and the screen's mix of 10 shadowed texts (half at 28) and 3 counters
//   changing every frame (ms above the unchanged frame; goal at most 1 ms);
// - a frame of ten texts that stay as they are, plain and shadowed;
// - newImage of a cached sheet frame against util::imageFromImageSheet directly (goal at most 1.3×).

#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/Renderer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

platform::EngineOptions options() {
    platform::EngineOptions o;
    o.resourceDir = ZAVRU_RESOURCE_DIR;
    return o;
}

mv::TablePtr textStyle(double size, bool shadowed) {
    auto style = mv::record({{"font", ZAVRU_RESOURCE_DIR "/assets/Fonts/Galmuri7Zero-Regular.ttf"},
                             {"size", size},
                             {"color", mv::list({1, 1, 1, 1})}});
    if (shadowed) {
        style->set(
            "shadowStyle",
            mv::record({{"font", style->get("font")}, {"size", size}, {"color", mv::list({0, 0, 0, 1})}}));
        style->set("shadowOffset", mv::record({{"x", 1}, {"y", 1}}));
    }
    return style;
}

struct TextScene {
    platform::Engine engine{options()};
    std::shared_ptr<mvlibrary::MVStyle> style;
    std::vector<std::shared_ptr<mvlibrary::ShadowText>> texts;
    std::vector<std::shared_ptr<mvlibrary::UpdatableText>> counters;
    int tick = 0;

    TextScene() {
        engine.globals().set("print", mv::Value([](mv::Args) {}));
        engine.renderer();
        style = mvlibrary::MVStyle::of(engine);
    }
    void addText(double size, bool shadowed, double x, double y) {
        texts.push_back(style->newText(mv::record(
            {{"style", textStyle(size, shadowed)}, {"label", "SCORE 000000"}, {"x", x}, {"y", y}})));
    }
    void addCounter(double x, double y) {
        counters.push_back(
            style->newUpdatableText(mv::record({{"style", textStyle(14, true)}, {"x", x}, {"y", y}})));
    }
    // Draws one frame; with `change`, every text and counter shows a new number first.
    Clock::duration frame(bool change) {
        const auto start = Clock::now();
        if (change) {
            ++tick;
            for (auto& t : texts)
                t->setText("SCORE " + std::to_string(100000 + tick));
            for (auto& c : counters)
                c->setValue(tick * 7.0);
        }
        engine.runFrame();
        SDL_RenderFlush(engine.renderer().sdl());
        return Clock::now() - start;
    }
};

// Args: font size, shadowed (0/1). Ten texts per frame.
void BM_ChangedText(benchmark::State& state) {
    TextScene scene;
    const double size = static_cast<double>(state.range(0));
    for (int i = 0; i < 10; ++i)
        scene.addText(size, state.range(1) != 0, 60 + (i % 2) * 200, 20 + i * 28);
    scene.frame(true);
    double changed = 0, unchanged = 0;
    for (auto _ : state) {
        changed += microseconds(scene.frame(true));
        unchanged += microseconds(scene.frame(false));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_changed_text"] = (changed - unchanged) / n / 10;
    state.counters["unchanged_frame_us"] = unchanged / n;
}
BENCHMARK(BM_ChangedText)->ArgsProduct({{8, 14, 28}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A frame of ten texts at 14 that stay as they are, plain or black-shadowed (0/1): a shadowed text
// is drawn once into a picture of its own and copied while it does not change (goal: shadowed at
// most 1.5× plain). The second argument turns the renderer's savings off or on (0/1): off, every
// copy is drawn every frame, as before.
void BM_UnchangedTexts(benchmark::State& state) {
    TextScene scene;
    scene.engine.renderer().setSavings(state.range(1) != 0);
    for (int i = 0; i < 10; ++i)
        scene.addText(14, state.range(0) != 0, 60 + (i % 2) * 200, 20 + i * 28);
    scene.engine.runFrame();
    scene.engine.render();  // the pictures are kept from the second frame on
    scene.engine.render();
    for (auto _ : state) {
        scene.engine.render();
        SDL_RenderFlush(scene.engine.renderer().sdl());
    }
}
BENCHMARK(BM_UnchangedTexts)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The goal: 10 shadowed texts, half at size 28, and 3 counters changing every frame.
void BM_ScreenOfChangingTexts(benchmark::State& state) {
    TextScene scene;
    for (int i = 0; i < 10; ++i)
        scene.addText(i % 2 ? 28 : 14, true, 60 + (i % 2) * 200, 20 + i * 28);
    for (int i = 0; i < 3; ++i)
        scene.addCounter(400, 40 + i * 40);
    scene.frame(true);
    double changed = 0, unchanged = 0;
    for (auto _ : state) {
        changed += microseconds(scene.frame(true));
        unchanged += microseconds(scene.frame(false));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["extra_ms"] = (changed - unchanged) / n / 1000;
    state.counters["unchanged_frame_us"] = unchanged / n;
}
BENCHMARK(BM_ScreenOfChangingTexts)->Unit(benchmark::kMicrosecond);

// newImage of a frame whose sheet is cached, against the utility it stands on; each image is
// removed again so both loops work on the same tree.
void BM_NewImageVsDirect(benchmark::State& state) {
    platform::Engine engine{options()};
    engine.globals().set("print", mv::Value([](mv::Args) {}));
    const auto style = mvlibrary::MVStyle::of(engine);
    const std::string sheetPath = "assets/ScreenGame/ScreenGame-sheet.png";
    const std::string info = "assets.ScreenGame.ScreenGame-sheet";
    const auto ref = mv::record({{"name", "coin_01"}, {"imageSheet", sheetPath}, {"sheetInfo", info}});
    auto keep = style->newImage(ref);  // keeps the sheet in the cache
    const auto sheet = mvlibrary::util::newImageSheet(engine, sheetPath, mv::Value(info)).sheet;
    const mv::Value infoValue(info), name("coin_01");
    double viaStyle = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        style->newImage(ref)->removeSelf();
        auto t1 = Clock::now();
        mvlibrary::util::imageFromImageSheet(engine, sheet, infoValue, name)->removeSelf();
        auto t2 = Clock::now();
        viaStyle += microseconds(t1 - t0);
        direct += microseconds(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["newImage_us"] = viaStyle / n;
    state.counters["direct_us"] = direct / n;
    state.counters["ratio"] = viaStyle / direct;
}
BENCHMARK(BM_NewImageVsDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
