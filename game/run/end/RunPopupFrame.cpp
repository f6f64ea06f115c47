#include "game/run/end/RunPopupFrame.h"

#include "game/app/Constants.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"

namespace game::run {

namespace {

menuStyles::Sheet runSheet() {
    return {std::string(gameScreenResourcesFolder) + "ScreenGame-sheet.png",
            std::string(gameScreenResourcesPath) + "ScreenGame-sheet"};
}

}  // namespace

mv::TablePtr runPopupStylesheet() {
    const menuStyles::Sheet sheet = runSheet();
    using menuStyles::text;
    using menuStyles::white;
    return mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"boxDescription", text(15, white())}, {"button", text(13, white())}})},
        {"button",
         mv::record({{"green", menuStyles::button(sheet, "bt_green_notpressed", "bt_green_pressed")},
                     {"red", menuStyles::button(sheet, "bt_red_notpressed", "bt_red_pressed")}})},
    });
}

RunPopupFrame buildRunPopupFrame(platform::Engine& engine, platform::Group& into,
                                 const std::string& stylesheet, const std::string& titleText,
                                 const std::string& greenLabel, const std::string& redLabel,
                                 std::function<void()> onGreen, std::function<void()> onRed) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : " + stylesheet + " - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, stylesheet).tableOr(mv::table());
    const mv::TablePtr texts = sheet->table("text");
    const mv::TablePtr buttons = sheet->table("button");
    RunPopupFrame f;
    // Explicitly at the popup's origin: the factory's boxes default to the screen centre.
    f.box = style->newBox(mv::record(
        {{"style", sheet->table("box")->get("bg")}, {"x", 0}, {"y", 0}, {"width", 140}, {"height", 120}}));
    Util::fixScale(*f.box);
    into.insert(f.box);
    f.title = style->newText(
        mv::record({{"style", texts->get("boxDescription")}, {"label", titleText}, {"x", 0}, {"y", -52}}));
    into.insert(f.title);
    const auto button = [&](const char* which, double y, std::function<void()> onRelease) {
        auto b = style->newButton(mv::record(
            {{"style", buttons->get(which)}, {"x", 0}, {"y", y}, {"onRelease", [onRelease](mv::Args) {
                                                                      onRelease();
                                                                      return mv::Value(true);
                                                                  }}}));
        Util::fixScale(*b);
        into.insert(b);
        return b;
    };
    f.greenButton = button("green", -4, std::move(onGreen));
    f.greenText = style->newText(
        mv::record({{"style", texts->get("button")}, {"label", greenLabel}, {"x", 0}, {"y", -5}}));
    into.insert(f.greenText);
    f.redButton = button("red", 42, std::move(onRed));
    f.redText = style->newText(
        mv::record({{"style", texts->get("button")}, {"label", redLabel}, {"x", 0}, {"y", 41}}));
    into.insert(f.redText);
    return f;
}

}  // namespace game::run
