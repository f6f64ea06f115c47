/*
 * Builds one slot of the pre-game screen for an item type: the equipped item on a monitor, a
 * control that opens the selection scene, and an upgrade part. create makes the cell and runs
 * build once, which sorts the type's items into the page list that the Change control later hands
 * over. The upgrade callback spends currency, then refreshes the pips, price, icon and name, using
 * the same two update methods that build used to fill them. Parts that do not apply to the item
 * stay null, so the later methods test for them.
 */
#include "game/menus/ScreenPreGame/CellPreGameItem.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "game/data/GameItemsData.h"
#include "game/data/ItemFacets.h"
#include "game/menus/ItemLook/ItemLook.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Modules.h"
#include "platform/display/Image.h"

#include <algorithm>
#include <limits>
#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.ScreenPreGame.ContentPreGameStylesheet";
// The monitor, the item's icon, the hp parts and the name are all placed from this value, so
// changing it moves them together; the title and the upgrade part have their own numbers.
constexpr double kMonitorY = -50;
constexpr double kChangeY = 12;
// The lower part of a locked slot: the padlock, and the unlock text just above it.
constexpr double kPadlockY = 96, kLockedTextGap = 4;

menuStyles::Sheet preGameSheet() {
    return {std::string(preGameScreenResourcesFolder) + "ScreenPreGame-sheet.png",
            std::string(preGameScreenResourcesPath) + "ScreenPreGame-sheet"};
}

// A stylesheet that is not a table, or that lacks this category, gives an empty table, so callers
// can look up a style without a null check.
mv::TablePtr category(platform::Engine& engine, const char* name) {
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const mv::TablePtr c = sheet->table(name);
    return c ? c : mv::table();
}

// Reads the item back from where build stores it in a page entry. A missing entry or params table
// gives null, which the three helpers below treat as an item without facets.
GameItemPtr itemOf(const mv::TablePtr& entry) {
    const mv::TablePtr p = entry ? entry->table("params") : nullptr;
    return p ? p->get("data").as<GameItem>() : nullptr;
}

// The single amount of an unlock price record; −1 for a free item.
double unlockPrice(const GameItemPtr& item) {
    const auto unlockable = item ? item->unlockable() : nullptr;
    const mv::TablePtr price = unlockable ? unlockable->price() : nullptr;
    // Asking for what follows an empty key gives the first pair, so the currency's name need not
    // be known. A value that is not a number also counts as −1, which sorts ahead of a price of 0.
    mv::Value key, value;
    if (price && price->next(mv::Value(), key, value)) return value.numberOr(-1);
    return -1;
}

// An item that cannot be upgraded counts as 0 levels, which puts its page after those of
// upgradable items.
double upgradeLevels(const GameItemPtr& item) {
    const auto upgradable = item ? item->upgradable() : nullptr;
    return upgradable ? upgradable->getMaxLevel() : 0;
}

double expLevelOf(const GameItemPtr& item) {
    const auto unlockable = item ? item->unlockable() : nullptr;
    return unlockable ? unlockable->expLevel() : 0;
}

std::shared_ptr<platform::DisplayObject> image(platform::Engine& engine, const menuStyles::Sheet& sheet,
                                               const std::string& name, double x, double y) {
    auto i = frameImage(engine, sheet.image, sheet.info, name);
    Util::fixScale(*i);
    i->x = x;
    i->y = y;
    return i;
}

// The top edge of a group of lines in its own units.
double topOf(const platform::Group& group) {
    // A line's top is its y less the part of its scaled height above the anchor: y 10, height 20,
    // yScale 0.5 and anchorY 0.5 give 10 - 5 = 5. The smallest such value wins.
    double top = std::numeric_limits<double>::max();
    for (const auto& line : group.children())
        top = std::min(top, line->y - line->height() * line->yScale * line->anchorY);
    // An empty group would leave the huge starting value and throw the caller's offset far off, so
    // it reports 0.
    return group.numChildren() ? top : 0;
}

}  // namespace

