// The loadout screens in the real program, headless: a later launch's touch on the home leads to the
// pre-game screen, a slot's Change to the selection of its items on the equipped one's page, the
// arrows page through them, Select equips and returns to a pre-game screen that shows the new item,
// and Back leads home.

#include "e2e/GameRunRig.h"
#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/common/ContentShop/ContentShop.h"
#include "game/data/GameItemsData.h"
#include "game/data/ItemFacets.h"
#include "game/menus/PopupDailyReward/PopupDailyReward.h"
#include "game/menus/PopupUpgraded/PopupUpgraded.h"
#include "game/menus/ScreenHome/ScreenHome.h"
#include "game/menus/ScreenPreGame/CellPreGameItem.h"
#include "game/menus/ScreenPreGame/ContentPreGame.h"
#include "game/menus/ScreenPreGame/ScreenPreGame.h"
#include "game/menus/ScreenSelectItem/ContentSelectItem.h"
#include "game/menus/ScreenSelectItem/ScreenSelectItem.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using game_run_rig::Action;
using game_run_rig::tap;
using game_run_rig::tapOn;

// The program over fresh documents for `seconds` with the input script, doing each action at the
// EnterFrame of the first frame at or after its time (ms).
int run(const testing_support::TempDir& dir, const std::string& script, double seconds,
        std::map<double, Action> actions) {
    // The frame step refers to the `actions` parameter and removes entries as they run; the
    // parameter outlives the run, since this call returns only when the program has ended. Moments
    // must lie below `seconds`: the last action at 9800 ms needs the 10 s run.
    return game_run_rig::run(dir / "D", dir / "script.json", script, "--seconds", std::to_string(seconds),
                             [&](platform::Engine& engine) { game_run_rig::actAtMoments(engine, actions); });
}

// Finds the topmost content of a type, but only while Scene is the current scene. During any other
// scene the result is null, so a caller that looks too early or after a scene change gets null and
// not a leftover content. The index runs 0, -1, -2 from the top of the stack down.
template <class Content, class Scene>
std::shared_ptr<Content> content(platform::Engine& engine) {
    const auto scene = std::dynamic_pointer_cast<Scene>(engine.scenes().currentScene());
    const auto stack = scene ? scene->contentStack : nullptr;
    for (std::size_t i = 0; stack && i < stack->count(); ++i)
        if (auto c = std::dynamic_pointer_cast<Content>(stack->peekContent(-static_cast<int>(i)))) return c;
    return nullptr;
}

// Gives the scene a short name by its type, so a walk through the screens can be compared as one
// list. A null scene fails the casts and counts as "other".
std::string sceneName(platform::Engine& engine) {
    const auto scene = engine.scenes().currentScene();
    if (std::dynamic_pointer_cast<game::ScreenHome>(scene)) return "home";
    if (std::dynamic_pointer_cast<game::ScreenPreGame>(scene)) return "pregame";
    if (std::dynamic_pointer_cast<game::ScreenSelectItem>(scene)) return "select";
    return "other";
}

// Walks the tree depth first, in child order, and joins the texts with "|". It stops at a
// ShadowText, so whatever lies inside one is not added a second time. Hidden children are skipped
// with all they hold, but the visibility of the object passed in is not looked at.
void collectTexts(const platform::DisplayObject& object, std::string& out) {
    if (const auto* t = dynamic_cast<const mvlibrary::ShadowText*>(&object)) {
        out += (out.empty() ? "" : "|") + t->text();
        return;
    }
    if (const auto* g = dynamic_cast<const platform::Group*>(&object))
        for (const auto& c : g->children())
            if (c->isVisible) collectTexts(*c, out);
}
// A null object gives an empty string, so a missing part shows up as a failed comparison and not
// as a crash.
std::string textsOf(const std::shared_ptr<platform::DisplayObject>& object) {
    std::string out;
    if (object) collectTexts(*object, out);
    return out;
}

// Asks the item data itself, independent of what a screen displays, for the key of the equipped
// item of a type; "none" when nothing is equipped.
std::string equipped(platform::Engine& engine, const char* type) {
    const auto items = game::GameItemsData::of(engine);
    const auto e = items ? items->getEquipped(type) : std::nullopt;
    return e ? e->key : "none";
}

