// Page 7, legacy display: the older display functions (a two-image close button counting its
// releases, the more-games title, a paragraph, a bitmap-font text, the toggle) and the older controls
// that stand alone (a loading bar filling to 75 %, an animated "+100", a popup over a white underlay).

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/ui/MVUI.h"
#include "mvlibrary/widgets/MVAnimatedLabel.h"
#include "mvlibrary/widgets/MVLoadingBar.h"
#include "mvlibrary/widgets/MVPopUp.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "tools/gallery/Gallery.h"

#include <memory>
#include <string>

namespace gallery {

namespace {

constexpr const char* kPopUpModule = "Gallery.LegacyPopUp";

mv::Value frame(const char* sheet, const char* info, const char* name) {
    return mv::Value(mv::record({{"imageSheet", sheet}, {"sheetInfo", info}, {"name", name}}));
}

std::shared_ptr<platform::DisplayObject> frameImage(platform::Engine& engine, const char* sheet,
                                                    const char* info, const char* name) {
    return mvlibrary::MVStyle::of(engine)->newImage(frame(sheet, info, name));
}

// The popup of the page: a panel with a line of text and a close button of its own.
const platform::RegisterModule kPopUp(kPopUpModule, [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mvlibrary::PopUpModule::from([e](const mv::Value&) {
        auto& d = e->display();
        auto panel = d.newGroup();
        auto box = d.newRoundedRect(240, 160, 200, 100, 8, panel.get());
        box->setFillColor(0.16, 0.18, 0.26, 1);
        const auto style = mvlibrary::MVStyle::of(*e);
        panel->insert(style->newText(mv::record(
            {{"style", mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({1, 1, 1, 1})}})},
             {"label", "A POPUP"},
             {"x", 240},
             {"y", 160}})));
        auto close = mvlibrary::MVUI::of(*e)->newButton(
            mv::record({{"defaultSrc", mv::Value(frameImage(*e, kShop, kShopInfo, "bt_close_notpressed"))},
                        {"overSrc", mv::Value(frameImage(*e, kShop, kShopInfo, "bt_close_pressed"))},
                        {"onRelease", mv::Value([e](mv::Args) -> mv::Value {
                             if (const auto popups = mvlibrary::MVPopUp::of(*e)) popups->closePopUp();
                             return true;
                         })}}));
        panel->insert(close);
        close->x = 318;
        close->y = 128;
        return mvlibrary::PopUp{panel, {}};
    }));
});

// Plays the label from its start place, and again each time it ends, while it exists. The callback holds
// the label weakly, so the label and its callback never keep each other.
void replay(const std::weak_ptr<mvlibrary::AnimatedLabel>& weak) {
    const auto label = weak.lock();
    if (!label || label->removed()) return;
    label->y = 230;
    label->alpha = 1;
    label->xScale = label->yScale = 1;
    label->play(mv::Value([weak](mv::Args) -> mv::Value {
        replay(weak);
        return {};
    }));
}

}  // namespace

void buildLegacyPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto ui = mvlibrary::MVUI::of(engine);
    if (!style || !ui) return;
    auto caption =
        mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({0.6, 0.65, 0.75, 1})}});
    auto text = [&](const std::string& label, double x, double y) {
        auto t = style->newText(mv::record({{"style", caption}, {"label", label}, {"x", x}, {"y", y}}));
        page.insert(t);
        return t;
    };
    page.insert(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));

    // The more-games title: dark by the brightness rule, its shadow one unit above.
    auto title = ui->newLabel(mv::record({{"bounds", mv::list({0, 0, 0, 0})},
                                          {"text", "MORE GAMES"},
                                          {"size", 20},
                                          {"font", "Helvetica-Bold"},
                                          {"textColor", mv::list({1, 1, 1, 1})},
                                          {"shadow", true},
                                          {"shadowOffSetY", -1}}));
    page.insert(title);
    title->x = 240;
    title->y = 22;

    // A close button of the shop's frames that counts its releases.
    auto count = text("releases 0", 420, 56);
    auto releases = std::make_shared<int>(0);
    auto close = ui->newButton(
        mv::record({{"defaultSrc", mv::Value(frameImage(engine, kShop, kShopInfo, "bt_close_notpressed"))},
                    {"overSrc", mv::Value(frameImage(engine, kShop, kShopInfo, "bt_close_pressed"))},
                    {"id", "close"},
                    {"onRelease", mv::Value([count, releases](mv::Args) -> mv::Value {
                         count->setText("releases " + std::to_string(++*releases));
                         return true;
                     })}}));
    page.insert(close);
    close->x = 450;
    close->y = 26;

    // A paragraph wrapped by bytes, a lone newline breaking it.
    auto paragraph = ui->newParagraph(
        "A PARAGRAPH WRAPS BY BYTES \n AND A LONE NEWLINE BREAKS IT", 22,
        mv::Value(mv::record(
            {{"size", 8}, {"font", "minecraftia"}, {"lineHeight", 1.6}, {"color", mv::list({1, 1, 1})}})));
    page.insert(paragraph);
    paragraph->x = 16;
    paragraph->y = 50;

    // The generated bitmap font: at 960 × 640 its pixels are two by two picture pixels.
    text("bitmap font", 100, 130);
    auto bitmap = ui->createBitmapText(mv::record(
        {{"fontName", "assets/Fonts/ZavruPixel"}, {"x", 100}, {"y", 150}, {"text", "ZAVRU 2026"}}));
    page.insert(bitmap);

    // The legacy toggle: each release shows the next image.
    text("toggle", 240, 130);
    auto toggle = mvlibrary::MVStateButton::of(engine)->newToggle(mv::record(
        {{"buttons", mv::list({mv::Value(frameImage(engine, kShop, kShopInfo, "bt_buy_notpressed")),
                               mv::Value(frameImage(engine, kShop, kShopInfo, "bt_close_notpressed"))})},
         {"buttonsOver", mv::list({mv::Value(frameImage(engine, kShop, kShopInfo, "bt_buy_pressed")),
                                   mv::Value(frameImage(engine, kShop, kShopInfo, "bt_close_pressed"))})},
         {"defaultVisible", 1}}));
    page.insert(toggle);
    toggle->x = 240;
    toggle->y = 150;

    // A loading bar sliding to 75 % under its mask.
    text("loading bar", 380, 130);
    auto rect = [](double w, double h, double r, double g, double b) {
        return mv::Value([w, h, r, g, b](mv::Args) -> mv::Value {
            auto made = std::make_shared<platform::Rect>(w, h);
            made->setFillColor(r, g, b, 1);
            return mv::Value(made);
        });
    };
    auto bar = mvlibrary::MVLoadingBar::of(engine)->newBar(mv::record(
        {{"x", 380},
         {"y", 150},
         {"backgroundImage", rect(164, 16, 0.25, 0.27, 0.33)},
         {"fillImages", mv::list({mv::record({{"image", rect(160, 12, 0.3, 0.8, 0.3)}, {"speed", 0.2}})})},
         {"mask", "assets/General/mask_loading_bar.png"}}));
    page.insert(bar);
    bar->setValue(75, true);

    // "+100", rising and fading again and again.
    auto plus = mvlibrary::MVAnimatedLabel::of(engine)->newLabel(mv::record(
        {{"label", "+100"},
         {"defaultStyle",
          mv::record({{"font", "minecraftia"}, {"size", 12}, {"color", mv::list({1, 0.85, 0.3, 1})}})},
         {"shadowStyle",
          mv::record({{"font", "minecraftia"}, {"size", 12}, {"color", mv::list({0, 0, 0, 1})}})},
         {"x", 380},
         {"y", 230}}));
    page.insert(plus);
    replay(plus);

    // A button that opens the popup.
    text("popup", 120, 226);
    platform::Engine* e = &engine;
    auto open = ui->newButton(mv::record(
        {{"defaultSrc", mv::Value(frameImage(engine, kPreGame, kPreGameInfo, "bt_green_notpressed"))},
         {"overSrc", mv::Value(frameImage(engine, kPreGame, kPreGameInfo, "bt_green_pressed"))},
         {"text", "OPEN"},
         {"size", 10},
         {"emboss", true},
         {"onRelease", mv::Value([e](mv::Args) -> mv::Value {
              if (const auto popups = mvlibrary::MVPopUp::of(*e)) popups->openPopUp(kPopUpModule);
              return true;
          })}}));
    page.insert(open);
    open->x = 120;
    open->y = 250;
}

}  // namespace gallery
