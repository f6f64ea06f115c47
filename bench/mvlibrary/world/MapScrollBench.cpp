// A map of 1000 elements (40 × 25 frames of 48 units), headless at 960 × 640, flung again and again:
// under the map scroller (all 1000 live), and under the big-map scroller with the map element
// manager streaming only the elements within reach. Each measures one frame's update (the fling's
// move, and the streaming) and one frame's render; the last renders only the elements in the view,
// the baseline the render of a whole map is compared with.

#include "mvlibrary/world/MVBigMapScroll.h"
#include "mvlibrary/world/MVGroupManager.h"
#include "mvlibrary/world/MVMapScroll.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// 40 × 25 gives the 1000 elements; at 48 units each the map is 1920 × 1200, far larger than the
// 480 × 320 area scrolled below.
constexpr int kColumns = 40, kRows = 25;
constexpr double kCell = 48;

// Builds one frame, 2 units smaller than its grid step so that neighbours stay apart. The caller
// places it: the anchor of 0 lets x and y be the column and row times the step, without adding
// half a size.
std::shared_ptr<platform::Rect> cell(int col, int row) {
    auto r = std::make_shared<platform::Rect>(kCell - 2, kCell - 2);
    r->anchorX = r->anchorY = 0;
    // Both varying channels stay below 1: red reaches 0.785 in column 39 and green 0.78 in row 24.
    r->setFillColor(0.2 + 0.015 * col, 0.3 + 0.02 * row, 0.5);
    return r;
}

// Makes a touch event by hand. The start point is fixed at 300, 160, so a drag must begin at x 300
// to agree with it; y does not change, which makes each throw horizontal.
mv::TablePtr touch(const char* phase, double x, double time) {
    auto e = platform::makeEvent("touch");
    e->set("phase", phase);
    e->set("x", x);
    e->set("y", 160);
    e->set("xStart", 300);
    e->set("yStart", 160);
    e->set("time", time);
    e->set("id", 1);
    return e;
}

platform::EngineOptions headless() {
    platform::EngineOptions o;
    o.pixelWidth = 960;
    o.pixelHeight = 640;
    return o;
}

// Throws the map the other way each time its fling has died out.
template <class Scroller>
void keepFlinging(platform::Engine& engine, Scroller& s, int& direction) {
    // While a fling runs the call adds no touches, so the loops can call it before each frame.
    if (s.flinging()) return;
    const double t = engine.clock().nowMs();
    direction = -direction;
    // The start is stamped 50 ms in the past because both events are sent at the same moment:
    // together they describe 150 units in 50 ms, or 3 units per ms. The direction is flipped
    // beforehand, so from its initial 1 the first throw ends at x 150 and the next at 450.
    s.hitAreaTouch(touch("began", 300, t - 50));
    s.hitAreaTouch(touch("ended", 300 + direction * 150, t));
}

// The engine is the first member and so is destroyed last, after the map and scroller that were
// set up with it.
struct WholeMap {
    platform::Engine engine{headless()};
    std::shared_ptr<platform::Group> map = std::make_shared<platform::Group>();
    std::shared_ptr<mvlibrary::MVMapScroll> scroller;
    int direction = 1;
    WholeMap() {
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                auto c = cell(col, row);
                c->x = col * kCell;
                c->y = row * kCell;
                map->insert(c);
            }
        engine.stage()->insert(map);
        scroller = mvlibrary::MVMapScroll::addMapScrolling(
            engine, map, {0, 0, 480, 320}, std::nullopt, std::nullopt, mvlibrary::MapZoomParams::maximum(2));
    }
};

