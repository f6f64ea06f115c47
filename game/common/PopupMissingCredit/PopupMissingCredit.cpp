/*
 * Builds the popup that reports a missing currency and leads on to its shop. The module turns the
 * caller's parameters into a call of create, which sets up the popup base and then lets build look
 * up texts, shop list and picture by the credit's key and insert the elements. The close button
 * just finishes the popup, while the shop button goes through getMore, which hands finish a
 * callback that pushes the shop once the popup has been popped. The look comes from a stylesheet
 * module registered here too, which build requires by name.
 */
#include "game/common/PopupMissingCredit/PopupMissingCredit.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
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

// Used both to register the stylesheet and to require it in build, so the two cannot drift apart.
constexpr const char* kStylesheet = "Screens.PopupMissingCredit.PopupMissingCreditStylesheet";

menuStyles::Sheet popupSheet() {
    return {std::string(popupMissingCreditResourcesFolder) + "PopupMissingCredit-sheet.png",
            std::string(popupMissingCreditResourcesPath) + "PopupMissingCredit-sheet"};
}

mvlibrary::GameObjectNotifications notificationsOf(const mv::TablePtr& names) {
    mvlibrary::GameObjectNotifications n;
    // No table means default notifications, so an opener that passes none can still create the
    // popup.
    if (!names) return n;
    n.pause = names->string("pause");
    n.resume = names->string("resume");
    n.stop = names->string("stop");
    return n;
}

// Replaces the first "%s" only: "Buy more %s?" with the name "gems" gives "Buy more gems?". A
// format without the mark comes back unchanged, and a "%s" inside the name is not expanded.
std::string filled(const std::string& format, const std::string& name) {
    const auto at = format.find("%s");
    return at == std::string::npos ? format : format.substr(0, at) + name + format.substr(at + 2);
}

}  // namespace

std::shared_ptr<PopupMissingCredit>
PopupMissingCredit::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                           const mv::TablePtr& given) {
    // A null table is replaced by an empty one so that the lookups below can be made; the credit
    // itself is checked in build.
    const mv::TablePtr params = given ? given : mv::table();
    auto popup = makePopup(stack->engine(), std::make_shared<PopupMissingCredit>(stack),
                           notificationsOf(params->table("gameObjectNotifications")));
    // Comes after makePopup, so the elements are inserted above the blocker that the base has
    // already put into the group.
    popup->build(stack->engine(), params->string("missingCredit"));
    return popup;
}