// Each scripted tap is followed by a look at the result: home to pre-game (3000, noted at 4300),
// Change (4500, noted at 5400), right arrow (5600, read at 6200), left arrow (6300, read at 6900),
// Select (7000, noted at 8300) and Back (8500, noted at 9800). The gaps leave time for scene
// changes and scrolling, so moving a tap means moving the look after it.
TEST(LoadoutProgram, HomeToPreGameToTheChoppersAndBackHome) {
    const testing_support::TempDir dir;
    std::vector<std::string> seen;
    std::string pageAtStart, pageAfterRight, pageAfterLeft, arrowsAtStart, slotShows;
    const auto note = [&seen](platform::Engine& e) { seen.push_back(sceneName(e)); };
    // Gives the focused page's position within its parent group, counted from 1 as the checks
    // below show. A 0 would mean that the group does not know the page, "none" that the screen or
    // its focused page is absent.
    const auto focused = [](platform::Engine& e) {
        const auto c = content<game::ContentSelectItem, game::ScreenSelectItem>(e);
        const auto page = c ? c->tableView->getFocusedItem() : nullptr;
        const auto* items = page ? dynamic_cast<const mvlibrary::ScrollItemsGroup*>(page->parent()) : nullptr;
        return items ? std::to_string(items->indexOf(*page).value_or(0)) : std::string("none");
    };
    // The chopper slot's Change (x 200), then the arrows and Select of the centred page.
    const std::string script = "[" + tap(3000, 240, 200) + ",\n" + tap(4500, 200, 186) + ",\n" +
                               tap(5600, 343, 120) + ",\n" + tap(6300, 137, 120) + ",\n" +
                               tap(7000, 240, 292) + ",\n" + tap(8500, 444, 64) + "]";
    const int rc = run(
        dir, script, 10,
        {{100,
          [](platform::Engine& e) {
              // A later launch, with the choppers of the first run equipped.
              ASSERT_TRUE(mvlibrary::MVSettingsFile::of(e)->write(mv::Value("firstPlay"), mv::Value(false)));
              // Equipping at 100 ms comes well before the tap at 3000, so the pre-game and
              // selection screens are built with these items already in place. A failed ASSERT
              // here leaves only this action; the run goes on.
              const auto items = game::GameItemsData::of(e);
              ASSERT_TRUE(items->item("kVehicleRed")->equippable()->equip());
              ASSERT_TRUE(items->item("kWeaponMachineGun")->equippable()->equip());
          }},
         {2900, note},
         {4300,
          [&](platform::Engine& e) {
              note(e);
              e.screenshot(dir / "pregame.png");
          }},
         {5400,
          [&](platform::Engine& e) {
              note(e);
              pageAtStart = focused(e);
              const auto c = content<game::ContentSelectItem, game::ScreenSelectItem>(e);
              // std::to_string prints six decimals, so a hidden left and a full right arrow read
              // "0.000000 1.000000". By now 900 ms have passed since the tap on Change.
              arrowsAtStart = c ? std::to_string(c->navigateLeftButton->alpha) + " " +
                                      std::to_string(c->navigateRightButton->alpha)
                                : "none";
              e.screenshot(dir / "select.png");
          }},
         {6200, [&](platform::Engine& e) { pageAfterRight = focused(e); }},
         {6900,
          [&](platform::Engine& e) {
              pageAfterLeft = focused(e);
              e.screenshot(dir / "select-back.png");
          }},
         {8300,
          [&](platform::Engine& e) {
              note(e);
              const auto c = content<game::ContentPreGame, game::ScreenPreGame>(e);
              // Joins what the slot shows with what the item data holds, so a screen that was not
              // refreshed differs from the real equipment.
              const auto slot = c ? std::dynamic_pointer_cast<game::CellPreGameItem>(c->cells[1]) : nullptr;
              slotShows = (slot ? slot->selectedItemName : "none") + " " + equipped(e, "vehicle");
          }},
         {9800, note}});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"home", "pregame", "select", "pregame", "home"}));
    EXPECT_EQ(pageAtStart, "1") << "the equipped Red Stormer has most levels and the lowest unlock";
    EXPECT_EQ(arrowsAtStart, "0.000000 1.000000") << "the first page: no left arrow";
    EXPECT_EQ(pageAfterRight, "2");
    EXPECT_EQ(pageAfterLeft, "1");
    // The arrows went from page 1 to 2 and back to 1, so Select equips the Red Stormer again.
    EXPECT_EQ(slotShows, "kVehicleRed kVehicleRed");
}

