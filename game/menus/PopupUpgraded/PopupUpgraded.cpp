/*
 * Puts the popup together in one pass while it is being created, back to front, so the order of
 * the insert calls decides what covers what. Styles come from the stylesheet registered at the
 * end, the icon name from the config constants, and names and description lines from the config
 * texts, all looked up through the model keys in the parameters. A model key without an entry
 * falls back to a default or a blank line. After that the popup is passive until its button
 * finishes it.
 */
#include "game/menus/PopupUpgraded/PopupUpgraded.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "game/data/ConfigConstants.h"
#include "game/data/ConfigTexts.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

namespace {

// Both the registration at the end and the lookup in build use this name, so the two cannot drift
// apart.
constexpr const char* kStylesheet = "Screens.PopupUpgraded.PopupUpgradedStylesheet";

menuStyles::Sheet preGameSheet() {
    return {std::string(preGameScreenResourcesFolder) + "ScreenPreGame-sheet.png",
            std::string(preGameScreenResourcesPath) + "ScreenPreGame-sheet"};
}
menuStyles::Sheet iconsSheet() {
    return {std::string(generalResourcesFolder) + "Icons-sheet.png",
            std::string(generalResourcesPath) + "Icons-sheet"};
}

// The lines of `key` in a texts table, else those of its default.
mv::TablePtr linesOf(const mv::TablePtr& table, const std::string& key) {
    // A null table gives null, and so does a table with neither the key nor a "default" entry.
    // Callers therefore still have to deal with null.
    if (!table) return nullptr;
    const mv::TablePtr found = table->table(key);
    return found ? found : table->table("default");
}

// Runs the words together with no separator, so {"Red ", "Hawk"} gives "Red Hawk" and spaces must
// be part of the words. A null or empty list gives a single space, so the text made from it is
// never an empty string.
std::string joined(const mv::TablePtr& words) {
    std::string s;
    if (words)
        for (const mv::Value& w : words->items())
            s += w.stringOr("");
    return s.empty() ? " " : s;
}

}  // namespace

// The popup must be owned by a shared pointer before build runs, because build calls
// shared_from_this; this is why the building is not done in the constructor. Null parameters
// become an empty table, so build can read its keys without checking the table itself.
std::shared_ptr<PopupUpgraded> PopupUpgraded::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                     const mv::TablePtr& params) {
    mvlibrary::GameObjectNotifications signals;
    signals.pause = "kContentPreGamePauseObjects";
    signals.resume = "kContentPreGameResumeObjects";
    signals.stop = "kContentPreGameStopObjects";
    auto popup = makePopup(stack->engine(), std::make_shared<PopupUpgraded>(stack), std::move(signals));
    popup->build(stack->engine(), params ? params : mv::table());
    return popup;
}

