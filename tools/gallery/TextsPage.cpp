// Page 2, texts and images: everything on it is built through the style factory and the screens'
// display functions, from the game's own sheet and pixel font.

#include "game/common/Util/Util.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "tools/gallery/Gallery.h"

#include <string>

namespace gallery {

namespace {

constexpr const char* kSheet = "assets/ScreenSelectItem/ScreenSelectItem-sheet.png";
constexpr const char* kSheetInfo = "assets.ScreenSelectItem.ScreenSelectItem-sheet";

mv::TablePtr frame(const char* name) {
    return mv::record({{"name", name}, {"imageSheet", kSheet}, {"sheetInfo", kSheetInfo}});
}

}  // namespace

void buildTextsPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto black = mv::list({0, 0, 0, 1});
    const auto pixel = [&](double size, mv::TablePtr color) {
        return mv::record({{"font", "minecraftia"}, {"size", size}, {"color", color}});
    };
    auto shadow = pixel(16, black);
    auto title = pixel(16, mv::list({1, 1, 1, 1}));
    title->set("shadowStyle", shadow);
    title->set("shadowOffset", mv::record({{"x", 1}, {"y", 1}}));
    auto counterStyle = pixel(14, mv::list({1, 0.85, 0.2, 1}));
    counterStyle->set("shadowStyle", pixel(14, black));
    counterStyle->set("shadowOffset", mv::record({{"x", 1}, {"y", 1}}));
    auto caption = pixel(8, mv::list({0.6, 0.65, 0.75, 1}));
    auto body = mv::record({{"size", 8}, {"color", mv::list({0.9, 0.92, 1, 1})}});

    auto place = [&](const std::shared_ptr<platform::DisplayObject>& o, double x, double y) {
        o->x = x;
        o->y = y;
        page.insert(o);
        return o;
    };
    auto label = [&](const char* text, double x, double y) {
        page.insert(style->newText(mv::record({{"style", caption}, {"label", text}, {"x", x}, {"y", y}})));
    };

    page.insert(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));

    page.insert(
        style->newText(mv::record({{"style", title}, {"label", "TEXTS AND IMAGES"}, {"x", 240}, {"y", 24}})));

    // A counter that counts up when the page opens.
    label("counter", 90, 56);
    auto counter = style->newUpdatableText(
        mv::record({{"style", counterStyle}, {"value", 0}, {"stringFormat", "%05d"}, {"x", 90}, {"y", 76}}));
    page.insert(counter);
    counter->setValue(12500, 1000, 30);

    // A paragraph wrapped at 120 units.
    label("wrapped at 120", 90, 104);
    page.insert(style->newMultilineText(mv::record(
        {{"style", body},
         {"label",
          "Every text of every screen is made from a style record: font, size, colour and an optional "
          "shadow."},
         {"width", 120},
         {"referencePoint", "topCenter"},
         {"x", 90},
         {"y", 116}})));

    // Frames of the game's sheet at the art scale; the padlock tinted red, the second one turned.
    label("frames", 330, 56);
    auto padlock = frame("padlock");
    padlock->set("color", mv::list({1, 0, 0, 1}));
    auto turned = frame("padlock");
    turned->set("rotation", 90);
    double x = 258;
    for (const mv::TablePtr& ref : {frame("coin"), frame("gem"), padlock, turned}) {
        auto image = place(style->newImage(ref), x, 90);
        game::Util::fixScale(*image);
        x += 48;
    }

    // A strip of tiles, every second one mirrored, resized to exactly 160 units.
    label("tiled strip", 330, 130);
    place(style->newTiledImage(
              mv::record({{"image", frame("upgrade_bar")}, {"width", 160}, {"mirrorHorizontally", true}})),
          330, 162);

    // A sky of three rows, the last one solid.
    label("vertical gradient", 330, 200);
    auto row = [](mv::TablePtr top, mv::TablePtr bottom) {
        return mv::record({{"top", top}, {"bottom", bottom}});
    };
    auto sand = mv::list({0.85, 0.7, 0.35, 1});
    place(game::Util::newVerticalGradient(
              engine, mv::record({{"width", 160},
                                  {"heights", mv::list({24, 24, 24})},
                                  {"colors",
                                   mv::list({row(mv::list({0.1, 0.2, 0.6, 1}), mv::list({0.3, 0.6, 0.95, 1})),
                                             row(mv::list({0.3, 0.6, 0.95, 1}), mv::list({1, 0.6, 0.3, 1})),
                                             row(sand, mv::list({0.85, 0.7, 0.35, 1}))})}})),
          330, 250);

    // Texts of several lines through the display functions.
    label("multi-line", 90, 214);
    place(game::Util::newMultiLineText(
              engine,
              mv::record({{"style", body},
                          {"labels", mv::list({"LEVEL %02d", "%s/%s coins", "best %d"})},
                          {"labelVars", mv::list({mv::list({7}), mv::list({40, 120}), mv::list({12500.7})})},
                          {"lineSpacing", 14}})),
          90, 250);
}

}  // namespace gallery