// Orders pages by more upgrade levels first, then lower unlock level, then lower price; with 5
// levels against 3 the other two are never looked at. Equal items must compare false both ways, as
// the standard sort demands, so the last test has to stay a strict less-than.
bool pageComesBefore(const mv::TablePtr& a, const mv::TablePtr& b) {
    const GameItemPtr ia = itemOf(a), ib = itemOf(b);
    const double la = upgradeLevels(ia), lb = upgradeLevels(ib);
    if (la != lb) return la > lb;
    const double ea = expLevelOf(ia), eb = expLevelOf(ib);
    if (ea != eb) return ea < eb;
    return unlockPrice(ia) < unlockPrice(ib);
}

// A null table is taken as an empty one. params must be set before build, which reads the item
// type and title from it, and build cannot move into the constructor because it calls
// shared_from_this, which needs a shared pointer to own the cell already.
std::shared_ptr<CellPreGameItem> CellPreGameItem::create(platform::Engine& engine,
                                                         const mv::TablePtr& given) {
    const mv::TablePtr params = given ? given : mv::table();
    mvlibrary::GameObjectNotifications signals;
    if (const mv::TablePtr n = params->table("gameObjectNotifications")) {
        signals.pause = n->string("pause");
        signals.resume = n->string("resume");
        signals.stop = n->string("stop");
    }
    auto cell = mvlibrary::MVGameObject::addFeaturesTo(engine, std::make_shared<CellPreGameItem>(engine), {},
                                                       std::move(signals));
    cell->params = params;
    cell->build();
    return cell;
}

