/*
 * Builds the pre-game menu, runs its fades and hands over to the next screen; it also registers
 * the modules loaded by name: the content, its signal names, its default slots and its stylesheet.
 * create completes the parameters and calls build, which takes styles from the stylesheet module
 * and lays the objects out from back to front. onStart registers the listeners and lifts the black
 * cover, and onStop takes the listeners off again. Back and Play go through leave and finish, so
 * their signal is posted once the fade is over.
 */
#include "game/menus/ScreenPreGame/ContentPreGame.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "game/menus/ItemLook/ItemLook.h"
#include "game/menus/ScreenPreGame/ScreenPreGame.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVUpgradables.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.ScreenPreGame.ContentPreGameStylesheet";
constexpr const char* kDefaultData = "Screens.ScreenPreGame.ContentPreGameDefaultData";
constexpr double kLockMargin = 8;

menuStyles::Sheet preGameSheet() {
    return {std::string(preGameScreenResourcesFolder) + "ScreenPreGame-sheet.png",
            std::string(preGameScreenResourcesPath) + "ScreenPreGame-sheet"};
}

// Handed to slots, credit buttons and popups as gameObjectNotifications. The names must be the
// three that create gives to addContentFeatures, or the content and its parts would follow
// different signals.
mv::TablePtr triple() {
    return mv::record({{"pause", std::string(kContentPreGamePauseObjects)},
                       {"resume", std::string(kContentPreGameResumeObjects)},
                       {"stop", std::string(kContentPreGameStopObjects)}});
}

// Gives an empty table when the sheet or the category is missing, so callers can look up a style
// without a null check.
mv::TablePtr category(const mv::TablePtr& sheet, const char* name) {
    const mv::TablePtr c = sheet ? sheet->table(name) : nullptr;
    return c ? c : mv::table();
}

void post(platform::Engine& engine, std::string_view signal) {
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine))
        centre->notify(mv::Value(mv::list({std::string(signal)})));
}

}  // namespace

// A shared pointer must own the content before build runs, because build calls shared_from_this;
// the layout therefore cannot move into the constructor. engine_ also has to be set first, as the
// button handlers dereference it unchecked. Null parameters count as an empty table and so get the
// default cells.
std::shared_ptr<ContentPreGame>
ContentPreGame::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack, const mv::TablePtr& given) {
    platform::Engine& engine = stack->engine();
    mvlibrary::GameObjectNotifications signals;
    signals.pause = kContentPreGamePauseObjects;
    signals.resume = kContentPreGameResumeObjects;
    signals.stop = kContentPreGameStopObjects;
    auto content = addContentFeatures(engine, std::make_shared<ContentPreGame>(stack), std::move(signals));
    content->engine_ = &engine;
    const mv::TablePtr defaults = mvlibrary::require(engine, kDefaultData).tableOr(mv::table());
    content->params = mvlibrary::table::insertDefaultKeys(given ? given : mv::table(), defaults);
    content->build(engine);
    return content;
}