// One visit to the pre-game screen carries three steps that build on each other: the claimed
// reward, a coin purchase and an upgrade. Only the tap that leaves the home is scripted; the
// others go through tapOn, which takes an object's middle from its bounds at that moment and so
// needs no fixed coordinates. The balance is noted before and after each gain, so the checks do
// not depend on the starting sum.
TEST(LoadoutProgram, TheDailyRewardTheCoinShopAndAChopperUpgradeOnThePreGameScreen) {
    const testing_support::TempDir dir;
    double coinsBefore = 0, coinsAfterDaily = 0, coinsAfterBuy = 0, coinsInFileAfterBuy = 0;
    std::string streakAfterDaily, dailyOk, buttonAfterBuy, upgraded, slotAfter;
    std::size_t rows = 0;
    const auto coins = [](platform::Engine& e) {
        return mvlibrary::MVCredits::of(e)->getCredits("kCreditSoftCurrency");
    };
    const auto preGame = [](platform::Engine& e) {
        return content<game::ContentPreGame, game::ScreenPreGame>(e);
    };
    const int rc = run(
        dir, "[" + tap(3000, 240, 200) + "]", 15,
        {{100,
          [](platform::Engine& e) {
              ASSERT_TRUE(mvlibrary::MVSettingsFile::of(e)->write(mv::Value("firstPlay"), mv::Value(false)));
              ASSERT_TRUE(game::GameItemsData::of(e)->item("kVehicleRed")->equippable()->equip());
          }},
         {4000,
          [&](platform::Engine& e) {
              // The balance must be read before the tap, as the reward is measured against it.
              coinsBefore = coins(e);
              tapOn(e, *preGame(e)->dailyRewardButton);
          }},
         {4900, [&](platform::Engine& e) { e.screenshot(dir / "daily-blinking.png"); }},
         {7000,
          [&](platform::Engine& e) {
              const auto popup = content<game::PopupDailyReward, game::ScreenPreGame>(e);
              // On failure this leaves the action early, and the strings it would have filled stay
              // empty, so the checks after the run fail as well.
              ASSERT_NE(popup, nullptr);
              // First flag: the popup's back button is visible; second: the marker for a new
              // reward still shows. "10" is the wanted state after claiming.
              dailyOk = std::to_string(popup->backButton->isVisible && popup->backButton->alpha > 0) +
                        std::to_string(preGame(e)->newDailyRewardMarker->isVisible);
              coinsAfterDaily = coins(e);
              streakAfterDaily =
                  mv::json::encode(mvlibrary::MVSettingsFile::of(e)->read(mv::Value("kDailyReward")));
              e.screenshot(dir / "daily-claimed.png");
              tapOn(e, *popup->backButton);
          }},
         {8000, [&](platform::Engine& e) { tapOn(e, *preGame(e)->softCurrencyButton); }},
         {8800,
          [&](platform::Engine& e) {
              const auto shop = content<game::ContentShop, game::ScreenPreGame>(e);
              ASSERT_NE(shop, nullptr);
              rows = shop->cells.size();
              e.screenshot(dir / "coin-shop.png");
              // Buys from the first row, the one that the check of 40000 added coins refers to.
              tapOn(e, *std::dynamic_pointer_cast<game::ContentShopCell>(shop->cells.front())->buyButton);
          }},
         {9800,
          [&](platform::Engine& e) {
              coinsAfterBuy = coins(e);
              buttonAfterBuy = preGame(e)->softCurrencyButton->button()->getLabel();
              // The file is read while the program is still running, which shows that the purchase
              // is saved at once and not only at the end. Missing or unreadable content gives -1,
              // which cannot pass for the balance.
              const auto file = platform::files::read(dir / "D/MVCreditsFile.json").value_or("");
              const mv::Value saved = mv::json::decode(file).value_or(mv::Value());
              coinsInFileAfterBuy = saved.isTable() ? saved.table()->number("kCreditSoftCurrency") : -1;
              tapOn(e, *content<game::ContentShop, game::ScreenPreGame>(e)->closeButton);
          }},
         {10800,
          [&](platform::Engine& e) {
              // cells[1] is the chopper slot, the same one the first test reads.
              const auto slot = std::dynamic_pointer_cast<game::CellPreGameItem>(preGame(e)->cells[1]);
              tapOn(e, *slot->upgradeButton);
          }},
         {11600,
          [&](platform::Engine& e) {
              const auto popup = content<game::PopupUpgraded, game::ScreenPreGame>(e);
              ASSERT_NE(popup, nullptr);
              // The description holds two texts, which textsOf joins with "|"; the new name is
              // added after another "|". That gives "Your Red Stormer|has become a|Red Cyclone".
              upgraded = textsOf(popup->description) + "|" + textsOf(popup->newName);
              e.screenshot(dir / "upgraded.png");
              tapOn(e, *popup->closeButton);
          }},
         {12600, [&](platform::Engine& e) {
              const auto slot = std::dynamic_pointer_cast<game::CellPreGameItem>(preGame(e)->cells[1]);
              // Name, level and a flag for the closed popup: "Red Cyclone 2 1" means level 2 and
              // no PopupUpgraded left in the stack.
              slotAfter = textsOf(slot->itemNameText) + " " + std::to_string(slot->upgradeBar->level()) +
                          " " +
                          std::to_string(content<game::PopupUpgraded, game::ScreenPreGame>(e) == nullptr);
              e.screenshot(dir / "after-upgrade.png");
          }}});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dailyOk, "10") << "\"Ok!\" shows and the marker is gone";
    EXPECT_DOUBLE_EQ(coinsAfterDaily, coinsBefore + 100);
    // The claim has moved the streak on to day 2 and switched it off. The text is compared whole,
    // so the order of the keys counts.
    EXPECT_EQ(streakAfterDaily, R"({"active":false,"day":2})");
    EXPECT_EQ(rows, 6u);
    // Both balances date from before the upgrade at 10800 ms, so its price does not enter here.
    EXPECT_DOUBLE_EQ(coinsAfterBuy, coinsAfterDaily + 40000);
    // The button must show the new balance as a plain whole number without separators; the cast
    // drops the decimals std::to_string would add to a double.
    EXPECT_EQ(buttonAfterBuy, std::to_string(static_cast<long long>(coinsAfterBuy)));
    EXPECT_EQ(upgraded, "Your Red Stormer|has become a|Red Cyclone");
    EXPECT_EQ(slotAfter, "Red Cyclone 2 1");
    EXPECT_DOUBLE_EQ(coinsInFileAfterBuy, coinsAfterBuy);
}

}  // namespace
