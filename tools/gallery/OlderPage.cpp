// Page 14, older factory: everything on it is made by the first version of the style factory — nine
// copies of one text, each placed by another reference point on its cross; a button of numbered frames
// whose release counts a centre-right holder up; a box with an inset border; a level bar; a header; a
// scroll view on its background colour. A corner lists the older module versions and whether the
// loader answered each by its older module.

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/old/MVStyleV1.h"
#include "mvlibrary/ui/MVControlsScrollView.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyleFrames.h"
#include "mvlibrary/ui/MVStyleIndicators.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "tools/gallery/Gallery.h"

#include <memory>
#include <string>

namespace gallery {

namespace {

// The older versions a game may ask for by name.
constexpr const char* kOlderModules[] = {"MVStyle-v1",      "controls-v1",     "MVAnalytics-v1",
                                         "MVProductsDB-v1", "MVTransition-v1", "MVTrialsManager-v1",
                                         "MVFB-v1",         "MVFB-v2"};

mv::TablePtr frame(const char* sheet, const char* info, const char* name) {
    return mv::record({{"name", name}, {"imageSheet", sheet}, {"sheetInfo", info}});
}

mv::TablePtr pixel(double size, mv::TablePtr color) {
    return mv::record({{"font", "minecraftia"}, {"size", size}, {"color", std::move(color)}});
}

// An ImageRef of a filled w x h rectangle.
mv::Value block(platform::Engine& engine, double w, double h, double r, double g, double b) {
    platform::Engine* e = &engine;
    return mv::Value([e, w, h, r, g, b](mv::Args) -> mv::Value {
        auto rect = e->display().newRect(0, 0, w, h);
        rect->setFillColor(r, g, b);
        return mv::Value(rect);
    });
}

// The page's own sheet: every category it builds from, so that the lookups without a sheet find them.
mv::TablePtr pageSheet(platform::Engine& engine) {
    auto white = mv::list({1, 1, 1, 1});
    auto edge = [&](double w, double h) {
        return mv::record({{"image", block(engine, w, h, 0.95, 0.75, 0.2)}, {"scaled", true}});
    };
    auto inset = [&](mv::TablePtr piece, const char* a, const char* b) {
        piece->set(a, 8);
        piece->set(b, 8);
        return piece;
    };
    return mv::record(
        {{"text", mv::record({{"caption", pixel(8, mv::list({0.6, 0.65, 0.75, 1}))},
                              {"white", pixel(8, white)},
                              {"big", pixel(16, white)}})},
         {"buttons",
          mv::record(
              {{"green", mv::record({{"imageSheet", kPreGame},
                                     {"sheetInfo", kPreGameInfo},
                                     {"defaultImage", "bt_green_notpressed"},
                                     {"overImage", "bt_green_pressed"},
                                     {"font", "minecraftia"},
                                     {"fontSize", 8},
                                     {"labelColor", mv::record({{"default", white},
                                                                {"over", mv::list({1, 0.9, 0.4})}})}})}})},
         {"holder", mv::record({{"counter", mv::record({{"image", block(engine, 70, 24, 0.2, 0.24, 0.32)},
                                                        {"text", "big"},
                                                        {"referencePoint", "centerRight"},
                                                        {"xOffset", 30}})}})},
         {"border",
          mv::record(
              {{"inset", mv::record({{"topBorder", inset(edge(10, 3), "insetLeft", "insetRight")},
                                     {"bottomBorder", inset(edge(10, 3), "insetLeft", "insetRight")},
                                     {"leftBorder", inset(edge(3, 10), "insetTop", "insetBottom")},
                                     {"rightBorder", inset(edge(3, 10), "insetTop", "insetBottom")}})}})},
         {"background", mv::table()},
         {"box",
          mv::record(
              {{"framed",
                mv::record({{"color", mv::list({0.15, 0.3, 0.55, 1})},
                            {"inset", mv::record({{"left", 12}, {"top", 12}, {"right", 12}, {"bottom", 12}})},
                            {"border", "inset"}})}})},
         {"header", mv::record({{"results", mv::record({{"image", frame(kResults, kResultsInfo, "header")},
                                                        {"text", "white"}})}})},
         {"scrollView", mv::record({{"rose", mv::record({{"bgColor", mv::list({0.85, 0.35, 0.55, 1})}})}})},
         {"levelBar", mv::table()}});
}

}  // namespace

void buildOlderPage(platform::Engine& engine, platform::Group& page) {
    // Whether the loader answers each older version by its own module; a missing one stays unloaded,
    // so nothing is printed for it.
    std::vector<std::pair<std::string, bool>> answered;
    for (const char* name : kOlderModules) {
        const std::string full = std::string("mvlibrary.old.") + name;
        bool old = false;
        if (engine.modules().exists(full)) {
            const mv::Value v = mvlibrary::require(engine, name);
            old = !v.isNil() && v == engine.modules().require(full);
        }
        answered.emplace_back(name, old);
    }
    const auto v1 = mvlibrary::MVStyleV1::of(engine);
    if (!v1) return;
    v1->configureDefaultStyleSheet(mv::Value(pageSheet(engine)));
    const auto& g = engine.globals();
    const double left = g.number("screenLeft", 0), right = g.number("screenRight", 480);
    const double centerX = g.number("centerX", 240);

    page.insert(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));
    page.insert(v1->newHeader(mv::record({{"style", "results"}, {"x", centerX}, {"y", 20}})));