// Meant to run once per cell, since it inserts parts without removing earlier ones.
void CellPreGameItem::build() {
    platform::Engine& engine = engine_;
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : CellPreGameItem - the style factory cannot be loaded");
    const mv::TablePtr texts = category(engine, "text");
    const mv::TablePtr buttons = category(engine, "button");
    const menuStyles::Sheet sheet = preGameSheet();
    const std::string type = params->string("itemType");
    const auto items = GameItemsData::of(engine);
    // The cell holds its buttons and they hold their callbacks, so capturing a shared pointer
    // would form a cycle that is never freed.
    const std::weak_ptr<CellPreGameItem> weak = std::static_pointer_cast<CellPreGameItem>(shared_from_this());

    // The page list, sorted; the focus on the equipped item's page.
    std::vector<mv::TablePtr> entries;
    if (items)
        for (const auto& [key, item] : items->items(type))
            entries.push_back(
                mv::record({{"config", std::string(selectItemScreenPath) + "CellSelectItem"},
                            {"params", mv::record({{"name", key}, {"data", mv::Value(item)}})}}));
    // The stable sort keeps items that tie on all three tests in the order in which the item data
    // lists them.
    std::stable_sort(entries.begin(), entries.end(), pageComesBefore);
    itemCells = mv::table();
    const auto equipped = items ? items->getEquipped(type) : std::nullopt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        itemCells->append(entries[i]);
        // Pages are counted from 1, so an equipped item at entries[2] gives a focus of 3. The test
        // compares the items' pointers, not their keys; with no match the focus keeps its initial
        // value.
        if (equipped && equipped->item && itemOf(entries[i]) == equipped->item)
            cellItemFocus = static_cast<int>(i) + 1;
    }

    // 1. Frame, title, monitor.
    box = image(engine, sheet, "slot_upgrade", 0, 0);
    insert(box);
    title = style->newText(mv::record(
        {{"style", texts->get("CellTitle")}, {"label", params->string("title")}, {"x", 0}, {"y", -120}}));
    insert(title);
    iconBg = image(engine, itemLook::iconsSheet(), "monitor", 0, kMonitorY);
    insert(iconBg);

    // 2. The Change control.
    // Change opens the selection, the only place an item is bought: it stays open once the player has the
    // level for one of the type's items, or a priced item that became available could never be bought.
    bool available = items && !items->getUnlocked(type).empty();
    // Looked at only when nothing of the type is unlocked. One item whose level has been reached
    // is enough, and items without an unlock facet do not count.
    if (items && !available)
        for (const auto& [key, item] : items->items(type))
            if (const auto unlockable = item->unlockable(); unlockable && unlockable->hasExpLevelToUnlock())
                available = true;
    if (available) {
        auto button = style->newButton(mv::record({{"style", buttons->get("ChangeEquipped")},
                                                   {"x", 0},
                                                   {"y", kChangeY},
                                                   {"onRelease", [weak](mv::Args) {
                                                        if (const auto self = weak.lock())
                                                            self->changeEquippedButtonEvent();
                                                        return mv::Value(true);
                                                    }}}));
        Util::fixScale(*button);
        changeControl = button;
    } else {
        // The locked form is a plain picture with no release callback. It goes in the same field
        // as the button because the "new" marker is placed by the width of whichever form was
        // made.
        changeControl = image(engine, sheet, "bt_change_notpressed", 0, kChangeY);
        if (auto* picture = dynamic_cast<platform::Image*>(changeControl.get()))
            picture->effect = platform::ImageEffect::Grayscale;
        padlock = image(engine, sheet, "padlock", 0, kPadlockY);
        // The first unlock of the type: the lowest unlock level among its items.
        double level = 0;
        // Without this flag the starting 0 would win every comparison. Levels 8, 5 and 12 run
        // through as 8, 5, 5, and the text asks for level 5.
        bool any = false;
        if (items)
            for (const auto& [key, item] : items->items(type)) {
                const double e = expLevelOf(item);
                level = any ? std::min(level, e) : e;
                any = true;
            }
        // Neither the text nor the padlock has been inserted into the cell yet, so their bounds
        // can be compared directly. With the padlock's top at 80 and the text's bottom at 20, the
        // shift is 80 - 4 - 20 = 56, which puts the bottom at 76.
        lockedText = Util::newMultiLineText(
            engine, mv::record({{"style", texts->get("Default")},
                                {"labels", mv::list({"Reach level " + std::to_string(static_cast<int>(level)),
                                                     "to unlock!"})},
                                {"lineSpacing", 14},
                                {"maxWidth", 120}}));
        // Above the padlock, not on it: the lines end a few units over its top edge.
        lockedText->y += padlock->contentBounds().yMin - kLockedTextGap - lockedText->contentBounds().yMax;
    }
    insert(changeControl);
    // The label is a child of the cell rather than part of the button, so the greyed picture gets
    // the same word as the live control.
    changeText = style->newText(
        mv::record({{"style", texts->get("Default")}, {"label", "Change"}, {"x", 0}, {"y", kChangeY - 1}}));
    insert(changeText);
    if (padlock) insert(padlock);
    if (lockedText) insert(lockedText);

    // 3. The "new" marker.
    if (items && !items->getNotViewed(type).empty()) {
        const mv::TablePtr sprites = category(engine, "sprite");
        // A sequence in the stylesheet takes precedence; the shared one is made only when there is
        // none.
        const mv::TablePtr sequence =
            sprites->table("NewItem") ? sprites->table("NewItem") : itemLook::newItemSequence(engine, sheet);
        auto marker = itemLook::newItemMarker(engine, sheet, sequence);
        // Half the control's width plus a gap, so the marker follows the control's size: a width
        // of 60 gives x = 38.
        marker->x = changeControl->contentWidth() / 2 + 8;
        marker->y = kChangeY;
        insert(marker);
        newItemMarker = marker;
    }

    // 4. The equipped item and its upgrade.
    if (!equipped || !equipped->item) return;
    selectedItemName = equipped->key;
    upgradable = equipped->item->upgradable();
    // An item that cannot be upgraded has no level info, so its icon and name are looked up from
    // its key alone.
    updateDisplayedItem(selectedItemName, upgradable ? upgradable->getLevelInfo() : nullptr);
    // These items show their icon and name but no upgrade part, so the background, pips, text and
    // button all stay null.
    if (selectedItemName == kDailyRewardVehicle || !upgradable) return;
    upgradeBg = image(engine, sheet, "upgrade_bg", 0, 72);
    insert(upgradeBg);
    const int maxLevel = static_cast<int>(upgradable->getMaxLevel());
    const int level = static_cast<int>(upgradable->getLevel());
    upgradeBar = itemLook::newUpgradePips(engine, sheet, maxLevel, level);
    // Shifts the row left by half its span, counted as maxLevel - 1 gaps of 7.5: five levels give
    // -(4 * 7.5) / 2 = -15.
    upgradeBar->x = -(maxLevel - 1) * 7.5 / 2;
    upgradeBar->y = 72;
    insert(upgradeBar);
    upgradeText = style->newText(mv::record({{"style", texts->get("Default")},
                                             {"label", maxLevel <= level ? "Maxed" : "Upgrade"},
                                             {"x", 0},
                                             {"y", 42}}));
    insert(upgradeText);
    // At the last level the "Maxed" text stands alone, without a button or a price.
    if (level >= maxLevel) return;
    upgradeButton = style->newButton(mv::record(
        {{"style", buttons->get("Upgrade")}, {"x", 0}, {"y", 110}, {"onRelease", [weak](mv::Args) {
                                                                        if (const auto self = weak.lock())
                                                                            self->upgradeButtonEvent();
                                                                        return mv::Value(true);
                                                                    }}}));
    Util::fixScale(*upgradeButton);
    insert(upgradeButton);
    const mv::TablePtr price = upgradable->getNextLevelPrice(mv::Value("currency"));
    updateUpgradeButtonText(price ? price->get("kCreditSoftCurrency") : mv::Value(0));
}