// Later insertions lie in front of earlier ones, so the numbered steps must keep their order, with
// the black cover last and on top. Step 7 also needs the daily button made in step 6.
void ContentPreGame::build(platform::Engine& engine) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentPreGame - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const auto s = mvlibrary::screen::currentScreen(engine);
    // The callbacks below are stored in objects the content owns; a strong pointer in them would
    // form a cycle and the content would not be freed.
    const std::weak_ptr<ContentPreGame> weak = std::static_pointer_cast<ContentPreGame>(shared_from_this());
    platform::Engine* e = &engine;

    // 1. The daily reward and the listeners.
    const mv::TablePtr config =
        mvlibrary::require(engine, std::string(kDailyRewardConfigModule)).tableOr(mv::table());
    dailyRewardManager = DailyRewardManager::create(engine, config);
    // Both listeners are kept as members because onStop must hand the centre the same values that
    // onStart registered.
    dailyRewardListener_ = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->updateNewDailyRewardMarker();
        return mv::Value();
    };
    didUpgradeListener_ = [e](mv::Args) {
        mvlibrary::MVInteractionManager::post(*e, "upgrade");
        return mv::Value();
    };

    // 2-3. The content's own lock at the bottom, then the pattern.
    if (const auto locker = mvlibrary::MVTouchLocker::of(engine)) locker->lockGlobalTouch(*this, kLockMargin);
    insert(BackgroundMenus::create(engine));

    // 4. The level bar.
    const auto levelBar = itemLook::addLevelBar(engine, *this, preGameSheet(), category(sheet, "text"));
    playerLevelBar = levelBar.bar;
    playerLevelAmount = levelBar.amount;

    // 5. The slots, started at once.
    const mv::TablePtr entries = params->table("cells") ? params->table("cells") : mv::table();
    // x grows by 130 after each slot, so the three default slots stand 70, 200 and 330 units from
    // the left edge. With a screen height of 320, y lies 174.4 below the top.
    double x = s.screenLeft + 70;
    const double y = s.screenTop + 0.545 * s.screenHeight;
    for (const mv::Value& entryValue : entries->items()) {
        const mv::TablePtr entry = entryValue.tableOr(nullptr);
        // An entry that is not a table is skipped before x advances, so it leaves no gap in the
        // row.
        if (!entry) continue;
        // config may be a module name, which is loaded here, or the module's table itself; its
        // function new makes the slot.
        mv::Value module = entry->get("config");
        if (module.isString()) module = mvlibrary::require(engine, module.string());
        const mv::Value make = module.tableOr(mv::table())->get("new");
        mv::check(make.isFunction(), "ERROR : ContentPreGame - a slot module cannot be loaded");
        // Work on a copy: the two keys set below belong to this content and must not end up in the
        // caller's parameters or in the default ones.
        const mv::TablePtr cellParams =
            mvlibrary::table::copy(entry->table("params") ? entry->table("params") : mv::table());
        cellParams->set("gameObjectNotifications", triple());
        cellParams->set("contentStack", mv::Value(contentStack()));
        const auto cell = make(mv::Value(cellParams)).as<platform::DisplayObject>();
        mv::check(cell != nullptr, "ERROR : ContentPreGame - a slot module made no slot");
        cell->x = x;
        cell->y = y;
        insert(cell);
        if (auto* object = dynamic_cast<mvlibrary::GameObject*>(cell.get())) object->gameObject_start();
        cells.push_back(cell);
        x += 130;
    }

    // 6. The column of buttons at the right edge.
    const mv::TablePtr buttons = category(sheet, "button");
    // The helper captures by reference and must not outlive build, but the release callback copies
    // the weak pointer and the handler, since it runs later. Locking keeps the content alive until
    // the handler returns, and a release after the content is gone does nothing.
    const auto button = [&](const char* name, double by, std::function<void(ContentPreGame&)> handler) {
        auto b = style->newButton(mv::record({{"style", buttons->get(name)},
                                              {"x", s.screenRight - 36},
                                              {"y", by},
                                              {"onRelease", [weak, handler](mv::Args) {
                                                   if (const auto self = weak.lock()) handler(*self);
                                                   return mv::Value(true);
                                               }}}));
        Util::fixScale(*b);
        insert(b);
        return b;
    };
    const double top = s.screenTop;
    backButton = button("Back", top + 64, [](ContentPreGame& c) {
        sounds::play(*c.engine_, "kSFXButton1");
        c.leave(kScreenPreGameBack);
    });
    tutorialButton = button("Tutorial", top + 124, [](ContentPreGame& c) {
        sounds::play(*c.engine_, "kSFXButton1");
        if (const auto stack = c.contentStack())
            stack->pushContentAndStart(mv::Value(std::string(tutorialContentZekFile)));
    });
    dailyRewardButton = button("DailyReward", top + 184, [](ContentPreGame& c) {
        sounds::play(*c.engine_, "kSFXButton1");
        c.openPopup(popupDailyRewardZekFile,
                    mv::record({{"dailyRewardManager", mv::Value(c.dailyRewardManager)},
                                {"gameObjectNotifications", triple()}}));
    });
    playButton = button("Play", top + 254, [](ContentPreGame& c) {
        sounds::play(*c.engine_, "kSFXButtonStart");
        c.leave(kScreenPreGamePlay);
    });

    // 7. The daily marker at the daily button's upper left corner, playing, hidden.
    const mv::TablePtr sprites = category(sheet, "sprite");
    auto marker = itemLook::newItemMarker(engine, preGameSheet(),
                                          sprites->table("NewItem")
                                              ? sprites->table("NewItem")
                                              : itemLook::newItemSequence(engine, preGameSheet()));
    // Read after the button is placed and scaled, as the marker goes 4 units right and down from
    // its corner: bounds starting at 400, 180 put it at 404, 184.
    const platform::Bounds daily = dailyRewardButton->contentBounds();
    marker->x = daily.xMin + 4;
    marker->y = daily.yMin + 4;
    marker->isVisible = false;
    insert(marker);
    newDailyRewardMarker = marker;

    // 8. The credit buttons at the top right, coins left of gems.
    const auto credits =
        itemLook::addCreditButtons(engine, *this, buttons, triple(), [weak](const char* list) {
            if (const auto self = weak.lock()) self->openShop(list);
        });
    softCurrencyButton = credits.soft;
    hardCurrencyButton = credits.hard;

    // 9. The black cover.
    fadeBlack = itemLook::addBlackCover(engine, *this);
}

