// Page 9, maps: a 1440 × 960 map of coloured tiles seen through a window of the screen (a clip
// rectangle on the scroll group), under the map scroller with its touch overlay. One finger pans and
// flings, two pinch; a button on the map counts its taps (single touches reach it through the overlay,
// and the map does not move); key "f" glides the map to the coin. The sliders fade out once the map
// rests. A readout shows the offsets, the scale and the taps, and every change of it is printed
// ("maps: ..."), for the checks of the script.

#include "mvlibrary/world/MVMapScroll.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "tools/gallery/Gallery.h"

#include <cstdio>
#include <memory>
#include <string>

namespace gallery {

namespace {

struct MapsState {
    std::shared_ptr<mvlibrary::MVMapScroll> scroller;
    std::weak_ptr<platform::Text> readout;
    std::weak_ptr<platform::DisplayObject> coin;
    int taps = 0;
    std::string last;
};

std::string describe(const MapsState& s) {
    char line[160];
    const auto map = s.scroller->map();
    std::snprintf(line, sizeof line, "x %.1f y %.1f scale %.3f taps %d bars %.2f", s.scroller->xOffset,
                  s.scroller->yOffset, map ? map->xScale : 0.0, s.taps, s.scroller->barGroup->alpha);
    return line;
}

}  // namespace

void buildMapsPage(platform::Engine& engine, platform::Group& page) {
    const auto& g = engine.globals();
    const double left = g.number("screenLeft", 0), top = g.number("screenTop", 0);
    const double right = g.number("screenRight", 480), bottom = g.number("screenBottom", 320);
    page.insert(pageBackground(engine, mv::list({0.05, 0.06, 0.09, 1})));
    engine.input().multitouch = true;
    auto& d = engine.display();

    auto map = std::make_shared<platform::Group>();
    page.insert(map);
    constexpr double kTile = 120;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 12; ++col) {
            auto tile =
                d.newRect(col * kTile + kTile / 2, row * kTile + kTile / 2, kTile - 4, kTile - 4, map.get());
            tile->setFillColor(0.15 + 0.06 * col, 0.25 + 0.08 * row, 0.55 - 0.03 * col);
        }
    auto coin = d.newCircle(1080, 700, 18, map.get());
    coin->setFillColor(1, 0.85, 0.2);
    auto state = std::make_shared<MapsState>();
    state->coin = coin;

    // The counting button: it takes its own touches, so a tap never reaches the hit area.
    auto button = d.newRoundedRect(300, 220, 96, 40, 8, map.get());
    button->setFillColor(0.9, 0.35, 0.3);
    auto label = d.newText(
        {.text = "TAP 0", .x = 300, .y = 220, .font = "minecraftia", .fontSize = 8, .parent = map.get()});
    const std::weak_ptr<MapsState> weakState = state;
    const std::weak_ptr<platform::Text> weakLabel = label;
    button->addEventListener("touch", mv::Value([weakState, weakLabel](mv::Args a) -> mv::Value {
                                 const auto event = mv::arg(a, 0).table();
                                 const auto s = weakState.lock();
                                 if (s && event->string("phase") == "ended") {
                                     ++s->taps;
                                     if (const auto l = weakLabel.lock())
                                         l->setText("TAP " + std::to_string(s->taps));
                                 }
                                 return mv::Value(true);
                             }));

    state->scroller = mvlibrary::MVMapScroll::addMapScrolling(
        engine, map, mvlibrary::MapBorders{left + 20, top + 24, right - 30, bottom - 24}, std::nullopt,
        std::nullopt, mvlibrary::MapZoomParams{2, std::nullopt, false}, true);
    // The map shows only through its view; the bars lie just outside it, so they move above the
    // clipped scroll group (the scroll group stands unmoved in the page: their place is the same).
    state->scroller->scrollGroup->clip = platform::Bounds::of(left + 20, top + 24, right - 30, bottom - 24);
    page.insert(state->scroller->barGroup);
    state->readout = newReadout(engine, page, left + 20, top + 10);

    // The state lives as long as the page: its frame listener goes with the page's removal.
    auto frame = mv::table();
    platform::Engine* e = &engine;
    const std::weak_ptr<platform::DisplayObject> weakPage = page.self();
    frame->set("enterFrame", mv::Value([state, e, weakPage](mv::Args a) -> mv::Value {
                   const auto p = weakPage.lock();
                   if (!p || p->removed()) {
                       e->runtime().removeEventListener("enterFrame", mv::arg(a, 0));
                       e->input().multitouch = false;
                       return {};
                   }
                   showReadout(state->last, describe(*state), state->readout, "maps", mv::arg(a, 1));
                   return {};
               }));
    engine.runtime().addEventListener("enterFrame", mv::Value(frame));
    auto keys = mv::table();
    keys->set("key", mv::Value([weakState, e, weakPage](mv::Args a) -> mv::Value {
                  const auto s = weakState.lock();
                  const auto p = weakPage.lock();
                  if (!s || !p || p->removed()) {
                      e->runtime().removeEventListener("key", mv::arg(a, 0));
                      return {};
                  }
                  const auto event = mv::arg(a, 1).table();
                  if (event->string("phase") == "down" && event->string("keyName") == "f")
                      if (const auto c = s->coin.lock()) s->scroller->focusOnItem(*c);
                  return {};
              }));
    engine.runtime().addEventListener("key", mv::Value(keys));
}

}  // namespace gallery
