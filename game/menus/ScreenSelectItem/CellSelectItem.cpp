/*
 * Makes one item page of the selection list and handles its two buttons. The parts that stay are
 * drawn once by build, while everything that depends on the item being unlocked, upgraded or
 * viewed goes into a single group that update throws away and draws again. Starting the page
 * attaches the touch and focus listeners made in build, and stopping it removes them. Select ends
 * in a notification that asks to leave the screen; Unlock ends in a redraw or in a popup pushed on
 * the content stack taken from params.
 */
#include "game/menus/ScreenSelectItem/CellSelectItem.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "game/data/ItemFacets.h"
#include "game/menus/ItemLook/ItemLook.h"
#include "game/menus/ScreenSelectItem/ScreenSelectItem.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"

#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.ScreenSelectItem.ContentSelectItemStylesheet";
// Shared by the monitor and the icon on it, and the base for the hit points, so moving the monitor
// moves all of them together.
constexpr double kMonitorY = -72;

menuStyles::Sheet selectSheet() {
    return {std::string(selectItemScreenResourcesFolder) + "ScreenSelectItem-sheet.png",
            std::string(selectItemScreenResourcesPath) + "ScreenSelectItem-sheet"};
}

// Gives an empty table when the stylesheet has no such category, so callers can look up a style in
// the result without a null test.
mv::TablePtr category(platform::Engine& engine, const char* name) {
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const mv::TablePtr c = sheet->table(name);
    return c ? c : mv::table();
}

// Null for any other credit, including a price without one; update then leaves the amount centred
// with no picture beside it.
const char* unlockIconByCredit(const std::string& credit) {
    if (credit == "kCreditSoftCurrency") return "coin";
    if (credit == "kCreditHardCurrency") return "gem";
    return nullptr;
}

std::shared_ptr<platform::DisplayObject> image(platform::Engine& engine, const menuStyles::Sheet& sheet,
                                               const std::string& name, double x, double y) {
    auto i = frameImage(engine, sheet.image, sheet.info, name);
    Util::fixScale(*i);
    i->x = x;
    i->y = y;
    return i;
}

// The cast drops the fraction instead of rounding: 250.0 becomes "250" and 99.9 becomes "99".
std::string amountText(double amount) {
    return std::to_string(static_cast<long long>(amount));
}

}  // namespace

std::shared_ptr<CellSelectItem> CellSelectItem::create(platform::Engine& engine, const mv::TablePtr& given) {
    // The callbacks capture nothing and get the page as an argument, so they add no reference that
    // could keep it alive.
    mvlibrary::GameObjectCallbacks callbacks;
    callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<CellSelectItem&>(o).start(); };
    callbacks.onStop = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<CellSelectItem&>(o).stop(); };
    auto page = mvlibrary::MVGameObject::addFeaturesTo(engine, std::make_shared<CellSelectItem>(engine),
                                                       std::move(callbacks));
    // params and item must be set before build, which reads both; build also needs the page to be
    // owned by a shared_ptr already, because it calls shared_from_this.
    page->params = given ? given : mv::table();
    page->item = page->params->get("data").as<GameItem>();
    // The rest of the class uses item without testing it, so a page must not get past this point
    // without one.
    mv::check(page->item != nullptr, "ERROR : CellSelectItem - the page has no item");
    page->build();
    return page;
}