void PopupMissingCredit::build(platform::Engine& engine, const std::string& credit) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : PopupMissingCredit - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const mv::TablePtr texts = sheet->table("text");
    const mv::TablePtr constants =
        mvlibrary::require(engine, std::string(kConfigConstantsModule)).tableOr(mv::table());
    const mv::TablePtr configTexts =
        mvlibrary::require(engine, std::string(kConfigTextsModule)).tableOr(mv::table());
    const mv::TablePtr names = configTexts->table("creditNames");
    const mv::TablePtr paths = constants->table("creditShopDataPath");
    const mv::TablePtr images = constants->table("creditMissingImages");
    // Both entries are required before any element is made: the name fills the two texts, and the
    // path tells getMore which shop to open. The picture is optional and is tested separately
    // below.
    mv::check(names && names->get(credit).isString() && paths && paths->get(credit).isString(),
              "ERROR : PopupMissingCredit - no display name or shop list for the credit '" + credit + "'");
    const std::string name = names->string(credit);
    shopDataPath = paths->string(credit);

    // Positions are relative to the popup's own origin, which the base places at the screen
    // centre. The box is inserted first because later children draw above earlier ones.
    box = style->newBox(mv::record(
        {{"style", sheet->table("box")->get("bg")}, {"x", 0}, {"y", 0}, {"width", 190}, {"height", 160}}));
    Util::fixScale(*box);
    insert(box);
    title = style->newText(mv::record(
        {{"style", texts->get("title")}, {"label", filled("Not enough %s.", name)}, {"x", 2}, {"y", -75}}));
    insert(title);
    // A credit without an image still gets a complete popup, with the space between title and
    // question left free.
    if (images && images->get(credit).isString()) {
        const menuStyles::Sheet s = popupSheet();
        auto picture = frameImage(engine, s.image, s.info, images->string(credit));
        Util::fixScale(*picture);
        picture->y = -24;
        insert(picture);
    }
    question = style->newText(mv::record({{"style", texts->get("description")},
                                          {"label", filled("Buy more %s?", name)},
                                          {"x", 2},
                                          {"y", 20}}));
    insert(question);

    // The popup owns its buttons and they own these listeners, so a strong reference would form a
    // cycle and keep the popup alive. The engine is held as a plain pointer and has to outlive the
    // buttons.
    const std::weak_ptr<PopupMissingCredit> weak =
        std::static_pointer_cast<PopupMissingCredit>(shared_from_this());
    platform::Engine* e = &engine;
    closeButton = style->newButton(mv::record({{"style", sheet->table("button")->get("close")},
                                               {"x", 113},
                                               {"y", -99},
                                               {"onRelease", [weak, e](mv::Args) {
                                                    sounds::play(*e, "kSFXButton1");
                                                    // Called without arguments, finish has no callback
                                                    // to run and passes nothing on to the pop.
                                                    if (const auto self = weak.lock()) self->finish();
                                                    return mv::Value(true);
                                                }}}));
    Util::fixScale(*closeButton);
    insert(closeButton);
    shopButton = style->newButton(mv::record({{"style", sheet->table("button")->get("green")},
                                              {"x", 0},
                                              {"y", 70},
                                              {"onRelease", [weak, e](mv::Args) {
                                                   sounds::play(*e, "kSFXButton1");
                                                   if (const auto self = weak.lock()) self->getMore();
                                                   return mv::Value(true);
                                               }}}));
    Util::fixScale(*shopButton);
    insert(shopButton);
    // The green button is built without a label, so its text is a separate element. It is inserted
    // after the button to draw above it, and sits 1 right and 1 up from the button's position (0,
    // 70).
    insert(style->newText(
        mv::record({{"style", texts->get("button")}, {"label", "Get more!"}, {"x", 1}, {"y", 69}})));
}

void PopupMissingCredit::getMore() {
    const auto s = stack();
    // The popup has a stack only between its start and its stop; outside that time the button has
    // no effect.
    if (!s) return;
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack = s;
    // Copied because the popup may already be destroyed when the callback runs, so the callback
    // must not read its fields.
    const std::string list = shopDataPath;
    const mv::Value openShop = [weakStack, list](mv::Args) {
        const auto target = weakStack.lock();
        if (!target) return mv::Value();
        // The dimming layer has to be pushed before the shop to lie beneath it. It marks itself
        // for popping on start, so it leaves when the shop is popped.
        target->pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
        const mv::Value params = mv::record({{"data", list}});
        target->pushContentAndStart(mv::Value(std::string(shopContentZekFile)), mv::Args(&params, 1));
        return mv::Value();
    };
    // finish ignores the first slot and takes the callback from the second. With nothing after
    // them, the pop carries no arguments, so a dimming layer below gets no close hook from here.
    const mv::Value args[] = {mv::Value(s), openShop};
    finish(mv::Args(args, 2));
}

namespace {

const platform::RegisterModule kPopup(popupMissingCreditZekFile.data(), [](platform::Engine&) {
    // Only the first argument is read, and anything but a table counts as no parameters.
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return PopupMissingCredit::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

const platform::RegisterModule kPopupStylesheet(kStylesheet, [](platform::Engine&) {
    const menuStyles::Sheet sheet = popupSheet();
    using menuStyles::text;
    using menuStyles::white;
    // build reads the groups "box", "text" and "button" by these keys, so renaming one means
    // changing both places. The title's shadow is offset by 2 each way, while the other texts keep
    // the default of 1.
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"title", text(17, white(), 2, 2)},
                             {"button", text(14, white())},
                             {"description", text(11, white())}})},
        {"button",
         mv::record({{"close", menuStyles::button(sheet, "bt_close_notpressed", "bt_close_pressed")},
                     {"green", menuStyles::button(sheet, "bt_green_notpressed", "bt_green_pressed")}})},
    }));
});

}  // namespace

}  // namespace game
