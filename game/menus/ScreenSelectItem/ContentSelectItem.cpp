/*
 * Runs the item-selection content: a horizontal list of pages with two arrows, a level bar, two
 * credit buttons and a black cover used for fading. build lays everything out and gives the list a
 * callback, through which newTableViewItem makes a page when the list asks for it. Focus travels
 * the other way: a page reports it through the shared pageCallbacks, and the arrows are shown or
 * hidden to match. onStart and finish lock the stack while the cover fades, and finish pops the
 * content before it calls back. The modules registered at the end provide the content, its signal
 * names and the stylesheet that the pages read too.
 */
#include "game/menus/ScreenSelectItem/ContentSelectItem.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "game/menus/ItemLook/ItemLook.h"
#include "game/menus/ScreenSelectItem/ScreenSelectItem.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <string>

namespace game {

namespace {

// Both the key under which the stylesheet is registered below and the one by which build requires
// it.
constexpr const char* kStylesheet = "Screens.ScreenSelectItem.ContentSelectItemStylesheet";
// One transition id per arrow, so that cancelling the fade of one leaves the other's running.
constexpr const char* kLeftFade = "navigateLeftButtonTransition";
constexpr const char* kRightFade = "navigateRightButtonTransition";
constexpr double kLockMargin = 8;

menuStyles::Sheet selectSheet() {
    return {std::string(selectItemScreenResourcesFolder) + "ScreenSelectItem-sheet.png",
            std::string(selectItemScreenResourcesPath) + "ScreenSelectItem-sheet"};
}

// The same three names that create gives the content itself, as a table for the credit buttons and
// for the constants module.
mv::TablePtr triple() {
    return mv::record({{"pause", std::string(kContentSelectItemPauseObjects)},
                       {"resume", std::string(kContentSelectItemResumeObjects)},
                       {"stop", std::string(kContentSelectItemStopObjects)}});
}

// Accepts a null sheet as well as an unknown category; both give an empty table, so style lookups
// need no test.
mv::TablePtr category(const mv::TablePtr& sheet, const char* name) {
    const mv::TablePtr c = sheet ? sheet->table(name) : nullptr;
    return c ? c : mv::table();
}

void post(platform::Engine& engine, std::string_view signal) {
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine))
        centre->notify(mv::Value(mv::list({std::string(signal)})));
}

// The page's place in the whole list, as the list keeps it.
int pageIndex(const platform::DisplayObject& page) {
    // Places count from 1. A page that is not in a scroll group, or that the group does not know,
    // is taken for the first one.
    const auto* parent = dynamic_cast<const mvlibrary::ScrollItemsGroup*>(page.parent());
    const std::optional<int> i = parent ? parent->indexOf(page) : std::nullopt;
    return i.value_or(1);
}

}  // namespace

std::shared_ptr<ContentSelectItem>
ContentSelectItem::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                          const mv::TablePtr& given) {
    platform::Engine& engine = stack->engine();
    mvlibrary::GameObjectNotifications signals;
    signals.pause = kContentSelectItemPauseObjects;
    signals.resume = kContentSelectItemResumeObjects;
    signals.stop = kContentSelectItemStopObjects;
    auto content = addContentFeatures(engine, std::make_shared<ContentSelectItem>(stack), std::move(signals));
    // engine_ and params must be set before build: newTableViewItem relies on both, and the list
    // may ask for its first pages while it is being made.
    content->engine_ = &engine;
    content->params = given ? given : mv::table();
    content->build(engine);
    return content;
}

