// The scroll list, headless at 960 × 640 on the software renderer, 1000 cards against 10 (each a
// sheet frame and a text, 80 wide):
// - a frame (update and render) while a script drags the list and it coasts in momentum mode
//   (goal: 1000 cards cost at most 1.5× 10);
// - building a lazy list and drawing its first frame (goal: at most 1.5× for 1000).

#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/Renderer.h"
#include "platform/input/Input.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

namespace {

platform::EngineOptions options() {
    platform::EngineOptions o;
    o.resourceDir = ZAVRU_RESOURCE_DIR;
    return o;
}

struct ListScene {
    platform::Engine engine{options()};
    std::shared_ptr<mvlibrary::MVStyle> style;
    std::shared_ptr<mvlibrary::ScrollList> list;
    mv::TablePtr textStyle = mv::record({{"size", 10}, {"color", mv::list({1, 1, 1, 1})}});
    mv::TablePtr frame = mv::record({{"name", "box_corner_topleft"},
                                     {"imageSheet", "assets/ContentSettings/ContentSettings-sheet.png"},
                                     {"sheetInfo", "assets.ContentSettings.ContentSettings-sheet"}});

    ListScene() {
        engine.globals().set("print", mv::Value([](mv::Args) {}));
        engine.renderer();
        style = mvlibrary::MVStyle::of(engine);
    }
    void build(int cards) {
        mvlibrary::ScrollListParams p;
        p.numItems = cards;
        p.centerX = 240;
        p.centerY = 160;
        p.xOffset = 10;
        p.disableFocus = true;
        p.initialFocus = cards / 2;
        p.itemCallback = [this](int index, int) {
            auto card = std::make_shared<platform::Group>();
            auto image = style->newImage(frame);
            image->setWidth(80);
            image->setHeight(60);
            card->insert(image);
            card->insert(style->newText(
                mv::record({{"style", textStyle}, {"label", "card " + std::to_string(index)}})));
            return card;
        };
        list = mvlibrary::MVScrollList::newHorizontalScrollList(engine, p);
        engine.stage()->insert(list);
    }
};

// 40 frames of a drag, then 40 of coasting, one way and then back. With a second argument of 1 every
// card is loaded first (the list was scrolled from end to end), so the items group holds them all.
// The third turns the renderer's savings off or on (0/1): off, the cards beyond the picture are walked
// and drawn too, as before groups wholly outside it were left out. render_ms is the drawing alone.
void BM_ScrollListFrame(benchmark::State& state) {
    ListScene scene;
    scene.engine.renderer().setSavings(state.range(2) != 0);
    const int cards = static_cast<int>(state.range(0));
    scene.build(cards);
    if (state.range(1) != 0) {
        scene.list->focusOnItem(cards);
        scene.list->focusOnItem(1);
        scene.list->focusOnItem(cards / 2);
    }
    auto& input = scene.engine.input();
    int frame = 0;
    std::chrono::steady_clock::duration drawing{};
    double finger = 240;
    int direction = -1;
    for (auto _ : state) {
        const int phase = frame % 80;
        if (phase == 0) input.touch("began", finger, 160, 1);
        if (phase > 0 && phase < 40) {
            finger += 4 * direction;
            input.touch("moved", finger, 160, 1);
        }
        if (phase == 40) {
            input.touch("ended", finger, 160, 1);
            direction = -direction;
        }
        scene.engine.runFrame();
        // Headless frames are drawn only when read: draw each one, as a window would.
        const auto drawn = std::chrono::steady_clock::now();
        scene.engine.render();
        drawing += std::chrono::steady_clock::now() - drawn;
        ++frame;
    }
    state.counters["loaded"] = static_cast<double>(scene.list->itemsGroup->numItemsLoaded());
    state.counters["render_ms"] = std::chrono::duration<double, std::milli>(drawing).count() / frame;
}
BENCHMARK(BM_ScrollListFrame)->ArgsProduct({{10, 1000}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ScrollListBuildAndFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<ListScene>();
        state.ResumeTiming();
        scene->build(static_cast<int>(state.range(0)));
        scene->engine.runFrame();
        scene->engine.render();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollListBuildAndFirstFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