// Runs once per page. The title, icon and hit points drawn here are read at the item's present
// upgrade level, and update does not touch them.
void CellSelectItem::build() {
    platform::Engine& engine = engine_;
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : CellSelectItem - the style factory cannot be loaded");
    const mv::TablePtr texts = category(engine, "text");
    const std::string key = params->string("name", item->name());
    const auto unlockable = item->unlockable();
    // 1. The unlock credit: the single entry of the unlock price.
    if (const mv::TablePtr price = unlockable ? unlockable->price() : nullptr) {
        // Asking next with a nil key yields the first entry, whose key is the credit's name.
        // Without a price unlockCredit stays empty. update later uses it to read the amount, and
        // unlockButtonEvent to name the credit that is short.
        mv::Value credit, amount;
        if (price->next(mv::Value(), credit, amount)) unlockCredit = credit.stringOr("");
    }
    const auto upgradable = item->upgradable();
    // Without an upgradable facet there is no level info: assets stays empty, the name and icon
    // lookups have only the key to go by, and no hit points are drawn.
    const mv::TablePtr info = upgradable ? upgradable->getLevelInfo() : nullptr;
    const std::string assets = info ? info->string("assets") : std::string();

    // 2-5. What stays: the frame, the title, the monitor with the icon and the hit points.
    insert(image(engine, selectSheet(), "slot_change", 0, 0));
    title = style->newText(mv::record({{"style", texts->get("CellTitle")},
                                       {"label", itemLook::joined(itemLook::nameWords(engine, assets, key))},
                                       {"x", 0},
                                       {"y", -124}}));
    itemLook::squeeze(*title, 132);
    insert(title);
    const menuStyles::Sheet icons = itemLook::iconsSheet();
    insert(image(engine, icons, "monitor", 0, kMonitorY));
    if (const std::string icon = itemLook::iconName(engine, assets, key); !icon.empty())
        insert(image(engine, icons, icon, 0, kMonitorY));
    if (info && info->has("normalHp")) {
        // The holder sits at -72 + 30 = -42, and the number one unit above it at -43, shifted 11
        // to the right.
        insert(image(engine, icons, "hp_holder", 0, kMonitorY + 30));
        insert(style->newText(mv::record({{"style", texts->get("HP")},
                                          {"label", info->get("normalHp")},
                                          {"x", 11},
                                          {"y", kMonitorY + 29}})));
    }

    // The page stores both listeners as members, so a shared pointer captured in them would form a
    // cycle and the page would never be freed.
    const std::weak_ptr<CellSelectItem> weak = std::static_pointer_cast<CellSelectItem>(shared_from_this());
    // Answers false for every phase but "ended", so those are not claimed by the page. A page
    // whose parent is not a scroll group still claims the ended touch but centres nothing.
    touchListener_ = [weak](mv::Args a) {
        const auto self = weak.lock();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (!self || !event || event->string("phase") != "ended") return mv::Value(false);
        if (auto* list = dynamic_cast<mvlibrary::ScrollItemsGroup*>(self->parent()))
            list->focusOnItem(std::static_pointer_cast<platform::DisplayObject>(self->shared_from_this()),
                              mvlibrary::kScrollFocusMs);
        return mv::Value(true);
    };
    // After marking the item viewed on "got", passes each focus phase on to the focusEvent
    // callback with the page first and the event second; ContentSelectItem uses that to set its
    // arrows. It does not call update, so a marker already drawn is not removed here.
    focusListener_ = [weak](mv::Args a) {
        const auto self = weak.lock();
        const mv::Value event = mv::arg(a, 0);
        const mv::TablePtr e = event.tableOr(nullptr);
        if (!self || !e) return mv::Value();
        if (e->string("phase") == "got")
            if (const auto viewable = self->item->viewable()) (void)viewable->view();
        const mv::TablePtr callbacks = self->params->table("callbacks");
        if (const mv::Value focusEvent = callbacks ? callbacks->get("focusEvent") : mv::Value();
            focusEvent.isFunction())
            focusEvent(mv::Value(std::static_pointer_cast<mv::Object>(self->shared_from_this())), event);
        return mv::Value();
    };
    // 6.
    update();
}

