// The pre-game screen with its slots and the item selection with its pages, on a stack of the
// program's start-up: the daily marker, the ways out and their fades, upgrades and their popups,
// the page order, the arrows, focus and viewing, and the four blocks of a page with unlocks.

#include "MenusRig.h"
#include "game/app/Constants.h"
#include "game/common/ContentShop/ContentShop.h"
#include "game/common/PopupMissingCredit/PopupMissingCredit.h"
#include "game/data/GameItemsData.h"
#include "game/data/ItemFacets.h"
#include "game/menus/PopupUpgraded/PopupUpgraded.h"
#include "game/menus/ScreenPreGame/CellPreGameItem.h"
#include "game/menus/ScreenPreGame/ContentPreGame.h"
#include "game/menus/ScreenSelectItem/CellSelectItem.h"
#include "game/menus/ScreenSelectItem/ContentSelectItem.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/SavedGamesDB.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Database.h"
#include "support/Picture.h"

#include <string>
#include <vector>

namespace {

// Sound names as plays() counts them. A press that buys and a press that only opens something are
// told apart by which of these counts rises.
constexpr const char* kGeneric = "snd_menus_button_generic";
constexpr const char* kStart = "snd_title_button_start";
constexpr const char* kBuyCoin = "snd_shop_buy_coin";
constexpr const char* kUnlock = "snd_shop_buy_unlock";

// Index 0 is the top content, 1 the one below it. Null means that the content there has another
// type, which the tests also use to show that a popup did not open.
template <class T>
std::shared_ptr<T> top(mvlibrary::MVContentStack& stack, int index = 0) {
    return std::dynamic_pointer_cast<T>(stack.peekContent(index));
}

// Every text shown under `object`, in tree order.
void collectTexts(const platform::DisplayObject& object, std::vector<std::string>& out) {
    // The walk ends at a text object, so the parts it may be built from are not listed a second
    // time.
    if (const auto* t = dynamic_cast<const mvlibrary::ShadowText*>(&object)) {
        out.push_back(t->text());
        return;
    }
    // A hidden child is left out with everything under it. The visibility of the starting object
    // itself is not looked at.
    if (const auto* g = dynamic_cast<const platform::Group*>(&object))
        for (const auto& c : g->children())
            if (c->isVisible) collectTexts(*c, out);
}
std::vector<std::string> texts(const platform::DisplayObject& object) {
    std::vector<std::string> out;
    collectTexts(object, out);
    return out;
}
// Compares whole texts, not parts: "Unlock at level 5." is found only with its full stop, and a
// sentence split over two text objects matches neither half alone.
bool shows(const platform::DisplayObject& object, const std::string& text) {
    const auto all = texts(object);
    return std::find(all.begin(), all.end(), text) != all.end();
}
// Unlike collectTexts it also enters hidden children and goes on below a match. The order is depth
// first, parents before their children, and the starting object is not tested itself.
template <class T>
void collect(const platform::DisplayObject& object, std::vector<std::shared_ptr<T>>& out) {
    if (const auto* g = dynamic_cast<const platform::Group*>(&object))
        for (const auto& c : g->children()) {
            if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
            collect(*c, out);
        }
}

// Works on the real screens: a test sets up the saved state, opens a content with openPreGame or
// openSelection, taps by screen position and then reads fields, texts, credits and sounds. State
// that a slot or page takes in when it is built, such as the equipped item or the player level,
// has to be set before the content is opened.
class LoadoutTest : public MenusRig {
protected:
    std::shared_ptr<game::GameItemsData> items() { return game::GameItemsData::of(engine); }
    game::GameItemPtr item(const char* key) { return items()->item(key); }
    void equip(const char* key) { ASSERT_TRUE(item(key)->equippable()->equip()); }
    void setCredits(const char* credit, double n) {
        ASSERT_TRUE(mvlibrary::MVCredits::of(engine)->setCredits(credit, n));
    }
    double credits(const char* credit) { return mvlibrary::MVCredits::of(engine)->getCredits(credit); }
    // The level is set through the manager made from the game's own configuration, and then read
    // back by the function the game uses, so a test cannot go on with a level that the screens do
    // not see.
    void setLevel(int level) {
        const auto managers =
            mvlibrary::requireLibrary(engine, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>();
        managers->make(mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").table())
            ->setLevel(level);
        ASSERT_EQ(game::currentPlayerLevel(engine), level);
    }
    // Touches the middle of the bounds rather than the object itself, so the object must be on
    // screen with nothing above it that takes the touch. Bounds from 100 to 140 give 120.
    void tapOn(const platform::DisplayObject& object) {
        const platform::Bounds b = object.contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // A signal of the default centre, counted.
    std::shared_ptr<int> count(const std::string& signal) {
        // The listener shares ownership of the counter and is not removed here, so a signal that
        // comes after the caller has dropped its pointer still finds a valid number.
        auto n = std::make_shared<int>(0);
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListener(signal,
                                                                               mv::Value([n](mv::Args) {
                                                                                   ++*n;
                                                                                   return mv::Value();
                                                                               }));
        return n;
    }

    // Each call pushes one more pre-game screen, built from the state at that moment. A test that
    // wants only one on the stack clears the stack between calls.
    std::shared_ptr<game::ContentPreGame> openPreGame() {
        stack->pushContentAndStart(mv::Value(std::string(game::preGameContentZekFile)));
        auto c = top<game::ContentPreGame>(*stack);
        advance(400);  // its fade-in
        return c;
    }
    // Slot 0 holds the weapon, 1 the chopper and 2 the side weapon. An index past the last cell
    // throws, and a cell of another type gives null.
    static std::shared_ptr<game::CellPreGameItem> slot(const game::ContentPreGame& c, std::size_t i) {
        return std::dynamic_pointer_cast<game::CellPreGameItem>(c.cells.at(i));
    }

    // The selection of a type's pages as a slot hands them over.
    std::shared_ptr<game::ContentSelectItem> openSelection(const char* type, int initialFocus = 0,
                                                           int onlyFirst = 0) {
        // A slot is built only for the page list and the focus that it computes, and is not put on
        // a screen. This way the pages have the order and the entries that the pre-game screen
        // would pass on.
        const auto made = mvlibrary::require(engine, "Screens.ScreenPreGame.CellPreGameItem")
                              .table()
                              ->get("new")(mv::Value(mv::record({{"title", "T"}, {"itemType", type}})))
                              .as<game::CellPreGameItem>();
        mv::TablePtr cells = made->itemCells;
        if (onlyFirst > 0) {
            // The first entries go into a table of their own, leaving the slot's list whole. The
            // tables count from 1, so onlyFirst = 1 copies entry 1 alone, and 0 keeps all pages.
            cells = mv::table();
            for (int i = 1; i <= onlyFirst; ++i)
                cells->append(made->itemCells->get(static_cast<double>(i)));
        }
        // Page numbers start at 1, which leaves 0 free to mean "the page the slot itself would
        // open on".
        const mv::Value params = mv::record(
            {{"cells", cells}, {"initialFocus", initialFocus > 0 ? initialFocus : made->cellItemFocus}});
        stack->pushContentAndStart(mv::Value(std::string(game::selectItemContentZekFile)),
                                   mv::Args(&params, 1));
        auto c = top<game::ContentSelectItem>(*stack);
        advance(400);
        return c;
    }
    // 0 stands for "no page has the focus", which cannot be mistaken for a page because their
    // indices start at 1.
    static int focusedIndex(const game::ContentSelectItem& c) {
        const auto page = std::dynamic_pointer_cast<game::CellSelectItem>(c.tableView->getFocusedItem());
        return page ? page->index : 0;
    }
    // Searches only the pages the table has made so far. Null can therefore mean that the page is
    // not loaded yet, and a test scrolls near it first.
    static std::shared_ptr<game::CellSelectItem> pageOf(const game::ContentSelectItem& c,
                                                        const std::string& key) {
        for (const auto& p : c.tableView->getItems())
            if (auto page = std::dynamic_pointer_cast<game::CellSelectItem>(p);
                page && page->item->name() == key)
                return page;
        return nullptr;
    }
    // The first button in the part of the page that changes with the item's state, or null when
    // that state offers none. A redraw can replace the button, so it is looked up again for each
    // tap instead of being kept.
    static std::shared_ptr<mvlibrary::PushButton> pageButton(const game::CellSelectItem& page) {
        std::vector<std::shared_ptr<mvlibrary::PushButton>> buttons;
        collect(*page.updatableGroup, buttons);
        return buttons.empty() ? nullptr : buttons.front();
    }
};

// The slots that a row of upgrade pips shows on screen, and how many of them are lit: along the row's
// middle line across the markers' frames, the runs of pixels brighter than the bar's black groove, and those
// bright green.
struct Slots {
    // Each counts runs of pixels, not pixels: a pip ten pixels wide adds one. Both stay 0 when no
    // picture could be taken, which then fails the caller's comparison.
    int shown = 0, lit = 0;
};
Slots slotsOnScreen(platform::Engine& engine, const platform::DisplayObject& pips, const std::string& path) {
    Slots out;
    // A level set just before the call reaches the screen only when a frame is drawn, so one is
    // run ahead of the picture.
    engine.runFrame();
    if (!engine.screenshot(path)) return out;
    const testing_support::Picture picture(path);
    if (!picture.surface) return out;
    const auto s = mvlibrary::screen::currentScreen(engine);
    // Picture pixels per screen unit: a picture 960 pixels wide of a screen 480 units wide gives
    // 2.
    const double scale = picture.surface->w / s.screenWidth;
    const platform::Bounds b = pips.contentBounds();
    // Screen coordinates need not start at 0, so the top edge is taken off before scaling. With
    // bounds from 100 to 110, a top of -10 and a scale of 2, the row is (105 + 10) * 2 = 230.
    const int y = static_cast<int>(((b.yMin + b.yMax) / 2 - s.screenTop) * scale);
    // Both start as "outside", so a pip that begins at the very first pixel is counted as well.
    bool inSlot = false, inLit = false;
    for (int x = static_cast<int>((b.xMin - s.screenLeft) * scale); x < (b.xMax - s.screenLeft) * scale;
         ++x) {
        const SDL_Color c = picture.at(x, y);
        // A lit pixel must have green as its strongest colour, not just be bright: (130, 130, 130)
        // belongs to a slot but is not lit, (40, 200, 40) is both. Every lit pixel also passes the
        // slot test, since 120 is above 24.
        const bool slot = c.g > 24, lit = c.g > 120 && c.g > c.r && c.g > c.b;
        // Counts only the step from outside to inside: dark, slot, slot, dark, slot makes 2. Two
        // pips without a dark pixel between them would count as one, so the groove has to show
        // between them.
        out.shown += slot && !inSlot;
        out.lit += lit && !inLit;
        inSlot = slot;
        inLit = lit;
    }
    return out;
}

// ------------------------------------------------------------------------------------------ pre-game

TEST_F(LoadoutTest, TheDailyMarkerShowsWhileTodaysRewardCanBeClaimedWithoutLeavingTheScreen) {
    const auto c = openPreGame();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->newDailyRewardMarker->isVisible) << "a fresh streak: day 1 is waiting";
    // The claim goes straight to the manager, with no popup and no frame in between, so the marker
    // can change only by listening to it.
    ASSERT_TRUE(c->dailyRewardManager->claim());
    EXPECT_FALSE(c->newDailyRewardMarker->isVisible) << "claimed: hidden at once";
    c->dailyRewardManager->startDailyReward();  // what the midnight alarm does
    EXPECT_TRUE(c->newDailyRewardMarker->isVisible);
}

TEST_F(LoadoutTest, BackAndPlayFadeToBlackIn200msWithTheirSoundsBeforeTheirSignal) {
    struct Case {
        const char* signal;
        const char* sound;
        bool play;
    };
    for (const Case& k :
         {Case{"kScreenPreGameBack", kGeneric, false}, Case{"kScreenPreGamePlay", kStart, true}}) {
        SCOPED_TRACE(k.signal);
        const auto c = openPreGame();
        // Registered once per round for that round's own signal, so the count starts at 0 for each
        // way out.
        const auto posted = count(k.signal);
        // Sounds of the previous round and of the opening may already be counted, so only the
        // difference of one is checked.
        const std::size_t before = plays(k.sound);
        tapOn(k.play ? *c->playButton : *c->backButton);
        EXPECT_EQ(plays(k.sound), before + 1);
        // 150 of the 200 ms: the sound came with the press, but the signal has to wait until the
        // screen is black.
        advance(150);
        EXPECT_EQ(*posted, 0) << "still fading";
        EXPECT_GT(c->fadeBlack->alpha, 0.5);
        EXPECT_TRUE(locked()) << "no second press during the fade";
        // 250 ms since the tap, past the end of the fade. The signal has been sent exactly once.
        advance(100);
        EXPECT_EQ(*posted, 1);
        EXPECT_EQ(stack->getIndexOfContent(c.get()), std::nullopt) << "the content has left the stack";
        // Both rounds open a screen of their own, so whatever the first one left is cleared away.
        stack->popAllContents();
    }
}

TEST_F(LoadoutTest, TheTutorialReturnsToTheUnchangedScreen) {
    const auto c = openPreGame();
    tapOn(*c->tutorialButton);
    EXPECT_NE(top<game::ContentPreGame>(*stack), c) << "the tutorial above";
    // Each round waits 700 ms and taps once to move the tutorial on. With the last second that
    // makes 4.5 s for it to finish and leave.
    for (int i = 0; i < 5; ++i) {
        advance(700);
        tap(240, 160);
    }
    advance(1000);
    // The same object as before, not a new screen of the same type, so its slots and state were
    // kept.
    EXPECT_EQ(top<game::ContentPreGame>(*stack), c);
    EXPECT_TRUE(c->active());
    EXPECT_FALSE(locked());
}

TEST_F(LoadoutTest, EveryUpgradeIsOneUsageEventAndTheBackKeyIsNotListenedTo) {
    // The gun starts at level 1 and the balance is far above two prices, so both presses below buy
    // an upgrade and neither opens a popup instead.
    equip("kWeaponMachineGun");
    setCredits("kCreditSoftCurrency", 1000000);
    const auto c = openPreGame();
    auto upgrades = std::make_shared<int>(0);
    // Usage events go through the interaction manager's own centre, not the default one that
    // count() listens to.
    mvlibrary::MVInteractionManager::of(engine)->notificationCenter()->registerListener(
        "upgrade", mv::Value([upgrades](mv::Args) {
            ++*upgrades;
            return mv::Value();
        }));
    const auto weapon = slot(*c, 0);
    for (int i = 1; i <= 2; ++i) {
        tapOn(*weapon->upgradeButton);
        advance(50);
        EXPECT_EQ(*upgrades, i);
    }
    // Read while the screen is still open and active, when a listener of its own would be in the
    // list.
    EXPECT_EQ(mvlibrary::MVBackKeyListeners::of(engine)->listeners().size(), 0u);
}

TEST_F(LoadoutTest, AClaimInThePopupOpenedFromTheScreenHidesTheMarker) {
    const auto c = openPreGame();
    const double coins = credits("kCreditSoftCurrency");
    tapOn(*c->dailyRewardButton);
    // Nothing is tapped inside the popup: within these three seconds it opens and the reward of
    // 100 coins is paid.
    advance(3000);
    EXPECT_DOUBLE_EQ(credits("kCreditSoftCurrency"), coins + 100);
    EXPECT_FALSE(c->newDailyRewardMarker->isVisible);
}

TEST_F(LoadoutTest, FromAShortUpgradeToTheCoinShopAndBackLeavesOnlyThePreGameScreen) {
    equip("kWeaponMachineGun");
    // One coin is less than the upgrade costs, which is what leads to the missing credit popup.
    setCredits("kCreditSoftCurrency", 1);
    const auto c = openPreGame();
    tapOn(*slot(*c, 0)->upgradeButton);
    advance(600);
    const auto popup = top<game::PopupMissingCredit>(*stack);
    ASSERT_NE(popup, nullptr);
    // The path decides which shop the popup's button opens, here the one for coins. Gems have a
    // path of their own.
    EXPECT_EQ(popup->shopDataPath, "Screens.ContentShop.ContentShopSoftCurrencyData");
    tapOn(*popup->shopButton);
    advance(1200);
    const auto shop = top<game::ContentShop>(*stack);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->cells.size(), 6u);
    tapOn(*shop->closeButton);
    advance(1200);
    // Counting the contents covers the popup, the shop and any layer between them: whatever was
    // not removed would make this 2 or more.
    EXPECT_EQ(stack->count(), 1u) << "no dimming layer is left behind";
    EXPECT_EQ(top<game::ContentPreGame>(*stack), c);
}

// ----------------------------------------------------------------------------------------------- slot

TEST(PageOrder, MoreLevelsFirstThenTheLowerUnlockLevelThenTheLowerPriceWithFreeFirst) {
    // No screen is shown, so the test has an engine and a folder of its own instead of the
    // fixture.
    testing_support::TempDir documents;
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.path(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    // The entry sequence sets up what the game's modules expect, so it runs before the first item
    // is built on this engine.
    game::runEntrySequence(engine);
    struct Item {
        int levels, expLevel, price;  // price −1: free
    };
    int made = 0;
    // Builds an entry with just params.data, the part in which a page carries its item. The number
    // of levels is the number of prices: levels = 4 gives four of them.
    const auto entry = [&](const Item& i) {
        auto prices = mv::table();
        for (int l = 0; l < i.levels; ++l)
            prices->append(mv::record({{"kCreditSoftCurrency", 100}}));
        auto unlock = mv::record({{"expLevel", i.expLevel}});
        // A free item has an empty price table, which is not the same as a price of 0 in some
        // credit.
        unlock->set("price", i.price < 0 ? mv::table() : mv::record({{"kCreditSoftCurrency", i.price}}));
        auto raw = mv::record(
            {{"type", "weapon"}, {"unlockable", unlock}, {"upgradable", mv::record({{"price", prices}})}});
        // Every item gets a new key, kTestItem1, kTestItem2 and so on, so two items of a case with
        // equal values still have separate saved states.
        const auto item = std::make_shared<game::GameItem>(engine, "kTestItem" + std::to_string(++made), raw);
        return mv::record({{"params", mv::record({{"data", mv::Value(item)}})}});
    };
    struct Case {
        Item a, b;
        int order;  // 1: a first, −1: b first, 0: neither
    };
    // Each case sets a later key against an earlier one where it can. In the first, four levels
    // beat one although the unlock level 9 and the price 900 would both put that item last.
    const Case cases[] = {
        {{4, 9, 900}, {1, 1, -1}, 1},    // levels decide whatever the unlock level and price
        {{1, 1, 200}, {4, 1, -1}, -1},   //
        {{2, 1, 500}, {2, 3, 100}, 1},   // then the unlock level
        {{2, 2, -1}, {2, 2, 200}, 1},    // then the price, a free item first
        {{2, 2, 200}, {2, 2, 500}, 1},   //
        {{2, 2, 500}, {2, 2, 200}, -1},  //
        {{2, 2, 300}, {2, 2, 300}, 0},   // equal in every key
    };
    for (const Case& k : cases) {
        const auto a = entry(k.a), b = entry(k.b);
        // Asked in both directions, because a sort needs a strict order: two equal pages must give
        // false both ways, and of two unequal ones exactly one may come first.
        EXPECT_EQ(game::pageComesBefore(a, b), k.order == 1)
            << k.a.levels << "/" << k.a.expLevel << "/" << k.a.price;
        EXPECT_EQ(game::pageComesBefore(b, a), k.order == -1)
            << k.b.levels << "/" << k.b.expLevel << "/" << k.b.price;
    }
}

TEST_F(LoadoutTest, TheSlotsOpenTheSelectionOnTheEquippedItemOrOnTheFirstPage) {
    equip("kWeaponMissile");
    const auto c = openPreGame();
    const auto weapon = slot(*c, 0), chopper = slot(*c, 1);
    // The focus is a position in itemCells counted from 1, so it can be used directly to fetch the
    // entry.
    const mv::TablePtr focusedEntry =
        weapon->itemCells->get(static_cast<double>(weapon->cellItemFocus)).table();
    EXPECT_EQ(focusedEntry->table("params")->string("name"), "kWeaponMissile");
    EXPECT_EQ(weapon->itemCells->length(), items()->items("weapon").size());
    EXPECT_FALSE(items()->getEquipped("vehicle")) << "a fresh save equips no chopper";
    // With nothing equipped there is no entry to look for and the focus falls back to the first
    // page. For the same reason the slot has neither an icon nor an upgrade button.
    EXPECT_EQ(chopper->cellItemFocus, 1);
    EXPECT_EQ(chopper->itemIcon, nullptr);
    EXPECT_EQ(chopper->upgradeButton, nullptr);
}

TEST_F(LoadoutTest, TheBirdyCopterShowsItsIconHitPointsAndNameButNoUpgradeControls) {
    equip("kVehicleFlappy");
    const auto chopper = slot(*openPreGame(), 1);
    EXPECT_NE(chopper->itemIcon, nullptr);
    EXPECT_NE(chopper->hpText, nullptr);
    EXPECT_TRUE(shows(*chopper->itemNameText, "BirdyCopter"));
    // Null means that the control was not made at all, not that it is hidden, so code working with
    // a slot has to check these fields before using them.
    EXPECT_EQ(chopper->upgradeBar, nullptr);
    EXPECT_EQ(chopper->upgradeText, nullptr);
    EXPECT_EQ(chopper->upgradeButton, nullptr);
}

TEST_F(LoadoutTest, ThePressThatReachesTheTopShowsMaxedWithEveryPipFullAndNoButton) {
    equip("kWeaponMachineGun");
    setCredits("kCreditSoftCurrency", 10000000);
    const auto weapon = slot(*openPreGame(), 0);
    const int maxLevel = static_cast<int>(weapon->upgradable->getMaxLevel());
    ASSERT_GT(maxLevel, 2);
    // Every tap ends on the level that the loop variable names. For a weapon of five levels the
    // loop buys levels 2, 3 and 4, and the tap after it buys level 5.
    for (int level = 2; level < maxLevel; ++level) {
        tapOn(*weapon->upgradeButton);
        // Must be fatal: the next round taps this button, and the slot drops it at the top level.
        ASSERT_NE(weapon->upgradeButton, nullptr) << "below the top at level " << level;
        EXPECT_EQ(weapon->upgradeBar->level(), level);
    }
    // Checked right before the last press, to show that the text changes with that press and not
    // one level early.
    EXPECT_TRUE(shows(*weapon, "Upgrade"));
    tapOn(*weapon->upgradeButton);
    EXPECT_EQ(weapon->upgradeBar->level(), maxLevel);
    EXPECT_TRUE(shows(*weapon, "Maxed"));
    EXPECT_EQ(weapon->upgradeButton, nullptr);
    EXPECT_EQ(weapon->upgradeButtonText, nullptr);
    EXPECT_EQ(top<game::PopupUpgraded>(*stack), nullptr) << "a weapon keeps its model";
}

TEST_F(LoadoutTest, AChopperThatBecomesANewModelOpensTheUpgradedPopupWithTheNewHitPoints) {
    equip("kVehicleRed");
    setCredits("kCreditSoftCurrency", 100000);
    const auto chopper = slot(*openPreGame(), 1);
    const double coins = credits("kCreditSoftCurrency");
    // Read before the tap. Afterwards the same call would give the price of the level after the
    // one just bought.
    const double price =
        chopper->upgradable->getNextLevelPrice(mv::Value("currency"))->number("kCreditSoftCurrency");
    tapOn(*chopper->upgradeButton);
    EXPECT_EQ(plays(kBuyCoin), 1u);
    EXPECT_DOUBLE_EQ(credits("kCreditSoftCurrency"), coins - price);
    // Read after the upgrade, so these are the values of the new level that the popup has to show.
    const mv::TablePtr info = chopper->upgradable->getLevelInfo();
    const auto popup = top<game::PopupUpgraded>(*stack);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<mvlibrary::ShadowText>(popup->hitPoints)->text(),
              info->get("normalHp").toString());
    EXPECT_TRUE(shows(*chopper->itemNameText, "Red Cyclone")) << "the slot shows the new model";
}

TEST_F(LoadoutTest, AShortBalanceOpensTheMissingCoinsPopupAndChangesNothing) {
    equip("kWeaponMachineGun");
    setCredits("kCreditSoftCurrency", 1);
    const auto weapon = slot(*openPreGame(), 0);
    tapOn(*weapon->upgradeButton);
    // The press makes the ordinary button sound instead of the purchase sound, so the player does
    // not hear a sale that did not happen.
    EXPECT_EQ(plays(kBuyCoin), 0u);
    EXPECT_EQ(plays(kGeneric), 1u);
    ASSERT_NE(top<game::PopupMissingCredit>(*stack), nullptr);
    EXPECT_EQ(weapon->upgradable->getLevel(), 1);
    EXPECT_DOUBLE_EQ(credits("kCreditSoftCurrency"), 1);
}

TEST_F(LoadoutTest, TheMarkerStaysWhileAnyItemOfTheTypeIsNotViewedEvenALockedOne) {
    // The marker depends on saved state, so the test first makes sure that a fresh save has
    // nothing unviewed of this type.
    ASSERT_TRUE(items()->getNotViewed("sideweapon").empty());
    EXPECT_EQ(slot(*openPreGame(), 2)->newItemMarker, nullptr);
    stack->popAllContents();
    ASSERT_TRUE(item("kSideWeaponAlien")->viewable()->unView());  // locked far above level 1
    // A new screen is opened for each check, because these checks look at the marker a slot is
    // built with.
    EXPECT_NE(slot(*openPreGame(), 2)->newItemMarker, nullptr);
    EXPECT_EQ(slot(*openPreGame(), 0)->newItemMarker, nullptr) << "another type's marker stays off";
    stack->popAllContents();
    ASSERT_TRUE(item("kSideWeaponAlien")->viewable()->view());
    EXPECT_EQ(slot(*openPreGame(), 2)->newItemMarker, nullptr);
}

TEST_F(LoadoutTest, ALockedTypeGreysChangeAndNamesTheLowestUnlockLevelOfItsItems) {
    const auto orbitoid = slot(*openPreGame(), 2);
    ASSERT_TRUE(items()->getUnlocked("sideweapon").empty());
    // Higher than any unlock level, so the first item replaces it and the loop ends with the
    // smallest one.
    double lowest = 1e9;
    for (const auto& [key, i] : items()->items("sideweapon"))
        lowest = std::min(lowest, i->unlockable()->expLevel());
    // The control is there in both states and only its type differs: a button when the selection
    // can be opened, otherwise something that takes no press.
    EXPECT_EQ(std::dynamic_pointer_cast<mvlibrary::PushButton>(orbitoid->changeControl), nullptr)
        << "an image, not a button";
    // The message is two text objects in this order. A lowest level of 10 gives "Reach level 10"
    // and "to unlock!".
    EXPECT_EQ(
        texts(*orbitoid->lockedText),
        (std::vector<std::string>{"Reach level " + std::to_string(static_cast<int>(lowest)), "to unlock!"}));
}

TEST_F(LoadoutTest, ASlotsTextsStandClearOfItsPicturesPadlockAndMonitorFrame) {
    equip("kVehicleRed");
    const auto content = openPreGame();
    const auto orbitoid = slot(*content, 2);
    ASSERT_NE(orbitoid->padlock, nullptr);
    ASSERT_NE(orbitoid->lockedText, nullptr);
    const platform::Bounds lock = orbitoid->padlock->contentBounds(),
                           text = orbitoid->lockedText->contentBounds();
    // Only the vertical ranges are compared: the text has to end above the padlock or begin below
    // it, and touching edges are allowed.
    EXPECT_TRUE(text.yMax <= lock.yMin || text.yMin >= lock.yMax) << "the unlock text over the padlock";
    const platform::Bounds slotBox = orbitoid->box->contentBounds();
    // Vertical positions grow downwards, so "below Change" means starting at or after the bottom
    // edge of that control.
    EXPECT_GE(lock.yMin, orbitoid->changeControl->contentBounds().yMax) << "in the lower part, below Change";
    EXPECT_LE(lock.yMax, slotBox.yMax);
    // The equipped chopper's name starts at the monitor's top edge, on the frame's dark name plate.
    const auto chopper = slot(*content, 1);
    ASSERT_NE(chopper->itemNameText, nullptr);
    const platform::Bounds name = chopper->itemNameText->contentBounds(),
                           monitor = chopper->iconBg->contentBounds();
    EXPECT_NEAR(name.yMin, monitor.yMin, 0.5);
}

TEST_F(LoadoutTest, ChangeOpensOnceThePlayerHasTheLevelForAnItemOfTheTypeThoughNoneIsUnlocked) {
    double lowest = 1e9;
    for (const auto& [key, i] : items()->items("sideweapon"))
        lowest = std::min(lowest, i->unlockable()->expLevel());
    // At 1 the slot would already be open for a new player, and the level set below would prove
    // nothing.
    ASSERT_GT(lowest, 1);
    setLevel(static_cast<int>(lowest));
    // Having the level and having the item unlocked are separate states. Change depends on the
    // first, or an item with a price could never be reached to be bought.
    ASSERT_TRUE(items()->getUnlocked("sideweapon").empty()) << "the first side weapon has a price";
    const auto orbitoid = slot(*openPreGame(), 2);
    EXPECT_NE(std::dynamic_pointer_cast<mvlibrary::PushButton>(orbitoid->changeControl), nullptr)
        << "the selection, where it is bought, can be reached";
    EXPECT_EQ(orbitoid->lockedText, nullptr);
}

// -------------------------------------------------------------------------------- selection and pages

TEST_F(LoadoutTest, OnePageHidesBothArrowsAndAnArrowAtAlphaZeroTakesNoTouch) {
    const auto one = openSelection("weapon", 1, 1);
    // The arrows are always there and are hidden by their alpha, so the tests read alpha and not
    // isVisible.
    EXPECT_EQ(one->navigateLeftButton->alpha, 0);
    EXPECT_EQ(one->navigateRightButton->alpha, 0);
    stack->popAllContents();

    const auto c = openSelection("weapon", 1);
    EXPECT_EQ(c->navigateLeftButton->alpha, 0);
    EXPECT_EQ(c->navigateRightButton->alpha, 1);
    // Asks the engine which objects a touch in the middle of the arrow would reach and looks for
    // this very object among them, without sending a touch.
    const auto takesTheTouch = [this](const platform::DisplayObject& arrow) {
        const platform::Bounds b = arrow.contentBounds();
        const auto hits = engine.input().hitList({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
        return std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return h.get() == &arrow; });
    };
    EXPECT_FALSE(takesTheTouch(*c->navigateLeftButton)) << "the hidden arrow";
    EXPECT_TRUE(takesTheTouch(*c->navigateRightButton));
    tapOn(*c->navigateRightButton);
    advance(200);
    EXPECT_EQ(focusedIndex(*c), 2);
    // 300 ms after the tap the page has changed, but the arrow's 400 ms fade is still running. At
    // 500 ms both are over.
    advance(100);
    EXPECT_GT(c->navigateLeftButton->alpha, 0);
    EXPECT_LT(c->navigateLeftButton->alpha, 1) << "fading in over 400 ms";
    advance(200);
    EXPECT_EQ(c->navigateLeftButton->alpha, 1);
}

TEST_F(LoadoutTest, OpeningOnTheLastPageShowsOnlyTheLeftArrowAndLeavesThatPageUnviewed) {
    // Pages count from 1, so the number of items is also the index of the last page.
    const int last = static_cast<int>(items()->items("weapon").size());
    // The pages are sorted and the item list is not in that order, so a slot is built just to
    // learn which item comes last.
    auto made = mvlibrary::require(engine, "Screens.ScreenPreGame.CellPreGameItem")
                    .table()
                    ->get("new")(mv::Value(mv::record({{"title", "T"}, {"itemType", "weapon"}})))
                    .as<game::CellPreGameItem>();
    const std::string lastKey =
        made->itemCells->get(static_cast<double>(last)).table()->table("params")->string("name");
    // Set back to unviewed before the opening, so that the viewed state at the end can come only
    // from the focus events below.
    ASSERT_TRUE(item(lastKey.c_str())->viewable()->unView());
    const auto c = openSelection("weapon", last);
    EXPECT_EQ(focusedIndex(*c), last);
    EXPECT_EQ(c->navigateLeftButton->alpha, 1);
    EXPECT_EQ(c->navigateRightButton->alpha, 0);
    EXPECT_FALSE(item(lastKey.c_str())->viewable()->isViewed())
        << "no first focus event for the initial page";
    // The focus has to leave the page and come back, because viewing hangs on the change of focus
    // and not on being the focused page.
    tapOn(*c->navigateLeftButton);
    advance(150);
    tapOn(*c->navigateRightButton);
    advance(150);
    EXPECT_TRUE(item(lastKey.c_str())->viewable()->isViewed()) << "focused again: viewed";
}

TEST_F(LoadoutTest, DraggingLeavesNoPageFocusedAndTheArrowsAsTheyWere) {
    // Page 2 has a neighbour on both sides, so both arrows are fully visible before the drag and
    // any change would be seen.
    const auto c = openSelection("weapon", 2);
    // The finger moves 50 units to the left and stays down. A focus is given again only after it
    // is lifted and the table has come to rest.
    touch("began", 240, 160);
    touch("moved", 215, 160);
    touch("moved", 190, 160);
    EXPECT_EQ(c->tableView->getFocusedItem(), nullptr);
    EXPECT_EQ(c->navigateLeftButton->alpha, 1);
    EXPECT_EQ(c->navigateRightButton->alpha, 1);
    touch("ended", 190, 160);
    advance(300);
    EXPECT_NE(c->tableView->getFocusedItem(), nullptr) << "settled on a page";
}

TEST_F(LoadoutTest, APageMadeWhileScrollingFarIsStartedAndATapCentresAPage) {
    const int last = static_cast<int>(items()->items("weapon").size());
    const auto c = openSelection("weapon", 1);
    const std::size_t loaded = c->tableView->getItems().size();
    ASSERT_LT(loaded, static_cast<std::size_t>(last)) << "pages are made lazily";
    // Scrolls from the first page to the last in 100 ms, which forces pages to be made while the
    // table moves and long after the content was started.
    c->tableView->focusOnItem(last, 100);
    advance(200);
    const auto far = std::dynamic_pointer_cast<game::CellSelectItem>(c->tableView->getFocusedItem());
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->index, last);
    // A page made this late misses the start that the first pages got with the content, so it has
    // to be started when it is added.
    EXPECT_TRUE(far->gameObject_isAlive());
    // A tap on the page beside the centred one brings it to the centre and views it.
    const auto before = c->tableView->getItems()[static_cast<std::size_t>(last - 2)];
    // The item list counts from 0 and page indices from 1: with 7 pages the last is element 6, and
    // element 5 is page 6, the one to its left.
    const auto beside = std::dynamic_pointer_cast<game::CellSelectItem>(before);
    ASSERT_TRUE(beside->item->viewable()->unView());
    const platform::Bounds b = beside->contentBounds();
    // The page lies to the left of the centred one, so the point is taken 20 units inside its
    // right edge, the part nearest to the middle of the screen.
    tap(b.xMax - 20, (b.yMin + b.yMax) / 2 - 60);
    advance(200);
    EXPECT_EQ(c->tableView->getFocusedItem(), beside);
    EXPECT_TRUE(beside->item->viewable()->isViewed());
}

TEST_F(LoadoutTest, TheUnlockOfferWaitsForItsLevelAndTheBirdyCopterNeverHasOne) {
    const auto c = openSelection("weapon", 1);
    const auto beam = pageOf(*c, "kWeaponBeam");
    ASSERT_NE(beam, nullptr);
    const int level = static_cast<int>(beam->item->unlockable()->expLevel());
    ASSERT_GT(level, 1);
    EXPECT_TRUE(shows(*beam->updatableGroup, "Unlock at level " + std::to_string(level) + "."));
    EXPECT_EQ(pageButton(*beam), nullptr);
    setLevel(level);
    // A new level does not redraw a page by itself here. The update builds the block again, and
    // the button appears in it.
    beam->update();
    EXPECT_TRUE(shows(*beam->updatableGroup, "buy for:"));
    EXPECT_NE(pageButton(*beam), nullptr);
    stack->popAllContents();

    // High enough that a missing level cannot be the reason why the copter has no offer.
    setLevel(30);
    const auto choppers = openSelection("vehicle", 1);
    // Its page comes near the end of the list and is not made until the table goes there. Without
    // this pageOf would return null.
    choppers->tableView->focusOnItem(static_cast<int>(items()->items("vehicle").size()));
    const auto flappy = pageOf(*choppers, "kVehicleFlappy");
    ASSERT_NE(flappy, nullptr);
    EXPECT_TRUE(shows(*flappy->updatableGroup, "Play 5 days in a row"));
    EXPECT_FALSE(shows(*flappy->updatableGroup, "buy for:"));
    EXPECT_EQ(pageButton(*flappy), nullptr);
}

TEST_F(LoadoutTest, AnUnlockChargesAtOnceAndShowsSelectOneFrameLater) {
    setLevel(2);
    setCredits("kCreditHardCurrency", 100);
    const auto c = openSelection("weapon", 2);
    const auto beam = pageOf(*c, "kWeaponBeam");
    // The page must be the focused one to lie under the tap. Should the order of the weapons
    // change, this check stops the test before it taps something else.
    ASSERT_EQ(beam->index, 2);
    const double price = beam->item->unlockable()->price()->number("kCreditHardCurrency");
    tapOn(*pageButton(*beam));
    EXPECT_EQ(plays(kUnlock), 1u);
    EXPECT_DOUBLE_EQ(credits("kCreditHardCurrency"), 100 - price);
    // The balance button of the selection already shows the new amount, in the same tap and
    // without a frame.
    EXPECT_EQ(c->hardCurrencyButton->button()->getLabel(), std::to_string(static_cast<int>(100 - price)));
    EXPECT_TRUE(beam->item->unlockable()->isUnlocked());
    EXPECT_FALSE(shows(*beam->updatableGroup, "Select")) << "redrawn on the next frame";
    // The unlock is saved during the tap, but the page keeps its old block until this frame. Code
    // that reads the page right after a purchase still finds the offer.
    engine.runFrame();
    EXPECT_TRUE(shows(*beam->updatableGroup, "Select"));
    EXPECT_TRUE(shows(*beam->updatableGroup, "Upgrade:"));
}

TEST_F(LoadoutTest, AnUnlockAlreadyPaidForUnlocksWithoutChargingAgain) {
    setLevel(2);
    setCredits("kCreditHardCurrency", 100);
    const auto beam = item("kWeaponBeam");
    const auto products = mvlibrary::MVProducts::of(engine);
    // A first, complete purchase: it takes the gems and records the sale. The block below then
    // takes away only the unlock.
    ASSERT_TRUE(products->buyProduct(beam->unlockable()->product()));
    {
        // paid, but the unlock was lost (a kill between the payment and the saved game's change)
        const auto game = mvlibrary::SavedGamesDB::of(engine)->getCurrentSavedGame();
        const std::string slot = beam->unlockable()->slot();
        // The set is changed as a copy and then put back as a whole, so the saved game gets the
        // change through its own set call.
        const mv::TablePtr set = mvlibrary::table::copy(game->get(slot).table());
        // An empty value removes the key from the table, so the item counts as locked again.
        set->set("kWeaponBeam", mv::Value());
        game->set(slot, set);
        ASSERT_FALSE(game->save().isNil());
    }
    ASSERT_FALSE(beam->unlockable()->isUnlocked());
    const double paid = credits("kCreditHardCurrency");
    // Shows that the first purchase did cost something. Otherwise the equal balance at the end
    // would also hold for an item without a price.
    ASSERT_LT(paid, 100);
    const auto c = openSelection("weapon", 2);
    const auto page = pageOf(*c, "kWeaponBeam");
    tapOn(*pageButton(*page));
    EXPECT_TRUE(beam->unlockable()->isUnlocked());
    // The recorded sale counts as the payment: the balance stays where the first purchase left it.
    EXPECT_DOUBLE_EQ(credits("kCreditHardCurrency"), paid);
    EXPECT_EQ(top<game::PopupMissingCredit>(*stack), nullptr) << "the player is not told they are short";
    engine.runFrame();
    EXPECT_TRUE(shows(*page->updatableGroup, "Select"));
}

TEST_F(LoadoutTest, AnUnlockTheSavedGameRefusesChargesNothingSaysSoAndCanBeBoughtAgain) {
    setLevel(2);
    setCredits("kCreditHardCurrency", 100);
    const auto beam = item("kWeaponBeam");
    const mv::TablePtr product = beam->unlockable()->product();
    const auto products = mvlibrary::MVProducts::of(engine);
    const auto c = openSelection("weapon", 2);
    const auto page = pageOf(*c, "kWeaponBeam");
    {
        // another connection holds the database's write lock: the saved game cannot change
        platform::Database other(documents.path() + "/saves.sqlite");
        // Takes the write lock at once instead of at the first write, so the game's own write
        // during the tap finds the database busy.
        other.execute("BEGIN IMMEDIATE");
        tapOn(*pageButton(*page));
        // Gives the lock back without having changed anything, so the second try works on the same
        // data as the first.
        other.execute("ROLLBACK");
    }
    EXPECT_DOUBLE_EQ(credits("kCreditHardCurrency"), 100) << "nothing charged";
    // Besides the gems, the sale must not be recorded either: a recorded sale would make the next
    // press unlock the item for nothing.
    EXPECT_EQ(products->getPurchaseCount(product), 0);
    EXPECT_FALSE(beam->unlockable()->isUnlocked());
    const platform::Alert* alert = engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Not saved");
    EXPECT_NE(alert->message.find("nothing was charged"), std::string::npos) << alert->message;
    // The alert has to be answered here, so that the check at the end can tell that the second
    // purchase raised no new one.
    ASSERT_TRUE(engine.nativeUI().answerAlert(1));
    // A successful unlock shows its change one frame later, so a frame is run before concluding
    // that the page stayed the same.
    engine.runFrame();
    EXPECT_FALSE(shows(*page->updatableGroup, "Select"));

    tapOn(*pageButton(*page));  // the database writes again: bought once, unlocked
    const double price = beam->unlockable()->price()->number("kCreditHardCurrency");
    EXPECT_DOUBLE_EQ(credits("kCreditHardCurrency"), 100 - price);
    EXPECT_EQ(products->getPurchaseCount(product), 1);
    EXPECT_TRUE(beam->unlockable()->isUnlocked());
    EXPECT_EQ(engine.nativeUI().currentAlert(), nullptr);
}

TEST_F(LoadoutTest, AnUnlockWithTooFewGemsOpensTheMissingGemsPopup) {
    setLevel(2);
    // The level is high enough and only the gems are short, so the page does show the offer and
    // its button.
    setCredits("kCreditHardCurrency", 0);
    const auto c = openSelection("weapon", 2);
    const auto page = pageOf(*c, "kWeaponBeam");
    tapOn(*pageButton(*page));
    const auto popup = top<game::PopupMissingCredit>(*stack);
    ASSERT_NE(popup, nullptr);
    // The beam is paid for in gems, so the popup has to lead to the gem shop. The short upgrade
    // leads to the coin shop instead.
    EXPECT_EQ(popup->shopDataPath, "Screens.ContentShop.ContentShopHardCurrencyData");
    EXPECT_FALSE(page->item->unlockable()->isUnlocked());
}

TEST_F(LoadoutTest, SelectEquipsTheItemThenAsksToGoBack) {
    // Registered before the tap, since the signal is sent during it and would otherwise be missed.
    const auto back = count("kScreenSelectItemBack");
    const auto c = openSelection("weapon", 1);
    const auto page = std::dynamic_pointer_cast<game::CellSelectItem>(c->tableView->getFocusedItem());
    // On an unlocked item the page's button is Select. On a locked one it would be the purchase
    // button, or there would be none.
    ASSERT_TRUE(page->item->unlockable()->isUnlocked());
    tapOn(*pageButton(*page));
    EXPECT_EQ(*back, 1);
    const auto equipped = items()->getEquipped("weapon");
    ASSERT_TRUE(equipped);
    EXPECT_EQ(equipped->key, page->item->name());
    EXPECT_EQ(mvlibrary::MVBackKeyListeners::of(engine)->listeners().size(), 0u) << "only Select leaves";
}

TEST_F(LoadoutTest, ASelectTheSavedGameRefusesStaysOnThePageAndSaysSo) {
    const auto back = count("kScreenSelectItemBack");
    const auto c = openSelection("weapon", 1);
    const auto page = std::dynamic_pointer_cast<game::CellSelectItem>(c->tableView->getFocusedItem());
    {
        platform::Database other(documents.path() + "/saves.sqlite");
        // The same write lock as in the refused purchase, held only for the tap, so that equipping
        // fails when it is to be saved.
        other.execute("BEGIN IMMEDIATE");
        tapOn(*pageButton(*page));
        other.execute("ROLLBACK");
    }
    EXPECT_EQ(*back, 0) << "not equipped: the player stays";
    // Nothing was equipped at the start, so an empty result also shows that the refused choice did
    // not stay in memory.
    EXPECT_FALSE(items()->getEquipped("weapon"));
    const platform::Alert* alert = engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Not saved");
    EXPECT_NE(alert->message.find("could not be saved"), std::string::npos) << alert->message;
}

// At every level, in the slot and on the item page, a row of pips shows one slot per level of the
// item with exactly the reached levels lit: a weapon of five levels and a chopper of four.
TEST_F(LoadoutTest, TheUpgradePipsShowOneSlotPerLevelWithTheReachedOnesLit) {
    const std::string path = documents.path() + "/pips.png";
    equip("kVehicleRed");
    // The pre-game screen goes on the stack first and the selection above it. The positions 1 and
    // 0 used further down rest on this order.
    const auto cell = slot(*openPreGame(), 1);
    const auto weaponPage = pageOf(*openSelection("weapon"), "kWeaponMachineGun");
    ASSERT_NE(cell->upgradeBar, nullptr);
    ASSERT_NE(weaponPage, nullptr);
    std::vector<std::shared_ptr<mvlibrary::LevelIndicator>> pagePips;
    collect(*weaponPage, pagePips);
    // Exactly one row of pips on the page, so front() below is sure to be the one meant.
    ASSERT_EQ(pagePips.size(), 1u);
    // The page covers the pre-game screen: each row is looked at with the other screen hidden.
    const auto preGame = stack->peekContent(1), selection = stack->peekContent(0);
    // Each round names the pips, the screen they are on and the screen to hide. The second round
    // swaps the two screens.
    for (const auto& [pips, screen, other] : {std::tuple{cell->upgradeBar, preGame, selection},
                                              std::tuple{pagePips.front(), selection, preGame}}) {
        // One marker per level, so the row itself tells how many slots the picture has to show.
        const int maxLevel = static_cast<int>(pips->markers.size());
        SCOPED_TRACE(screen == preGame ? "pre-game slot" : "item page");
        // Also keeps the loop from passing without a single comparison, should a row have no
        // markers.
        ASSERT_GE(maxLevel, 4);
        // The round before has hidden this screen, so it is switched on again and not assumed to
        // be visible.
        screen->isVisible = true;
        other->isVisible = false;
        for (int level = 1; level <= maxLevel; ++level) {
            // The level is set on the row of pips only. The item is not upgraded, so no credits
            // are needed and the saved game stays as it is.
            pips->setLevel(level);
            const Slots shown = slotsOnScreen(engine, *pips, path);
            EXPECT_EQ(shown.shown, maxLevel) << "at level " << level;
            EXPECT_EQ(shown.lit, level) << "at level " << level;
        }
    }
}

}  // namespace
