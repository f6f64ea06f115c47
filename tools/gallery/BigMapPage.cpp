// Page 10, big map: the benchmark's map, 1000 frames of 48 units (40 × 25), under the big-map scroller
// and streamed by the map element manager, which keeps only the frames within 100 units of the screen
// alive. Drags and flings move it, a pinch zooms it. A readout shows the offsets and the live frames,
// and every change of it is printed ("bigmap: ..."), for the checks of the script.

#include "mvlibrary/world/MVBigMapScroll.h"
#include "mvlibrary/world/MVGroupManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "tools/gallery/Gallery.h"

#include <cstdio>
#include <memory>
#include <string>

namespace gallery {

// Describes each map cell as a record with its rectangle and two callbacks, and leaves it to the
// group manager to create and destroy the cell's picture. The scroller moves the manager's group
// and calls back into it through a hook while the map moves. A runtime listener refreshes the
// readout each frame and also ends the page's work: once the page or map is gone, it stops the
// scroller, removes itself and turns multitouch off.
void buildBigMapPage(platform::Engine& engine, platform::Group& page) {
    const auto& g = engine.globals();
    const double left = g.number("screenLeft", 0), top = g.number("screenTop", 0);
    const double right = g.number("screenRight", 480), bottom = g.number("screenBottom", 320);
    page.insert(pageBackground(engine, mv::list({0.04, 0.05, 0.07, 1})));
    engine.input().multitouch = true;
    constexpr int kColumns = 40, kRows = 25;
    constexpr double kCell = 48;

    auto elements = mv::table();
    // The destroy callbacks are made before the manager exists, so they share this slot, which is
    // filled once it is created. The slot is weak because the manager receives the records holding
    // the callbacks, and an owning pointer could keep it alive through them.
    auto state = std::make_shared<std::weak_ptr<mvlibrary::MVGroupManager>>();
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            // Cells are numbered row by row from 0, so row 2, column 5 is 2 × 40 + 5 = 85. destroy
            // uses this number in images(), so records must be appended in the same order.
            const std::size_t index = static_cast<std::size_t>(row * kColumns + col);
            auto d =
                mv::record({{"x", col * kCell}, {"y", row * kCell}, {"width", kCell}, {"height", kCell}});
            d->set("create", mv::Value([col, row](mv::Args) -> mv::Value {
                       auto r = std::make_shared<platform::Rect>(kCell - 3, kCell - 3);
                       r->anchorX = r->anchorY = 0;
                       // The colour shows the position: red rises from 0.15 to 0.852 across the
                       // columns and green from 0.25 to 0.85 down the rows, all within 0 to 1.
                       r->setFillColor(0.15 + 0.018 * col, 0.25 + 0.025 * row, 0.55 - 0.008 * col);
                       return mv::Value(r);
                   }));
            d->set("destroy", mv::Value([state, index](mv::Args) -> mv::Value {
                       if (const auto m = state->lock())
                           if (const auto& image = m->images()[index]) image->removeSelf();
                       return {};
                   }));
            elements->append(mv::Value(d));
        }
    auto map = mvlibrary::MVGroupManager::create(engine, mv::record({{"elements", elements}}));
    *state = map;
    page.insert(map);

    mvlibrary::BigMapHooks hooks;
    const std::weak_ptr<mvlibrary::MVGroupManager> weakMap = map;
    hooks.onMoving = mv::Value([weakMap](mv::Args) -> mv::Value {
        if (const auto m = weakMap.lock()) m->onMoving();
        return mv::Value(true);
    });
    hooks.onMovingParams = mv::Value(mv::table());
    auto scroller = mvlibrary::MVBigMapScroll::addMapScrolling(
        engine, map, mvlibrary::MapBorders{left, top, right - 12, bottom - 12},
        mvlibrary::MapBarParams::fromRecord(mv::record({{"width", 6}})), std::nullopt, 2, hooks);

    const std::weak_ptr<platform::Text> weakReadout = newReadout(engine, page, left + 10, top + 10);
    const std::weak_ptr<platform::DisplayObject> weakPage = page.self();
    auto last = std::make_shared<std::string>();
    auto frame = mv::table();
    platform::Engine* e = &engine;
    frame->set("enterFrame",
               mv::Value([scroller, weakMap, weakReadout, weakPage, last, e](mv::Args a) -> mv::Value {
                   const auto p = weakPage.lock();
                   const auto m = weakMap.lock();
                   // The listener hangs on the runtime, not on the page, so it outlives the page
                   // and has to notice its removal itself. It holds page, map and readout weakly
                   // for that reason.
                   if (!p || p->removed() || !m) {
                       scroller->cleanMapScrolling();
                       // The first argument is the listener table itself. Taking it from the call
                       // avoids capturing the table in its own callback, a cycle that would keep
                       // it alive.
                       e->runtime().removeEventListener("enterFrame", mv::arg(a, 0));
                       e->input().multitouch = false;
                       return {};
                   }
                   char line[120];
                   // The total is fixed text and must follow kColumns × kRows.
                   std::snprintf(line, sizeof line, "x %.1f y %.1f scale %.3f live %zu of 1000",
                                 scroller->xOffset, scroller->yOffset, m->xScale, m->liveCount());
                   showReadout(*last, line, weakReadout, "bigmap", mv::arg(a, 1));
                   return {};
               }));
    engine.runtime().addEventListener("enterFrame", mv::Value(frame));
}

}  // namespace gallery