void CellPreGameItem::updateDisplayedItem(const std::string& name, const mv::TablePtr& info) {
    platform::Engine& engine = engine_;
    // Takes the old parts out of the cell before dropping them, so a second call replaces the
    // display instead of stacking on it. Parts the new info does not call for, such as the hp
    // pair, then stay null.
    for (auto* part : {&itemIcon, &hpHolder, &hpText, &itemNameText}) {
        if (*part) (*part)->removeSelf();
        part->reset();
    }
    const auto style = mvlibrary::MVStyle::of(engine);
    const mv::TablePtr texts = category(engine, "text");
    const std::string assets = info ? info->string("assets") : std::string();
    const menuStyles::Sheet icons = itemLook::iconsSheet();
    if (const std::string icon = itemLook::iconName(engine, assets, name); !icon.empty()) {
        itemIcon = image(engine, icons, icon, 0, kMonitorY);
        insert(itemIcon);
    }
    if (info && info->has("normalHp")) {
        hpHolder = image(engine, icons, "hp_holder", 0, kMonitorY + 30);
        insert(hpHolder);
        hpText = style->newText(mv::record({{"style", texts->get("HP")},
                                            {"label", info->get("normalHp")},
                                            {"x", 11},
                                            {"y", kMonitorY + 29}}));
        insert(hpText);
    }
    auto labels = mv::table();
    for (const std::string& word : itemLook::nameWords(engine, assets, name))
        labels->append(word);
    auto nameGroup = Util::newMultiLineText(engine, mv::record({{"style", texts->get("SelectedItemName")},
                                                                {"labels", labels},
                                                                {"lineSpacing", 16},
                                                                {"maxWidth", 90}}));
    // Puts the top of the first line at -94 however tall the lines are, with further lines running
    // down from there. If topOf gives -8, y becomes -50 - 44 + 8 = -86, and -86 - 8 is -94.
    nameGroup->y = kMonitorY - 44 - topOf(*nameGroup);
    insert(nameGroup);
    itemNameText = nameGroup;
}

// Replaces the price label. The old one goes first, even when there is no button, so no price can
// remain without the button it belongs to.
void CellPreGameItem::updateUpgradeButtonText(const mv::Value& label) {
    if (upgradeButtonText) upgradeButtonText->removeSelf();
    upgradeButtonText.reset();
    if (!upgradeButton) return;
    const auto style = mvlibrary::MVStyle::of(engine_);
    const mv::TablePtr texts = category(engine_, "text");
    // Numbers are cut to whole ones, so 1500.0 reads "1500" rather than showing decimals; other
    // values use their own text form.
    std::string text =
        label.isNumber() ? std::to_string(static_cast<long long>(label.number())) : label.toString();
    auto t = style->newText(mv::record({{"style", texts->get("Default")}, {"label", text}}));
    // Squeezes only the width, to at most 63 units: a text 90 wide gets 63 / 90 = 0.7, while one
    // 40 wide stays at 1. The inner max keeps an empty text from dividing by zero.
    t->xScale = std::min(1.0, 63 / std::max(1.0, t->contentWidth()));
    // Anchored at its right edge, 20 units right of the button's x, so a longer price grows to the
    // left.
    t->anchorX = 1;
    t->x = upgradeButton->x + 20;
    t->y = upgradeButton->y - 1;
    insert(t);
    upgradeButtonText = t;
}