// Things are inserted from back to front: the background first, the black cover last so that it
// hides everything else during a fade.
void ContentSelectItem::build(platform::Engine& engine) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentSelectItem - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const auto s = mvlibrary::screen::currentScreen(engine);
    const std::weak_ptr<ContentSelectItem> weak =
        std::static_pointer_cast<ContentSelectItem>(shared_from_this());

    // 1.
    const mv::TablePtr cells = params->table("cells") ? params->table("cells") : mv::table();
    numberOfPages = static_cast<int>(cells->length());
    // Shared by all the pages and made before the list, because newTableViewItem hands it to each
    // page it makes. Only the "got" phase matters here, since the page that gains focus decides
    // both arrows.
    pageCallbacks = mv::record({{"focusEvent", [weak](mv::Args a) {
                                     const auto self = weak.lock();
                                     const auto page = mv::arg(a, 0).as<platform::DisplayObject>();
                                     const mv::TablePtr event = mv::arg(a, 1).tableOr(nullptr);
                                     if (self && page && event && event->string("phase") == "got")
                                         self->updateNavigationButtons(*page, true);
                                     return mv::Value();
                                 }}});

    // 2.
    if (const auto locker = mvlibrary::MVTouchLocker::of(engine)) locker->lockGlobalTouch(*this, kLockMargin);
    insert(BackgroundMenus::create(engine));

    // 3.
    const auto levelBar = itemLook::addLevelBar(engine, *this, selectSheet(), category(sheet, "text"));
    playerLevelBar = levelBar.bar;
    playerLevelAmount = levelBar.amount;

    // 4. The pages, made lazily.
    const int initialFocus =
        std::clamp(static_cast<int>(params->number("initialFocus", 1)), 1, std::max(1, numberOfPages));
    // The starting page has been clamped to the list: with 5 pages a request for 9 gives 5, and no
    // request gives 1. The upper bound is never below 1, because std::clamp must not get a lower
    // bound above the upper one, as an empty list would cause.
    tableView = style->newTableView(
        mv::record({{"style", category(sheet, "tableView")->get("Horizontal")},
                    {"x", s.centerX},
                    {"y", s.centerY + 14},
                    {"numItems", numberOfPages},
                    {"itemCallback",
                     [weak](mv::Args a) {
                         // The list keeps this callback and the content keeps the list, so the
                         // content is held weakly here; once it is gone the list gets nil instead
                         // of a page.
                         const auto self = weak.lock();
                         if (!self) return mv::Value();
                         return mv::Value(std::static_pointer_cast<mv::Object>(
                             self->newTableViewItem(static_cast<int>(mv::arg(a, 0).numberOr(1)))));
                     }},
                    {"disableFocus", false},
                    {"initialFocus", initialFocus}}));
    mv::check(tableView != nullptr, "ERROR : ContentSelectItem - the page list cannot be made");
    insert(tableView);

    // 5. The arrows.
    const mv::TablePtr buttons = category(sheet, "button");
    // The helper itself may capture by reference because it is used only inside build, but the
    // release handler outlives build and so copies the weak pointer and the step.
    const auto arrow = [&](const char* name, double dx, int by) {
        auto b = style->newButton(mv::record({{"style", buttons->get(name)},
                                              {"x", s.centerX + dx},
                                              {"y", s.centerY - 40},
                                              {"onRelease", [weak, by](mv::Args) {
                                                   if (const auto self = weak.lock()) self->navigate(by);
                                                   return mv::Value(true);
                                               }}}));
        Util::fixScale(*b);
        insert(b);
        return b;
    };
    // The arrows stand 103 to either side of the centre. Their visibility is not settled here but
    // in onStart, once a page has the focus.
    navigateLeftButton = arrow("NavigateLeft", -103, -1);
    navigateRightButton = arrow("NavigateRight", 103, 1);

    // 6. The credit buttons.
    const auto credits =
        itemLook::addCreditButtons(engine, *this, buttons, triple(), [weak](const char* list) {
            if (const auto self = weak.lock()) self->openShop(list);
        });
    softCurrencyButton = credits.soft;
    hardCurrencyButton = credits.hard;

    // 7.
    fadeBlack = itemLook::addBlackCover(engine, *this);
}

// Makes the page for a place counted from 1. An entry of cells holds "config", the page module,
// and optionally "params", the table its "new" receives.
std::shared_ptr<platform::DisplayObject> ContentSelectItem::newTableViewItem(int index) {
    platform::Engine& engine = *engine_;
    const mv::TablePtr cells = params->table("cells");
    const mv::TablePtr entry = cells ? cells->get(static_cast<double>(index)).tableOr(nullptr) : nullptr;
    mv::check(entry != nullptr, "ERROR : ContentSelectItem - no page " + std::to_string(index));
    mv::TablePtr pageParams = entry->table("params");
    if (!pageParams) {
        // A table made here is stored in the entry, so a page made again for the same place gets
        // the same params.
        pageParams = mv::table();
        entry->set("params", pageParams);
    }
    // Written into the entry's own table, so the caller's cells are changed. The page reads the
    // callbacks when its focus changes and the stack when it opens a popup.
    pageParams->set("callbacks", pageCallbacks);
    pageParams->set("contentStack", mv::Value(contentStack()));
    mv::Value module = entry->get("config");
    // "config" may be a module's name or the loaded module itself; only a name goes through
    // require.
    if (module.isString()) module = mvlibrary::require(engine, module.string());
    // A value that is not a table becomes an empty one, so a bad module ends in the check below
    // and not in a failed lookup.
    const mv::Value make = module.tableOr(mv::table())->get("new");
    mv::check(make.isFunction(), "ERROR : ContentSelectItem - a page module cannot be loaded");
    const auto page = make(mv::Value(pageParams)).as<platform::DisplayObject>();
    mv::check(page != nullptr, "ERROR : ContentSelectItem - a page module made no page");
    // A page made while the content is active has missed the loop in onStart, so it is started
    // here. One made earlier is left for that loop.
    if (active())
        if (auto* object = dynamic_cast<mvlibrary::GameObject*>(page.get())) object->gameObject_start();
    return page;
}