// Describes each element by its bounds and a create function instead of building it up front. The
// scroller's moving hook calls the manager, which decides which elements are live, and the destroy
// function takes an image off the display.
struct StreamedMap {
    platform::Engine engine{headless()};
    std::shared_ptr<mvlibrary::MVGroupManager> map;
    std::shared_ptr<mvlibrary::MVBigMapScroll> scroller;
    int direction = 1;
    StreamedMap() {
        auto elements = mv::table();
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                // Column and row are captured by value, since the function can be called long
                // after these loops have ended.
                auto create =
                    mv::Value([col, row](mv::Args) -> mv::Value { return mv::Value(cell(col, row)); });
                auto d =
                    mv::record({{"x", col * kCell}, {"y", row * kCell}, {"width", kCell}, {"height", kCell}});
                d->set("create", create);
                elements->append(mv::Value(d));
            }
        map = mvlibrary::MVGroupManager::create(engine, mv::record({{"elements", elements}}));
        // The manager forgets an element's image on destroy; the image itself leaves here.
        const std::weak_ptr<mvlibrary::MVGroupManager> weak = map;
        for (std::size_t i = 1; i <= elements->length(); ++i) {
            const std::size_t index = i - 1;
            // Table positions count from 1 but the manager's images from 0, so element 1 uses
            // image 0. The function is added only now because it needs the manager, and it holds
            // it weakly so as not to keep it alive.
            elements->table(static_cast<double>(i))
                ->set("destroy", mv::Value([weak, index](mv::Args) -> mv::Value {
                          // Does nothing if the manager is already gone or the element has no
                          // image at the moment.
                          if (auto m = weak.lock())
                              if (const auto& image = m->images()[index]) image->removeSelf();
                          return {};
                      }));
        }
        engine.stage()->insert(map);
        const std::weak_ptr<mvlibrary::MVGroupManager> streaming = map;
        mvlibrary::BigMapHooks hooks;
        // Passes each move on to the manager; the weak pointer keeps this hook from prolonging the
        // map's life.
        hooks.onMoving = mv::Value([streaming](mv::Args) -> mv::Value {
            if (auto m = streaming.lock()) m->onMoving();
            return mv::Value(true);
        });
        hooks.onMovingParams = mv::Value(mv::table());
        scroller = mvlibrary::MVBigMapScroll::addMapScrolling(
            engine, map, {0, 0, 480, 320}, mvlibrary::MapBarParams::fromRecord(mv::table()), std::nullopt, 2,
            hooks);
    }
};

void BM_MapScrollUpdate(benchmark::State& state) {
    WholeMap m;
    for (auto _ : state) {
        keepFlinging(m.engine, *m.scroller, m.direction);
        m.engine.runFrames(1);
    }
}
BENCHMARK(BM_MapScrollUpdate);

// The timed pass holds the frame's update as well as its drawing; the drawing alone is roughly
// this result less that of BM_MapScrollUpdate.
void BM_MapScrollRender(benchmark::State& state) {
    WholeMap m;
    for (auto _ : state) {
        keepFlinging(m.engine, *m.scroller, m.direction);
        m.engine.runFrames(1);
        m.engine.render();
    }
}
BENCHMARK(BM_MapScrollRender);

void BM_BigMapStreamedUpdate(benchmark::State& state) {
    StreamedMap m;
    std::size_t most = 0;
    for (auto _ : state) {
        keepFlinging(m.engine, *m.scroller, m.direction);
        m.engine.runFrames(1);
        // Keeps the highest count seen after any frame, not an average, so the counter shows the
        // peak number of live elements, to be compared with the map's 1000.
        most = std::max(most, m.map->liveCount());
    }
    state.counters["live"] = static_cast<double>(most);
}
BENCHMARK(BM_BigMapStreamedUpdate);

// Update, streaming and drawing are timed together here; subtract BM_BigMapStreamedUpdate to
// estimate the drawing.
void BM_BigMapStreamedRender(benchmark::State& state) {
    StreamedMap m;
    for (auto _ : state) {
        keepFlinging(m.engine, *m.scroller, m.direction);
        m.engine.runFrames(1);
        m.engine.render();
    }
}
BENCHMARK(BM_BigMapStreamedRender);

// The baseline: the 11 × 7 frames that a 480 × 320 view shows, alone on the stage.
void BM_VisibleFramesOnly(benchmark::State& state) {
    platform::Engine engine{headless()};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 11; ++col) {
            auto c = cell(col, row);
            // The shift cuts the outer columns as a scrolled map would: the first starts at -20
            // and the eleventh at 460, which spans the 480 units of the view.
            c->x = col * kCell - 20;
            c->y = row * kCell - 10;
            engine.stage()->insert(c);
        }
    for (auto _ : state) {
        engine.runFrames(1);
        engine.render();
    }
}
BENCHMARK(BM_VisibleFramesOnly);

}  // namespace