// Pushes the popup's bottom content first, so the popup itself ends up above it. The argument list
// points at the local arg, which lives until the push returns. Without a stack nothing opens.
void ContentPreGame::openPopup(std::string_view module, const mv::TablePtr& popupParams) {
    const auto stack = contentStack();
    if (!stack) return;
    stack->pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    const mv::Value arg(popupParams);
    stack->pushContentAndStart(mv::Value(std::string(module)), mv::Args(&arg, 1));
}

void ContentPreGame::openShop(const char* list) {
    itemLook::openShop(*engine_, contentStack(), list);
}

// finish reads the callback from the second argument, so the stack fills the first place. The
// callback holds the engine and its own copy of the name rather than the content, because it runs
// after the fade, when the content may already be freed.
void ContentPreGame::leave(std::string_view signal) {
    platform::Engine* e = engine_;
    const std::string name(signal);
    const mv::Value args[] = {mv::Value(contentStack()), mv::Value([e, name](mv::Args) {
                                  post(*e, name);
                                  return mv::Value();
                              })};
    finish(mv::Args(args, 2));
}

// The marker shows for an active value of exactly true; missing data or another value hides it.
void ContentPreGame::updateNewDailyRewardMarker() {
    const mv::TablePtr data = dailyRewardManager ? dailyRewardManager->getData() : nullptr;
    if (newDailyRewardMarker)
        newDailyRewardMarker->isVisible = data && data->get("active") == mv::Value(true);
}

void ContentPreGame::onStart(mv::Args args) {
    Content::onStart(args);
    platform::Engine& engine = *engine_;
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine)) {
        const mv::Value observer(shared_from_this());
        centre->registerListener(kDailyRewardSignal, observer, dailyRewardListener_);
        centre->registerListener(mvlibrary::kMVUpgradableDidUpgradeNotification, observer,
                                 didUpgradeListener_);
        // Records that there is something to deregister; with no centre it stays false and onStop
        // skips that part.
        listening_ = true;
    }
    // Paired with the unlock in shown, which runs on completion and on cancel alike, as a
    // cancelled fade would otherwise leave the stack locked.
    lockStack();
    const std::weak_ptr<ContentPreGame> weak = std::static_pointer_cast<ContentPreGame>(shared_from_this());
    const mv::Value shown = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->unlockStack();
        return mv::Value();
    };
    platform::TweenParams fade;
    fade.delay = 100;
    fade.time = 200;
    fade.set("alpha", 0);
    fade.onComplete = fade.onCancel = shown;
    transitionTo(fadeBlack, std::move(fade));
    softCurrencyButton->gameObject_start();
    hardCurrencyButton->gameObject_start();
    dailyRewardManager->gameObject_start();
    updateNewDailyRewardMarker();
}