void ContentSelectItem::setNavigationButtonAlpha(mvlibrary::PushButton& button, const char* id, double target,
                                                 bool animated) {
    // An arrow that already has the wanted alpha needs no new fade, as happens when moving between
    // two middle pages.
    if (button.alpha == target) return;
    // A fade still running for this arrow would go on changing alpha and fight with the new value,
    // so it is cancelled before either way of setting it.
    cancelTransition(mv::Value(id));
    if (!animated) {
        button.alpha = target;
        return;
    }
    platform::TweenParams fade;
    fade.time = 400;
    fade.set("alpha", target);
    transitionTo(std::static_pointer_cast<platform::DisplayObject>(button.shared_from_this()),
                 std::move(fade), mv::Value(id));
}

// With 3 pages, page 1 hides the left arrow, page 2 shows both and page 3 hides the right one. A
// single page hides both.
void ContentSelectItem::updateNavigationButtons(const platform::DisplayObject& page, bool animated) {
    const int index = pageIndex(page);
    setNavigationButtonAlpha(*navigateLeftButton, kLeftFade, index > 1 ? 1 : 0, animated);
    setNavigationButtonAlpha(*navigateRightButton, kRightFade, index < numberOfPages ? 1 : 0, animated);
}

// Steps from the page that has the focus now, and does nothing when none has it. The arrows are
// not changed here; that follows from the focus event of the page reached.
void ContentSelectItem::navigate(int by) {
    const auto focused = tableView->getFocusedItem();
    if (!focused) return;
    const int index = pageIndex(*focused);
    // On page 5 of 5 a step of 1 gives 6, clamped back to 5, and the next line then stops without
    // scrolling.
    const int target = std::clamp(index + by, 1, std::max(1, numberOfPages));
    if (target == index) return;
    tableView->focusOnItem(target, mvlibrary::kScrollFocusMs);
}

void ContentSelectItem::openShop(const char* list) {
    itemLook::openShop(*engine_, contentStack(), list);
}

void ContentSelectItem::onStart(mv::Args args) {
    Content::onStart(args);
    // Locked until the cover is gone, which is 100 + 200 = 300 ms later.
    lockStack();
    const std::weak_ptr<ContentSelectItem> weak =
        std::static_pointer_cast<ContentSelectItem>(shared_from_this());
    const mv::Value shown = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->unlockStack();
        return mv::Value();
    };
    platform::TweenParams fade;
    fade.delay = 100;
    fade.time = 200;
    fade.set("alpha", 0);
    // Cancelling the fade unlocks the stack as well; otherwise an interrupted fade would leave it
    // locked.
    fade.onComplete = fade.onCancel = shown;
    transitionTo(fadeBlack, std::move(fade));
    softCurrencyButton->gameObject_start();
    hardCurrencyButton->gameObject_start();
    // Starts the pages made during build. Those already alive are skipped, because a second start
    // would add their touch and focus listeners twice.
    for (const auto& page : tableView->getItems())
        if (auto* object = dynamic_cast<mvlibrary::GameObject*>(page.get());
            object && !object->gameObject_isAlive())
            object->gameObject_start();
    // CellSelectItem pages listen for focus only once started, so a focus given during build went
    // unreported. The arrows are therefore set from the focused page here, at once and without a
    // fade.
    if (const auto focused = tableView->getFocusedItem()) updateNavigationButtons(*focused, false);
}

// Stops the pages the list holds at this moment. The credit buttons are not stopped by this loop;
// they were given the stop signal's name when they were made.
void ContentSelectItem::onStop(mv::Args args) {
    Content::onStop(args);
    for (const auto& page : tableView->getItems())
        if (auto* object = dynamic_cast<mvlibrary::GameObject*>(page.get())) object->gameObject_stop();
}