// Can be called again at any time: the old group goes first, so blocks never pile up. The new
// group is inserted last and therefore lies over the parts drawn by build. Each early return below
// ends one of the blocks.
void CellSelectItem::update() {
    platform::Engine& engine = engine_;
    if (updatableGroup) updatableGroup->removeSelf();
    updatableGroup = std::make_shared<platform::Group>();
    insert(updatableGroup);
    auto& group = *updatableGroup;
    const auto style = mvlibrary::MVStyle::of(engine);
    const mv::TablePtr texts = category(engine, "text");
    const mv::TablePtr buttons = category(engine, "button");
    const menuStyles::Sheet sheet = selectSheet();
    const std::string key = params->string("name", item->name());
    const auto upgradable = item->upgradable();
    const auto unlockable = item->unlockable();
    const mv::TablePtr info = upgradable ? upgradable->getLevelInfo() : nullptr;
    const std::string assets = info ? info->string("assets") : std::string();
    const std::weak_ptr<CellSelectItem> weak = std::static_pointer_cast<CellSelectItem>(shared_from_this());
    // Puts the text into the current group and returns it, so the caller can still change its
    // anchor, width or place.
    const auto text = [&](const char* textStyle, const std::string& label, double x, double y) {
        auto t = style->newText(
            mv::record({{"style", texts->get(textStyle)}, {"label", label}, {"x", x}, {"y", y}}));
        group.insert(t);
        return t;
    };
    // The labels are copied into a table because the multi-line helper takes its options as a
    // record. Only y is set afterwards; x keeps the helper's own value.
    const auto lines = [&](const char* textStyle, const std::vector<std::string>& labels, double y,
                           double spacing, double width) {
        auto list = mv::table();
        for (const std::string& l : labels)
            list->append(l);
        auto g = Util::newMultiLineText(engine, mv::record({{"style", texts->get(textStyle)},
                                                            {"labels", list},
                                                            {"lineSpacing", spacing},
                                                            {"maxWidth", width}}));
        g->y = y;
        group.insert(g);
        return g;
    };

    // 1. The description.
    lines("Description", itemLook::descriptionLines(engine, assets, key), 2, 16, 120);

    // 2. One of four blocks.
    const bool unlocked = !unlockable || unlockable->isUnlocked();
    // Compares the name from params, which takes precedence over the item's own name.
    const bool flappy = key == kDailyRewardVehicle;
    if (unlocked) {
        auto select = style->newButton(mv::record(
            {{"style", buttons->get("Default")}, {"x", 0}, {"y", 118}, {"onRelease", [weak](mv::Args) {
                                                                            if (const auto self = weak.lock())
                                                                                self->selectButtonEvent();
                                                                            return mv::Value(true);
                                                                        }}}));
        Util::fixScale(*select);
        group.insert(select);
        text("Button", "Select", 0, 117);
        if (flappy || !upgradable) return;
        group.insert(image(engine, sheet, "upgrade_bg", 0, 62));
        const int maxLevel = static_cast<int>(upgradable->getMaxLevel());
        const int level = static_cast<int>(upgradable->getLevel());
        auto pips = itemLook::newUpgradePips(engine, sheet, maxLevel, level);
        // Shifts the row left by half the span of maxLevel - 1 steps of 7.5, to centre it: with 5
        // levels that is -(4 * 7.5) / 2 = -15.
        pips->x = -(maxLevel - 1) * 7.5 / 2;
        pips->y = 62;
        group.insert(pips);
        // At the top level there is no next price to show, so the block ends with the pips.
        if (level >= maxLevel) return;
        auto caption = text("Default", "Upgrade:", -58, 92);
        // With anchorX at 0 the caption's x is its left edge, so it grows to the right from -58.
        caption->anchorX = 0;
        caption->x = -58;
        const mv::TablePtr price = upgradable->getNextLevelPrice(mv::Value("currency"));
        // Shows the soft currency part of the next level's price, or 0 when there is no price.
        auto amount = text("Default", amountText(price ? price->number("kCreditSoftCurrency") : 0), 0, 92);
        // Right-aligned at 44, just before the coin at 54. Squeezed to 51 wide, the number reaches
        // no further left than -7, which keeps it off the caption.
        amount->anchorX = 1;
        itemLook::squeeze(*amount, 51);
        amount->x = 44;
        group.insert(image(engine, sheet, "coin", 54, 92));
        return;
    }
    // Must come before the level test, or this item could fall through to the level text or the
    // purchase offer.
    if (flappy) {
        group.insert(image(engine, sheet, "padlock", 0, 66));
        lines("Default", {"Play 5 days in a row", "to unlock!"}, 104, 13, 130);
        return;
    }
    if (!unlockable->hasExpLevelToUnlock()) {
        group.insert(image(engine, sheet, "padlock", 0, 70));
        text("Default", "Unlock at level " + std::to_string(static_cast<int>(unlockable->expLevel())) + ".",
             0, 106);
        return;
    }
    lines("Default", {"Unlocked!", "", "buy for:"}, 74, 11, 120);
    auto unlock = style->newButton(mv::record(
        {{"style", buttons->get("Unlock")}, {"x", 0}, {"y", 118}, {"onRelease", [weak](mv::Args) {
                                                                       if (const auto self = weak.lock())
                                                                           self->unlockButtonEvent();
                                                                       return mv::Value(true);
                                                                   }}}));
    Util::fixScale(*unlock);
    group.insert(unlock);
    const mv::TablePtr price = unlockable->price();
    // The amount is read under the credit that build found, so the number and the icon chosen
    // below belong to the same currency.
    const double amount = price ? price->number(unlockCredit) : 0;
    auto label = text("Button", amountText(amount), 0, 117);
    itemLook::squeeze(*label, 64);
    if (const char* icon = unlockIconByCredit(unlockCredit)) {
        auto picture = image(engine, sheet, icon, 0, 117);
        // Centres number and icon as one unit with a gap of 3. With a label 40 wide and an icon 17
        // wide the total is 60: the label runs from -30 to 10, and the icon's centre at 21.5 makes
        // it run from 13 to 30.
        const double total = label->contentWidth() + 3 + picture->contentWidth();
        label->anchorX = 0;
        label->x = -total / 2;
        picture->x = total / 2 - picture->contentWidth() / 2;
        group.insert(picture);
    }
    const auto viewable = item->viewable();
    if (viewable && !viewable->isViewed()) {
        const mv::TablePtr sprites = category(engine, "sprite");
        // Prefers the sequence from the stylesheet and makes a new one only when that has none.
        const mv::TablePtr sequence =
            sprites->table("NewItem") ? sprites->table("NewItem") : itemLook::newItemSequence(engine, sheet);
        auto marker = itemLook::newItemMarker(engine, sheet, sequence);
        marker->x = 70;
        marker->y = -130;
        group.insert(marker);
    }
}