void PopupUpgraded::build(platform::Engine& engine, const mv::TablePtr& params) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : PopupUpgraded - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const mv::TablePtr texts = sheet->table("text");
    const std::string oldAssets = params->string("oldAssets");
    const std::string assets = params->string("assets");
    // Kept as a value instead of a number so that an absent entry can be told from a real one. The
    // label below replaces nil alone: 120 shows as 120, and a given 0 would stay 0.
    const mv::Value hp = params->get("normalHp");

    auto box = style->newBox(
        mv::record({{"style", sheet->table("box")->get("bg")}, {"width", 170}, {"height", 220}}));
    Util::fixScale(*box);
    insert(box);
    insert(style->newText(
        mv::record({{"style", texts->get("title")}, {"label", "Congratulations!"}, {"x", 0}, {"y", -117}})));

    const menuStyles::Sheet icons = iconsSheet();
    auto monitor = frameImage(engine, icons.image, icons.info, "monitor");
    Util::fixScale(*monitor);
    monitor->y = -50;
    insert(monitor);
    const mv::TablePtr constants =
        mvlibrary::require(engine, std::string(kConfigConstantsModule)).tableOr(nullptr);
    const mv::TablePtr iconTable = constants ? constants->table("itemIcons") : nullptr;
    // The new model's own icon is tried first, then the "default" one. When neither is a string
    // the monitor stays empty and the icon member stays null, so code using it has to check.
    mv::Value iconName = iconTable ? iconTable->get(assets) : mv::Value();
    if (!iconName.isString() && iconTable) iconName = iconTable->get("default");
    if (iconName.isString()) {
        icon = frameImage(engine, icons.image, icons.info, iconName.string());
        Util::fixScale(*icon);
        icon->y = -50;
        insert(icon);
    }
    auto holder = frameImage(engine, icons.image, icons.info, "hp_holder");
    Util::fixScale(*holder);
    holder->y = -20;
    insert(holder);
    hitPoints = style->newText(mv::record(
        {{"style", texts->get("HP")}, {"label", hp.isNil() ? mv::Value(1) : hp}, {"x", 11}, {"y", -22}}));
    insert(hitPoints);
    const menuStyles::Sheet preGame = preGameSheet();
    for (const double side : {-76.0, 76.0}) {
        auto star = frameImage(engine, preGame.image, preGame.info, "star");
        Util::fixScale(*star);
        star->x = side;
        star->y = -72;
        insert(star);
    }

    const mv::TablePtr configTexts =
        mvlibrary::require(engine, std::string(kConfigTextsModule)).tableOr(mv::table());
    const mv::TablePtr names = configTexts->table("itemNames");
    const mv::TablePtr descriptions = configTexts->table("upgradeDescriptions");
    // Unlike the names, descriptions have no "default" entry to fall back on. A model without
    // lines gets one blank line, so there is still a text block to place the new name under.
    mv::TablePtr lines = descriptions ? descriptions->table(assets) : nullptr;
    if (!lines) lines = mv::list({" "});
    // The variables are a list of lists; its one inner list holds the old model's name, already
    // joined into one string.
    auto vars = mv::table();
    vars->append(mv::list({joined(linesOf(names, oldAssets))}));
    description = Util::newMultiLineText(engine, mv::record({{"style", texts->get("description")},
                                                             {"labels", lines},
                                                             {"labelVars", vars},
                                                             {"lineSpacing", 16},
                                                             {"maxWidth", 150}}));
    description->y = 27;
    insert(description);
    const mv::TablePtr nameLines = linesOf(names, assets);
    newName = Util::newMultiLineText(engine, mv::record({{"style", texts->get("upgradeName")},
                                                         {"labels", nameLines ? nameLines : mv::list({" "})},
                                                         {"lineSpacing", 18},
                                                         {"maxWidth", 160}}));
    // The description must exist by now, because its measured height sets this position. With a
    // height of 32 the name stands at 27 + 16 + 13 = 56; a taller description pushes it further
    // down.
    newName->y = 27 + description->contentBounds().height() / 2 - 8 + 9 + 12;
    insert(newName);

    // The button belongs to the popup, so a handler holding the popup strongly would form a cycle
    // and keep both alive. If the popup is already gone, a release does nothing and still returns
    // true.
    const std::weak_ptr<PopupUpgraded> weak = std::static_pointer_cast<PopupUpgraded>(shared_from_this());
    closeButton = style->newButton(mv::record({{"style", sheet->table("button")->get("green")},
                                               {"x", 0},
                                               {"y", 110},
                                               {"onRelease", [weak](mv::Args) {
                                                    if (const auto self = weak.lock()) self->finish();
                                                    return mv::Value(true);
                                                }}}));
    Util::fixScale(*closeButton);
    insert(closeButton);
    insert(style->newText(
        mv::record({{"style", texts->get("button")}, {"label", "Ok!"}, {"x", 1}, {"y", 107}})));
}

namespace {

// A namespace-scope object, so the registration happens during static initialisation. The loader
// takes the first argument as the parameters and passes null on when it is not a table.
const platform::RegisterModule kPopup(popupUpgradedZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return PopupUpgraded::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

// The group and style keys below are the ones build looks up, such as "text" with "upgradeName" or
// "button" with "green", so renaming one means changing both places. The upgrade name's colour,
// {1, 0.965, 0, 1}, is an opaque yellow.
const platform::RegisterModule kPopupStylesheet(kStylesheet, [](platform::Engine&) {
    const menuStyles::Sheet sheet = preGameSheet();
    const menuStyles::Sheet icons = iconsSheet();
    using menuStyles::text;
    using menuStyles::white;
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"iconsImageSheet", icons.image},
        {"iconsSheetInfo", icons.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"title", text(17, white(), 2, 2)},
                             {"HP", text(8, white())},
                             {"button", text(17, white())},
                             {"description", text(11, white())},
                             {"upgradeName", text(15, mv::list({1, 0.965, 0, 1}), 2, 2)}})},
        {"button",
         mv::record({{"green", menuStyles::button(sheet, "bt_green_notpressed", "bt_green_pressed")}})},
    }));
});

}  // namespace

}  // namespace game