    // Nine copies of one text on a grid of crosses, each placed by its own reference point.
    const char* points[] = {"topLeft",     "topCenter",  "topRight",     "centerLeft", "center",
                            "centerRight", "bottomLeft", "bottomCenter", "bottomRight"};
    for (int i = 0; i < 9; ++i) {
        const double x = left + 40 + (i % 3) * 60, y = 70 + (i / 3) * 40;
        for (auto arm :
             {engine.display().newRect(x, y, 11, 1, &page), engine.display().newRect(x, y, 1, 11, &page)})
            arm->setFillColor(1, 0.3, 0.3);
        page.insert(v1->newText(mv::record(
            {{"style", "big"}, {"label", "REF"}, {"x", x}, {"y", y}, {"referencePoint", points[i]}})));
    }

    // The counter and the button that counts it up.
    auto holder =
        v1->newHolder(mv::record({{"style", "counter"}, {"label", "9"}, {"x", centerX + 100}, {"y", 70}}));
    page.insert(holder);
    auto count = std::make_shared<int>(9);
    const std::weak_ptr<mvlibrary::Holder> weakHolder = holder;
    auto button =
        v1->newButton(mv::record({{"style", "green"},
                                  {"label", "+1"},
                                  {"x", centerX + 20},
                                  {"y", 70},
                                  {"onRelease", mv::Value([weakHolder, count](mv::Args) -> mv::Value {
                                       if (const auto h = weakHolder.lock())
                                           h->setValue(std::to_string(++*count));
                                       return {};
                                   })}}));
    page.insert(button);

    // A box whose border is inset from its edges.
    page.insert(v1->newBox(
        mv::record({{"style", "framed"}, {"x", left + 100}, {"y", 235}, {"width", 150}, {"height", 80}})));

    // The level bar: 20 to 70 %, then the next level.
    platform::Engine* e = &engine;
    auto fill = mv::Value([e](mv::Args) -> mv::Value {
        auto image = mvlibrary::MVStyleV1::of(*e)->newImage(frame(kPreGame, kPreGameInfo, "levelbar_fill"));
        image->setWidth(140);
        image->setHeight(10);
        return mv::Value(image);
    });
    auto bar = v1->newLevelBar(
        mv::record({{"style", mv::record({{"text", "white"},
                                          {"background", frame(kPreGame, kPreGameInfo, "levelbar_bg")},
                                          {"fill", fill},
                                          {"mask", "assets/General/mask_life_bar"}})},
                    {"initialPercent", 20},
                    {"minX", -140},
                    {"maxX", 0},
                    {"xOffset", 10},
                    {"x", centerX + 40},
                    {"y", 150}}));
    page.insert(bar);
    fillLevelBarLater(engine, bar);

    // A scroll view on its own background colour.
    auto view = v1->newScrollView(mv::record(
        {{"style", "rose"}, {"left", centerX - 50}, {"top", 200}, {"width", 110}, {"height", 60}}));
    view->content->insert(
        v1->newText(mv::record({{"style", "white"}, {"label", "SCROLL"}, {"x", 55}, {"y", 30}})));
    page.insert(view);

    // The corner: each older version, and "old" where the loader answered it.
    double y = 195;
    for (const auto& [name, old] : answered) {
        page.insert(v1->newText(mv::record({{"style", "caption"},
                                            {"label", name},
                                            {"x", right - 46},
                                            {"y", y},
                                            {"referencePoint", "centerRight"}})));
        auto mark = v1->newText(mv::record(
            {{"style",
              mv::record({{"font", "minecraftia"},
                          {"size", 8},
                          {"color", old ? mv::list({0.3, 0.9, 0.4, 1}) : mv::list({0.9, 0.3, 0.3, 1})}})},
             {"label", old ? "old" : "-"},
             {"x", right - 30},
             {"y", y},
             {"referencePoint", "centerLeft"}}));
        page.insert(mark);
        y += 13;
    }
}

}  // namespace gallery
