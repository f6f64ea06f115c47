// Page 6, headers and worlds: a header of the results' frame, a level bar that fills from 20 to 70 %
// and then levels up, a table view of three cards with a page marker that follows it, a state image
// that a tap flips, and behind them a started parallax of two looping city layers.

#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleIndicators.h"
#include "mvlibrary/world/MVParallax.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Timers.h"
#include "tools/gallery/Gallery.h"

#include <memory>
#include <string>

namespace gallery {

namespace {

mv::TablePtr frame(const char* sheet, const char* info, const char* name) {
    return mv::record({{"name", name}, {"imageSheet", sheet}, {"sheetInfo", info}});
}

mv::TablePtr pixel(double size, mv::TablePtr color) {
    return mv::record({{"font", "minecraftia"}, {"size", size}, {"color", std::move(color)}});
}

// A looping city layer of 320 × 320 cells, its scenery's foot on the screen's bottom edge.
mv::TablePtr cityLayer(const char* file, double factor, int zIndex, double bottom) {
    auto image = mv::record({{"name", file}, {"width", 320}, {"height", 320}});
    return mv::record({{"images", mv::list({mv::list({mv::record({{"image", image}})})})},
                       {"width", 320},
                       {"height", 320},
                       {"loops", mv::record({{"x", true}, {"y", false}})},
                       {"layerYOffset", bottom - 320},
                       {"velocityFactor", factor},
                       {"zIndex", zIndex}});
}

}  // namespace

void buildWorldsPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto& g = engine.globals();
    const double centerX = g.number("centerX", 240);
    const auto white = mv::list({1, 1, 1, 1});
    page.insert(pageBackground(engine, mv::list({0, 0, 0, 1})));

    // Behind everything: the far layer follows half of the motion, the near one all of it.
    auto parallaxStyle = mv::record(
        {{"layers",
          mv::list({cityLayer("assets/ScreenGame/city0.png", 0.5, 1, g.number("screenBottom", 320)),
                    cityLayer("assets/ScreenGame/city1.png", 1, 2, g.number("screenBottom", 320))})}});
    auto parallax = style->newParallax(mv::record({{"style", parallaxStyle}}));
    page.insert(parallax);
    // It stops by itself when the page goes.
    if (const auto moving = std::dynamic_pointer_cast<mvlibrary::MVParallax>(parallax)) moving->start();

    // The header.
    // Its frame carries its own title: the label stays empty.
    auto headerStyle =
        mv::record({{"image", frame(kResults, kResultsInfo, "header")}, {"text", pixel(8, white)}});
    page.insert(style->newHeader(mv::record({{"style", headerStyle}, {"x", centerX}, {"y", 20}})));

    // The level bar: a stretched fill under the life bar's mask.
    platform::Engine* e = &engine;
    auto fill = mv::Value([e](mv::Args) -> mv::Value {
        auto image = mvlibrary::MVStyle::of(*e)->newImage(frame(kPreGame, kPreGameInfo, "levelbar_fill"));
        image->setWidth(140);
        image->setHeight(10);
        return mv::Value(image);
    });
    auto barStyle = mv::record({{"text", pixel(8, white)},
                                {"background", frame(kPreGame, kPreGameInfo, "levelbar_bg")},
                                {"fill", fill},
                                {"mask", "assets/General/mask_life_bar"}});
    auto bar = style->newLevelBar(mv::record({{"style", barStyle},
                                              {"initialPercent", 20},
                                              {"minX", -140},
                                              {"maxX", 0},
                                              {"xOffset", 10},
                                              {"x", centerX - 20},
                                              {"y", 52}}));
    page.insert(bar);
    fillLevelBarLater(engine, bar);

    // Three cards and the page marker that follows the focus.
    auto marker = style->newPageMarker(
        mv::record({{"style", mv::record({{"defaultImage", mv::Value([e](mv::Args) -> mv::Value {
                                               auto dot = e->display().newCircle(0, 0, 3);
                                               dot->setFillColor(0.35, 0.38, 0.45);
                                               return mv::Value(dot);
                                           })},
                                          {"overImage", mv::Value([e](mv::Args) -> mv::Value {
                                               auto dot = e->display().newCircle(0, 0, 4);
                                               dot->setFillColor(1, 1, 1);
                                               return mv::Value(dot);
                                           })}})},
                    {"pageNumber", 3},
                    {"xOffset", 14},
                    {"x", centerX},
                    {"y", 200}}));
    const std::weak_ptr<mvlibrary::PageMarker> weakMarker = marker;
    auto tableStyle = mv::record({{"orientation", "horizontal"}, {"xOffset", 10}});
    auto cards = mv::record(
        {{"style", tableStyle},
         {"numItems", 3},
         {"x", centerX},
         {"y", 145},
         {"itemCallback", mv::Value([e, weakMarker, white](mv::Args a) -> mv::Value {
              const int index = static_cast<int>(mv::arg(a, 0).numberOr(1));
              auto card = std::make_shared<platform::Group>();
              auto face = e->display().newRoundedRect(0, 0, 140, 70, 6, card.get());
              face->setFillColor(0.2, 0.25 + 0.1 * index, 0.45, 0.9);
              card->insert(mvlibrary::MVStyle::of(*e)->newText(
                  mv::record({{"style", pixel(16, white)}, {"label", "page " + std::to_string(index)}})));
              card->addEventListener("focus", mv::Value([weakMarker, index](mv::Args b) -> mv::Value {
                                         const auto event = mv::arg(b, 0).tableOr(nullptr);
                                         if (event && event->string("phase") == "got")
                                             if (const auto m = weakMarker.lock()) m->setIndex(index);
                                         return {};
                                     }));
              return mv::Value(card);
          })}});
    if (auto list = style->newTableView(cards)) page.insert(list);
    page.insert(marker);

    // A state image: a tap flips it between its two states.
    auto stateImage =
        style->newStateImage(mv::record({{"imageSheet", kPreGame},
                                         {"sheetInfo", kPreGameInfo},
                                         {"states", mv::record({{"on", "star"}, {"off", "padlock"}})},
                                         {"initialState", "on"}}));
    stateImage->x = centerX + 170;
    stateImage->y = 52;
    page.insert(stateImage);
    const std::weak_ptr<mvlibrary::StateImage> weakImage = stateImage;
    stateImage->addEventListener("tap", mv::Value([weakImage](mv::Args) -> mv::Value {
                                     if (const auto image = weakImage.lock())
                                         image->setImageState(image->imageState == mv::Value("on") ? "off"
                                                                                                   : "on");
                                     return true;
                                 }));
}

}  // namespace gallery