// Deactivates the content and locks the stack before the fade begins, not after it. The callback
// is copied out of the arguments first, since their storage belongs to the caller and may be gone
// when the fade ends.
void ContentPreGame::finish(mv::Args args) {
    const mv::Value callback = mv::arg(args, 1);
    deactivate();
    lockStack();
    const std::weak_ptr<ContentPreGame> weak = std::static_pointer_cast<ContentPreGame>(shared_from_this());
    platform::TweenParams fade;
    fade.time = 200;
    fade.set("alpha", 1);
    // The strong pointer keeps the content alive while the stack drops it, so unlockStack can
    // still be called on it. The callback comes last and also runs when the content is already
    // gone; for Back and Play the signal thus goes out after the pop and the unlock.
    fade.onComplete = [weak, callback](mv::Args) {
        if (const auto self = weak.lock()) {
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

// Undoes the registration made in onStart, with the same observer and listener values. Clearing
// listening_ makes a second stop skip the deregistration.
void ContentPreGame::onStop(mv::Args args) {
    Content::onStop(args);
    if (listening_) {
        if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(*engine_)) {
            const mv::Value observer(shared_from_this());
            centre->deregister(kDailyRewardSignal, observer, dailyRewardListener_);
            centre->deregister(mvlibrary::kMVUpgradableDidUpgradeNotification, observer, didUpgradeListener_);
        }
        listening_ = false;
    }
    if (dailyRewardManager) dailyRewardManager->gameObject_stop();
}

void ContentPreGame::onPause(mv::Args) {
    post(*engine_, kContentPreGamePauseObjects);
}

void ContentPreGame::onResume(mv::Args) {
    post(*engine_, kContentPreGameResumeObjects);
}

namespace {

// Loading the module also loads the general sounds, ahead of the first button press. A first
// argument that is not a table becomes null, which create treats as no parameters given.
const platform::RegisterModule kContent(preGameContentZekFile.data(), [](platform::Engine& engine) {
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return ContentPreGame::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

const platform::RegisterModule
    kConstants("Screens.ScreenPreGame.ContentPreGameConstants", [](platform::Engine&) {
        return mv::Value(
            mv::record({{"kScreenNotifications", mv::record({{"back", std::string(kScreenPreGameBack)},
                                                             {"play", std::string(kScreenPreGamePlay)}})},
                        {"kGameObjectNotifications", triple()}}));
    });

const platform::RegisterModule kDefaults(kDefaultData, [](platform::Engine&) {
    const auto slot = [](const char* title, const char* type) {
        return mv::record({{"config", std::string(preGameScreenPath) + "CellPreGameItem"},
                           {"params", mv::record({{"title", title}, {"itemType", type}})}});
    };
    return mv::Value(mv::record(
        {{"cells", mv::list({mv::Value(slot("WEAPON", "weapon")), mv::Value(slot("CHOPPER", "vehicle")),
                             mv::Value(slot("ORBITOID", "sideweapon"))})}}));
});

// build finds its styles here by key, such as the names passed to its button helper and NewItem
// for the marker. A renamed key has to change in both places, because category returns an empty
// table instead of failing.
const platform::RegisterModule kPreGameStylesheet(kStylesheet, [](platform::Engine& engine) {
    const menuStyles::Sheet sheet = preGameSheet();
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
                             {"SelectedItemName", text(11, white())},
                             {"PlayerLevel", text(15, white(), 2, 2)},
                             {"Default", text(11, white())}})},
        {"button",
         mv::record(
             {{"SoftCurrency", button(sheet, "bt_getmorecoins_notpressed", "bt_getmorecoins_pressed", 9)},
              {"HardCurrency", button(sheet, "bt_getmoregems_notpressed", "bt_getmoregems_pressed", 9)},
              {"Back", button(sheet, "bt_home_notpressed", "bt_home_pressed")},
              {"Tutorial", button(sheet, "bt_tutorial_notpressed", "bt_tutorial_pressed")},
              {"DailyReward", button(sheet, "bt_daily_notpressed", "bt_daily_pressed")},
              {"Play", button(sheet, "bt_play_notpressed", "bt_play_pressed")},
              {"ChangeEquipped", button(sheet, "bt_change_notpressed", "bt_change_pressed")},
              {"Upgrade", button(sheet, "bt_upgrade_notpressed", "bt_upgrade_pressed")}})},
        {"sprite", mv::record({{"NewItem", itemLook::newItemSequence(engine, sheet)}})},
    }));
});

}  // namespace

}  // namespace game