// Pushes two contents, the popup's bottom first and then the popup itself over it. A cell created
// without a content stack shows no popup.
void CellPreGameItem::pushPopup(std::string_view module, const mv::TablePtr& popupParams) {
    const auto stack = params->get("contentStack").as<mvlibrary::MVContentStack>();
    if (!stack) return;
    stack->pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    // The argument list is built from a pointer and a count, so the value needs a named variable
    // that lives through the call.
    const mv::Value arg(popupParams);
    stack->pushContentAndStart(mv::Value(std::string(module)), mv::Args(&arg, 1));
}

// The page list and focus are those worked out in build and are not recomputed here, so a newly
// equipped item gets the focus only in a newly built cell.
void CellPreGameItem::changeEquippedButtonEvent() {
    sounds::play(engine_, "kSFXButton1");
    engine_.scenes().gotoScene(
        std::string(selectItemScreenZekFile),
        platform::SceneOptions{
            .time = 0,
            .params = mv::Value(mv::record({{"cells", itemCells}, {"initialFocus", cellItemFocus}}))});
}

void CellPreGameItem::upgradeButtonEvent() {
    // A missing upgrade facet takes the same path as too little currency: the popup opens and the
    // item is left unchanged.
    if (!upgradable || !upgradable->canUpgradeWithCurrency(mv::Value("currency"))) {
        sounds::play(engine_, "kSFXButton1");
        pushPopup(popupMissingCreditZekFile,
                  mv::record({{"missingCredit", "kCreditSoftCurrency"},
                              {"gameObjectNotifications", params->get("gameObjectNotifications")}}));
        return;
    }
    sounds::play(engine_, "kSFXShopBuyCoin");
    // The asset name is copied before the upgrade, because afterwards the level info describes the
    // new level and there would be nothing to compare it with.
    const mv::TablePtr before = upgradable->getLevelInfo();
    const std::string oldAssets = before ? before->string("assets") : std::string();
    // A refused upgrade ends here, leaving the pips, price and icon as they were and sending no
    // analytics event.
    if (!upgradable->upgrade(mv::Value("currency"), mv::Value("kProductSoftCurrencyPack1"))) return;
    const mv::TablePtr info = upgradable->getLevelInfo();
    const std::string assets = info ? info->string("assets") : std::string();
    // Read after the upgrade, so the event, the pips and the choice below all use the new level.
    const int level = static_cast<int>(upgradable->getLevel());
    const int maxLevel = static_cast<int>(upgradable->getMaxLevel());
    if (const auto analytics = mvlibrary::MVAnalytics::of(engine_))
        analytics->sendEventHit(
            mv::Value("Upgrade"), mv::Value("Upgraded item to level"),
            mv::Value(itemLook::joined(itemLook::nameWords(engine_, assets, std::string())) + "-" +
                      std::to_string(level)));
    if (upgradeBar) upgradeBar->setLevel(level);
    // With five levels, going from 3 to 4 shows the next price; going from 4 to 5 turns the text
    // to "Maxed" and takes away the button and its price.
    if (level < maxLevel) {
        const mv::TablePtr price = upgradable->getNextLevelPrice(mv::Value("currency"));
        updateUpgradeButtonText(price ? price->get("kCreditSoftCurrency") : mv::Value(0));
    } else {
        if (auto* text = dynamic_cast<mvlibrary::ShadowText*>(upgradeText.get())) text->setText("Maxed");
        // The price is a child of the cell, not of the button, so removing the button alone would
        // leave it on screen.
        if (upgradeButtonText) upgradeButtonText->removeSelf();
        upgradeButtonText.reset();
        if (upgradeButton) upgradeButton->removeSelf();
        upgradeButton.reset();
    }
    updateDisplayedItem(selectedItemName, info);
    // The popup announces a changed look, so two levels that share the same assets pass without
    // it; the pips and hp are still refreshed.
    if (assets != oldAssets)
        pushPopup(popupUpgradedZekFile,
                  mv::record({{"oldAssets", oldAssets},
                              {"assets", assets},
                              {"normalHp", info ? info->get("normalHp") : mv::Value()}}));
}

namespace {

// Lets the cell be made by module name, through a "new" function that takes the params table
// first. An argument that is not a table becomes null, which create accepts.
const platform::RegisterModule kCell("Screens.ScreenPreGame.CellPreGameItem", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args args) {
                                      return mv::Value(std::static_pointer_cast<mv::Object>(
                                          CellPreGameItem::create(*e, mv::arg(args, 0).tableOr(nullptr))));
                                  }}}));
});

}  // namespace

}  // namespace game