// Unlike onStart and onStop, this does not call the base method; it turns the pause into a signal
// for whatever listens to that name. onResume does the same.
void ContentSelectItem::onPause(mv::Args) {
    post(*engine_, kContentSelectItemPauseObjects);
}

void ContentSelectItem::onResume(mv::Args) {
    post(*engine_, kContentSelectItemResumeObjects);
}

void ContentSelectItem::finish(mv::Args args) {
    // The callback is the second argument and is optional: anything that is not a function is
    // ignored.
    const mv::Value callback = mv::arg(args, 1);
    deactivate();
    lockStack();
    const std::weak_ptr<ContentSelectItem> weak =
        std::static_pointer_cast<ContentSelectItem>(shared_from_this());
    platform::TweenParams fade;
    fade.time = 200;
    fade.set("alpha", 1);
    // Pops the content, then unlocks the stack, then calls back, so the callback finds the stack
    // ready for its next step. It is called even if the content or its stack has gone in the
    // meantime.
    fade.onComplete = [weak, callback](mv::Args) {
        if (const auto self = weak.lock()) {
            // Holds a strong reference while the pop takes the content off the stack, since self
            // is still used right after it.
            const auto keep = self;
            if (const auto stack = self->contentStack()) {
                stack->popOrStopContent(self);
                self->unlockStack();
            }
        }
        if (callback.isFunction()) callback.call({});
        return mv::Value();
    };
    fade.onCancel = [callback](mv::Args) {
        if (callback.isFunction()) callback.call({});
        return mv::Value();
    };
    transitionTo(fadeBlack, std::move(fade));
}

namespace {

const platform::RegisterModule kContent(selectItemContentZekFile.data(), [](platform::Engine& engine) {
    // Loaded along with the module, so the general sounds, such as those of the buttons, are there
    // before the first content is made.
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return ContentSelectItem::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

// Publishes the signal names as tables, for code that finds them through the module's name and not
// through the C++ constants.
const platform::RegisterModule
    kConstants("Screens.ScreenSelectItem.ContentSelectItemConstants", [](platform::Engine&) {
        return mv::Value(
            mv::record({{"kScreenNotifications", mv::record({{"back", std::string(kScreenSelectItemBack)}})},
                        {"kGameObjectNotifications", triple()}}));
    });

// "Default" occurs under both "text" and "button", so a style is found only by category and name
// together. "NewItem" is the sequence that CellSelectItem::update looks for first when it draws
// the marker. The arrows use one frame for both states, so pressing them does not change their
// picture.
const platform::RegisterModule kSelectStylesheet(kStylesheet, [](platform::Engine& engine) {
    const menuStyles::Sheet sheet = selectSheet();
    const menuStyles::Sheet icons = itemLook::iconsSheet();
    using menuStyles::button;
    using menuStyles::text;
    using menuStyles::white;
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"iconsImageSheet", icons.image},
        {"iconsSheetInfo", icons.info},
        {"text", mv::record({{"CellTitle", text(14, white(), 2, 2)},
                             {"HP", text(8, white())},
                             {"PlayerLevel", text(15, white(), 2, 2)},
                             {"Button", text(14, white())},
                             {"Default", text(9, white())},
                             {"Description", text(12, white())}})},
        {"button",
         mv::record(
             {{"Default", button(sheet, "bt_style01_notpressed", "bt_style01_pressed")},
              {"Unlock", button(sheet, "bt_style01b_notpressed", "bt_style01b_pressed")},
              {"SoftCurrency", button(sheet, "bt_getmorecoins_notpressed", "bt_getmorecoins_pressed", 9)},
              {"HardCurrency", button(sheet, "bt_getmoregems_notpressed", "bt_getmoregems_pressed", 9)},
              {"NavigateLeft", button(sheet, "arrow_left", "arrow_left")},
              {"NavigateRight", button(sheet, "arrow_right", "arrow_right")}})},
        {"tableView", mv::record({{"Horizontal", mv::record({{"orientation", "horizontal"},
                                                             {"xOffset", 10},
                                                             {"yOffset", 0},
                                                             {"leftBorder", 155},
                                                             {"rightBorder", 325}})}})},
        {"sprite", mv::record({{"NewItem", itemLook::newItemSequence(engine, sheet)}})},
    }));
});

}  // namespace

}  // namespace game