void CellSelectItem::selectButtonEvent() {
    sounds::play(engine_, "kSFXButton1");
    // An item without an equippable facet skips this test and goes straight to the back
    // notification.
    if (const auto equippable = item->equippable(); equippable && !equippable->equip()) {
        // The choice is not saved: the player stays here, told, and may choose again.
        notSaved("Your choice could not be saved. Please try again.");
        return;
    }
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_))
        centre->notify(mv::Value(mv::list({std::string(kScreenSelectItemBack)})));
}

// Tries three ways in order and the first that applies wins: buy with credits, finish an unlock
// that is already paid for, or tell the player which credit is short. When the facet, the products
// or the product itself is missing it does nothing, not even play a sound.
void CellSelectItem::unlockButtonEvent() {
    const auto unlockable = item->unlockable();
    const auto products = mvlibrary::MVProducts::of(engine_);
    const mv::TablePtr product = unlockable ? unlockable->product() : nullptr;
    if (!unlockable || !products || !product) return;
    const std::weak_ptr<CellSelectItem> weak = std::static_pointer_cast<CellSelectItem>(shared_from_this());
    // Holds the page weakly because the timer may fire after the page is gone.
    const mv::Value redraw = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->update();
        return mv::Value();
    };
    if (products->canBuyProductWithCredits(product)) {
        sounds::play(engine_, "kSFXShopUnlock");
        if (const auto shop = mvlibrary::MVShop::of(engine_)) shop->buy(product, false, mv::Value(true));
        // Drawing at once would remove the Unlock button while its own release handler is still
        // running, so the redraw waits for a timer.
        startTimer(0, redraw);
        return;
    }
    // Paid before but still locked (the unlock did not reach the saved game): the player has paid
    // already, so the item is unlocked now and nothing is charged.
    if (products->getPurchaseCount(product) > 0 && !unlockable->isUnlocked()) {
        sounds::play(engine_, "kSFXShopUnlock");
        // Any result but Failed counts as done, and the item is then marked viewed too. The redraw
        // below runs in both cases, so the page shows whatever state the item ended in.
        if (unlockable->unlock() != ItemUnlockable::Unlock::Failed) {
            if (const auto viewable = item->viewable()) (void)viewable->view();
        } else {
            notSaved("The unlock could not be saved. It is paid for already: please try again.");
        }
        startTimer(0, redraw);
        return;
    }
    sounds::play(engine_, "kSFXButton1");
    // Hands the popup the same pause, resume and stop signal names that ContentSelectItem gives
    // its credit buttons.
    const mv::Value missing = mv::record(
        {{"missingCredit", unlockCredit},
         {"gameObjectNotifications", mv::record({{"pause", std::string(kContentSelectItemPauseObjects)},
                                                 {"resume", std::string(kContentSelectItemResumeObjects)},
                                                 {"stop", std::string(kContentSelectItemStopObjects)}})}});
    pushPopup(popupMissingCreditZekFile, missing.table());
}

void CellSelectItem::notSaved(const std::string& message) {
    engine_.nativeUI().showAlert(mvlibrary::MVShop::kNotSavedTitle, message, {"OK"},
                                 [](const mv::TablePtr&) {});
}

// Pushes two contents, and the order matters: the bottom one first, so that the requested popup
// lies above it. Only the popup receives the params. Without a content stack nothing is shown.
void CellSelectItem::pushPopup(std::string_view module, const mv::TablePtr& popupParams) {
    const auto stack = params->get("contentStack").as<mvlibrary::MVContentStack>();
    if (!stack) return;
    stack->pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    // Args only points at this value, so it is kept in a local that outlives the call.
    const mv::Value arg(popupParams);
    stack->pushContentAndStart(mv::Value(std::string(module)), mv::Args(&arg, 1));
}

void CellSelectItem::start() {
    // These are the same stored values that stop passes to removeEventListener; listeners made on
    // the spot could not be matched and removed again.
    addEventListener("touch", touchListener_);
    addEventListener("focus", focusListener_);
}

void CellSelectItem::stop() {
    removeEventListener("touch", touchListener_);
    removeEventListener("focus", focusListener_);
}

namespace {

// Registers the page under a name, so that a list entry can refer to it by string. "new" is what
// ContentSelectItem::newTableViewItem looks up and calls with the entry's params.
const platform::RegisterModule kPage("Screens.ScreenSelectItem.CellSelectItem", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args args) {
                                      return mv::Value(std::static_pointer_cast<mv::Object>(
                                          CellSelectItem::create(*e, mv::arg(args, 0).tableOr(nullptr))));
                                  }}}));
});

}  // namespace

}  // namespace game
