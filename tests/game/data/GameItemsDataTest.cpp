// The item model over a saved game of its own: the catalogue's items and levels, the facets' saves and
// notifications in their order, the unlock product, and the start-up catch-up.

#include "game/data/GameItemsData.h"

#include "game/data/GTMItemData.h"
#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/SavedGamesDB.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/io/Database.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using game::GameItemsData;
using game::ItemUnlockable;

// The game's records and resources over fresh documents; the analytics facade records its hits.
struct ItemRig {
    // Declared ahead of documentsDir, whose initializer reads its path. Members are destroyed in
    // reverse order, so the folder is still there while the engine shuts down.
    testing_support::TempDir ownDocuments;
    // The engine's initializer below reads this member, so it has to stay declared before the
    // engine.
    std::string documentsDir;
    std::shared_ptr<testing_support::RecordingAnalytics> analytics =
        std::make_shared<testing_support::RecordingAnalytics>();
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documentsDir, .resourceDir = ZAVRU_RESOURCE_DIR}};
    Printed printed = capturePrints(engine);
    // One entry for each item notification, as phase and item name, in the order of arrival. The
    // model's build posts here too, so tests clear it before the action they look at.
    std::vector<std::string> heard;

    // `documents`: a folder that outlives this launch; empty: its own.
    explicit ItemRig(std::string documents = {})
        : documentsDir(documents.empty() ? ownDocuments.path() : std::move(documents)) {
        // Defined before the first require, so that a module loaded later which asks for the
        // analytics gets the recorder. The lambda holds this, which ties the engine's module to
        // the rig's address.
        engine.modules().define("mvlibrary.MVAnalytics",
                                [this](platform::Engine&) { return mv::Value(analytics); });
        engine.require("MVConfig");
        mvlibrary::MVRequire::of(engine);
        // Builds one callback for each phase. It keeps the bare pointer to the phase, which holds
        // because the callers pass string literals. The item is the argument at index 1, and
        // anything that is not a GameItem is recorded as "?".
        auto listener = [this](const char* phase) {
            return mv::Value([this, phase](mv::Args args) {
                const auto item = mv::arg(args, 1).as<game::GameItem>();
                heard.push_back(std::string(phase) + " " + (item ? item->name() : "?"));
            });
        };
        // Registered before a model exists, so what the start-up catch-up posts is heard as well.
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(
            mv::record({{"kItem", mv::record({{"equipped", listener("equipped")},
                                              {"unlocked", listener("unlocked")},
                                              {"viewed", listener("viewed")},
                                              {"unViewed", listener("unViewed")}})}}));
    }
    // Calls the catalogue module's new function for a raw table. Tests may change prices or take
    // out items in it, as long as they do so before it is parsed.
    mv::TablePtr rawCatalogue() {
        const mv::TablePtr items = mvlibrary::require(engine, "Configs.GTMItemData").table();
        return items->get("new")().table();
    }
    // Parsing also runs the start-up catch-up, which may write to the saved game. Player level,
    // product counts and raw prices must therefore be in place before this call.
    std::shared_ptr<GameItemsData> model(const mv::TablePtr& raw) {
        return game::ItemDataTableParser(engine).parse(raw);
    }
    std::shared_ptr<GameItemsData> model() { return model(rawCatalogue()); }
    mvlibrary::PersistentObjectPtr saved() {
        return mvlibrary::SavedGamesDB::of(engine)->getCurrentSavedGame();
    }
    // Gives a column as text to compare: a set becomes JSON, such as {"kA":true} or [] when empty,
    // a plain string stays without quotes, and a column without a value reads "nil".
    std::string column(const char* name) {
        const mv::Value v = saved()->get(name);
        return v.isTable() ? mv::json::encode(v) : v.toString();
    }
    // Goes through a manager made from the game's own level configuration, so the level set here
    // is the one the unlock facets compare with, even those built earlier.
    void setLevel(int level) {
        const auto managers =
            mvlibrary::requireLibrary(engine, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>();
        managers->make(mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").table())
            ->setLevel(level);
    }
};

// A raw item as the catalogue makes it, for hand-made catalogues.
mv::TablePtr rawItem(const std::string& type, int expLevel, mv::TablePtr price, mv::TablePtr upgrade) {
    // The column names follow from the type: "weapon" gives unlocked_weapons and
    // notviewed_weapons, but equipped_weapon in the singular, as that one holds a single name and
    // not a set.
    auto unlock = mv::record({{"expLevel", expLevel}, {"price", price}, {"slot", "unlocked_" + type + "s"}});
    return mv::record({{"type", type},
                       {"pretty", "x"},
                       {"equippable", mv::record({{"slot", "equipped_" + type}})},
                       {"unlockable", unlock},
                       {"upgradable", upgrade},
                       {"viewable", mv::record({{"slot", "notviewed_" + type + "s"}})}});
}

// Maps the one type "weapon" to its column, so slots("unlocked_", "s") gives unlocked_weapons.
// Other types have no column in these hand-made catalogues, which the tests use to ask for an
// unknown type.
mv::TablePtr slots(const char* prefix, const char* suffix) {
    return mv::record({{"weapon", std::string(prefix) + "weapon" + suffix}});
}

TEST(ItemModel, LevelListsHaveNoGapsAndEndAtTheHighestLevel) {
    ItemRig rig;
    auto raw = mv::table();
    auto priced = mv::record({{"kCreditHardCurrency", 5}});
    // An empty price table makes this item free, and its level 1 is reached from the start. The
    // two items after it have a price and level 4, which leaves levels 2 and 3 without an item.
    raw->set("kA", rawItem("weapon", 1, mv::table(), mv::table()));
    raw->set("kB", rawItem("weapon", 4, priced, mv::table()));
    raw->set("kC", rawItem("weapon", 4, priced, mv::table()));
    raw->set("equipSaveDBKeys", slots("equipped_", ""));
    raw->set("unlockSaveDBKeys", slots("unlocked_", "s"));
    raw->set("notViewedSaveDBKeys", slots("notviewed_", "s"));
    const auto model = rig.model(raw);
    const auto& levels = model->unlockablesByExpLevel("weapon");
    // Level n is found at index n - 1, so a highest level of 4 gives four lists. The size is
    // asserted because the next lines index up to 3.
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[0].size(), 1u);
    EXPECT_TRUE(levels[1].empty());
    EXPECT_TRUE(levels[2].empty());
    EXPECT_EQ(levels[3].size(), 2u);  // two items of one level share its list
    // A type that the catalogue lacks gives an empty list and not an error. The same holds for the
    // sideweapon queries at the end of this test.
    EXPECT_TRUE(model->unlockablesByExpLevel("vehicle").empty());
    EXPECT_EQ(model->items("weapon").size(), 3u);
    // the free item of level 1 was caught up, the priced ones wait
    EXPECT_EQ(rig.column("unlocked_weapons"), R"({"kA":true})");
    EXPECT_FALSE(model->getEquipped("sideweapon"));
    EXPECT_TRUE(model->getUnlocked("sideweapon").empty());
}

TEST(ItemModel, TheGameCatalogueStartsWithItsFreeItemsUnlockedSeenAndNothingEquipped) {
    ItemRig rig;
    const auto model = rig.model();
    EXPECT_EQ(model->items("vehicle").size(), 5u);
    EXPECT_EQ(model->items("weapon").size(), 7u);
    EXPECT_EQ(model->items("sideweapon").size(), 7u);
    // The saved set holds names as keys. Just the free item of level 1 is in it, although the
    // catalogue has five vehicles.
    EXPECT_EQ(rig.column("unlocked_vehicles"), R"({"kVehicleRed":true})");
    EXPECT_EQ(rig.column("unlocked_weapons"), R"({"kWeaponMachineGun":true})");
    for (const char* column :
         {"notviewed_vehicles", "notviewed_weapons", "notviewed_sideweapons", "unlocked_sideweapons"})
        EXPECT_EQ(rig.column(column), "[]") << column;
    EXPECT_FALSE(model->getEquipped("vehicle"));
    EXPECT_EQ(model->getUnlocked("weapon").count("kWeaponMachineGun"), 1u);
    EXPECT_EQ(model->item("kVehicleRed")->pretty(), "Red Chopper");
    EXPECT_EQ(model->getEquippedItemLookupTable()->get("sideweapon"), mv::Value("equipped_sideweapon"));
    const auto& sideLevels = model->unlockablesByExpLevel("sideweapon");
    // Stops the test before the index below could read past an empty list.
    ASSERT_FALSE(sideLevels.empty());
    EXPECT_TRUE(sideLevels[0].empty());  // no side weapon at level 1
}

TEST(ItemModel, EquippingALockedItemPostsViewedUnlockedEquippedAndSavesAll) {
    ItemRig rig;
    const auto model = rig.model();
    const auto laser = model->item("kWeaponLaser");
    // The laser starts out as seen, so it is marked unseen first. Otherwise the isViewed check
    // after equipping would pass without equip having done anything.
    ASSERT_TRUE(laser->viewable()->unView());
    rig.heard.clear();
    // One equip call runs through three facets: it marks the item seen, unlocks it and then equips
    // it, each with its own save and notification. Listeners to "equipped" can thus rely on the
    // item being unlocked already.
    ASSERT_TRUE(laser->equippable()->equip());
    EXPECT_EQ(rig.heard, (std::vector<std::string>{"viewed kWeaponLaser", "unlocked kWeaponLaser",
                                                   "equipped kWeaponLaser"}));
    EXPECT_EQ(rig.column("equipped_weapon"), "kWeaponLaser");
    EXPECT_TRUE(laser->unlockable()->isUnlocked());
    EXPECT_TRUE(laser->viewable()->isViewed());
    EXPECT_TRUE(laser->equippable()->isEquipped());
    const auto equipped = model->getEquipped("weapon");
    ASSERT_TRUE(equipped);
    // The entry refers to the model's own item object and not to a copy, as the pointers are
    // equal.
    EXPECT_EQ(equipped->item, laser);
    // an unlocked item: equip posts no unlock
    rig.heard.clear();
    // The machine gun was unlocked by the catch-up when the model was built, so the unlock step
    // has nothing to do here. The view step still posts.
    ASSERT_TRUE(model->item("kWeaponMachineGun")->equippable()->equip());
    EXPECT_EQ(rig.heard,
              (std::vector<std::string>{"viewed kWeaponMachineGun", "equipped kWeaponMachineGun"}));
}

TEST(ItemModel, UnlockOfAnUnlockedItemWritesNothingAndViewAlwaysSavesAndPosts) {
    ItemRig rig;
    const auto model = rig.model();
    const auto gun = model->item("kWeaponMachineGun");
    rig.heard.clear();
    // A separate result tells a caller that nothing had to be done, which is neither a fresh
    // unlock nor a failed save.
    EXPECT_EQ(gun->unlockable()->unlock(), ItemUnlockable::Unlock::WasUnlocked);
    EXPECT_TRUE(rig.heard.empty());
    ASSERT_TRUE(gun->viewable()->view());  // already seen: saved and posted all the same
    EXPECT_EQ(rig.heard, std::vector<std::string>{"viewed kWeaponMachineGun"});
    ASSERT_TRUE(gun->viewable()->unView());
    // The column lists what has not been seen, so unView adds the name and an item missing from
    // the set counts as viewed.
    EXPECT_EQ(rig.column("notviewed_weapons"), R"({"kWeaponMachineGun":true})");
    EXPECT_FALSE(gun->viewable()->isViewed());
    EXPECT_EQ(model->getNotViewed("weapon").count("kWeaponMachineGun"), 1u);
}

TEST(ItemModel, BuyingOneItemsUnlockProductUnlocksThatItemOnly) {
    ItemRig rig;
    const auto model = rig.model();
    const auto beam = model->item("kWeaponBeam")->unlockable();
    const auto missile = model->item("kWeaponMissile")->unlockable();
    // The product is named after the item with "Unlock" appended. The same name keys the purchase
    // counts file that a later test writes by hand.
    EXPECT_EQ(beam->product()->get("name"), mv::Value("kWeaponBeamUnlock"));
    // The product carries its price as a list of name and quantity pairs, not as the
    // currency-keyed table that a raw item has.
    EXPECT_EQ(mv::json::encode(beam->product()->get("chargeCredits")),
              R"([{"name":"kCreditHardCurrency","quantity":5}])");
    EXPECT_TRUE(beam->product()->get("getPurchaseCount").isFunction());  // the product operations
    // A free item has an unlock product too. Its list of charges is empty, so callers need no
    // special case for a missing product.
    EXPECT_EQ(model->item("kVehicleRed")->unlockable()->product()->table("chargeCredits")->length(), 0u);

    rig.heard.clear();
    // The purchase is announced here without being made. The facets listen to this notification
    // and react when the product is their own, which is why the missile stays locked.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)
        ->notify(std::string(mvlibrary::kNotificationDidBuy), mv::Value(beam->product()));
    EXPECT_TRUE(beam->isUnlocked());
    EXPECT_FALSE(missile->isUnlocked());
    // Buying unlocks first and marks as seen afterwards, the reverse of the order in equip, and it
    // does not equip the item.
    EXPECT_EQ(rig.heard, (std::vector<std::string>{"unlocked kWeaponBeam", "viewed kWeaponBeam"}));
}

TEST(ItemModel, TheUnlockLevelIsComparedWithThePlayersLevelAtEveryCall) {
    ItemRig rig;
    const auto model = rig.model();
    // The facet is fetched before the level changes and is asked again afterwards, so a result
    // cached when the model was built would fail the second check.
    const auto laser = model->item("kWeaponLaser")->unlockable();  // level 7
    EXPECT_FALSE(laser->hasExpLevelToUnlock());
    rig.setLevel(7);
    EXPECT_TRUE(laser->hasExpLevelToUnlock());
}

TEST(ItemModel, ABoughtButLockedItemIsUnlockedAtTheNextStartAndTheDailyChopperNever) {
    ItemRig rig;
    // the count of a purchase whose unlock never reached the database
    ASSERT_TRUE(platform::files::write(rig.documentsDir + "/MVProductsFile.json",
                                       R"({"kWeaponLaserUnlock": {"purchaseCount": 1, "sellingCount": 0}})")
                    .ok());
    rig.setLevel(30);  // every level reached: the free items of every level are caught up
    const auto model = rig.model();
    EXPECT_TRUE(model->item("kWeaponLaser")->unlockable()->isUnlocked());
    EXPECT_TRUE(model->item("kWeaponLaser")->viewable()->isViewed());
    // Its level is reached, but it costs credits and has no purchase count, so the catch-up leaves
    // it locked. The laser differs from it by its count of 1.
    EXPECT_FALSE(model->item("kWeaponBeam")->unlockable()->isUnlocked());
    EXPECT_FALSE(model->item("kVehicleFlappy")->unlockable()->isUnlocked());
}

TEST(ItemModel, TheDailyChopperStaysLockedEvenWhenItCostsNothing) {
    ItemRig rig;
    auto raw = rig.rawCatalogue();
    // With the price emptied, the catch-up would see a free item like the red vehicle. The change
    // has to be made in the raw table, before the parse that runs the catch-up.
    raw->table("kVehicleFlappy")->table("unlockable")->set("price", mv::table());
    const auto model = rig.model(raw);
    EXPECT_FALSE(model->item("kVehicleFlappy")->unlockable()->isUnlocked());
    // The counterpart: the catch-up did run over this catalogue and unlocked another free item.
    EXPECT_TRUE(model->item("kVehicleRed")->unlockable()->isUnlocked());
}

TEST(ItemModel, ASecondStartLeavesTheSavedGameAsItWas) {
    testing_support::TempDir documents;
    std::string first;
    // Joins all nine item columns into one text, each ended by "|", so that a single comparison
    // covers the equipped, unlocked and unseen state of the three types.
    auto row = [](ItemRig& rig) {
        std::string out;
        for (const char* c : {"equipped_vehicle", "equipped_weapon", "equipped_sideweapon",
                              "unlocked_vehicles", "unlocked_weapons", "unlocked_sideweapons",
                              "notviewed_vehicles", "notviewed_weapons", "notviewed_sideweapons"})
            out += rig.column(c) + "|";
        return out;
    };
    {
        // The first rig lives in a block of its own, so its engine is gone before the second one
        // opens the same folder.
        ItemRig rig(documents.path());
        rig.model();
        first = row(rig);
        // Makes sure that the first start wrote something. Two starts that saved nothing would
        // compare as equal too.
        EXPECT_NE(first.find("kVehicleRed"), std::string::npos);
    }
    ItemRig again(documents.path());
    again.model();
    EXPECT_EQ(row(again), first);
}

TEST(ItemModel, AFacetWhoseSaveFailsChangesNothingAndPostsNothing) {
    ItemRig rig;
    const auto model = rig.model();
    const auto laser = model->item("kWeaponLaser");
    rig.heard.clear();
    {
        // another connection holds the write lock: every save of this launch fails
        platform::Database other(rig.documentsDir + "/saves.sqlite");
        // In SQLite, BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would wait for
        // the first write and leave the saves below unhindered.
        other.execute("BEGIN IMMEDIATE");
        // Equip would begin by marking the item seen and unlocking it. With the saves refused it
        // returns false, and no notification of any of its steps may go out.
        EXPECT_FALSE(laser->equippable()->equip());
        EXPECT_EQ(laser->unlockable()->unlock(), ItemUnlockable::Unlock::Failed);
        EXPECT_FALSE(laser->viewable()->unView());
        other.execute("ROLLBACK");
    }
    EXPECT_TRUE(rig.heard.empty());
    // The column still has no value, and the checks after it show that the facets in memory did
    // not run ahead of the database.
    EXPECT_EQ(rig.column("equipped_weapon"), "nil");
    EXPECT_FALSE(laser->unlockable()->isUnlocked());
    EXPECT_TRUE(laser->viewable()->isViewed());
    ASSERT_TRUE(laser->equippable()->equip());  // and the next try goes through
    EXPECT_TRUE(laser->unlockable()->isUnlocked());
}

}  // namespace

namespace {

TEST(ItemUpgrades, LevelsChargeTheirPriceAndInformTheirStatistics) {
    ItemRig rig;
    const auto model = rig.model();
    const auto red = model->item("kVehicleRed")->upgradable();
    ASSERT_TRUE(red);
    EXPECT_EQ(red->name(), "kVehicleRedUpgradable");
    // Levels count from 1, so an item that was not upgraded stands at level 1 and its four levels
    // run from 1 to 4.
    EXPECT_EQ(red->getLevel(), 1);
    EXPECT_EQ(red->getMaxLevel(), 4);
    EXPECT_EQ(red->getLevelInfo()->get("assets"), mv::Value("kPlayerA1"));
    EXPECT_EQ(red->getLevelInfo()->get("normalHp"), mv::Value(6));
    EXPECT_EQ(red->getNextLevelInfo()->get("assets"), mv::Value("kPlayerA2"));
    // the first price belongs to level 1 and is never charged: the next level charges the second
    const mv::TablePtr next = red->getNextLevelPrice("currency");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->get("kCreditSoftCurrency"), mv::Value(400));
    EXPECT_EQ(model->item("kVehicleRed")->upgradable(), red);  // built once
    // a weapon is drawn by its own key at every level
    EXPECT_EQ(model->item("kWeaponLaser")->upgradable()->getLevelInfo()->get("assets"),
              mv::Value("kWeaponLaser"));
}

TEST(ItemUpgrades, AListOfAnotherLengthThanThePricesLeavesNoUpgradeAndLevelsMayBeKeyedByText) {
    ItemRig rig;
    // Three prices stand for three levels, and every other list of an upgradable is measured
    // against this length.
    auto prices =
        mv::list({mv::record({{"kCreditSoftCurrency", 0}}), mv::record({{"kCreditSoftCurrency", 100}}),
                  mv::record({{"kCreditSoftCurrency", 200}})});
    auto raw = mv::table();
    // Its damage list has two entries for three prices, so level 3 would have no value. The item
    // is kept but gets no upgradable.
    raw->set("kShort", rawItem("weapon", 1, mv::table(),
                               mv::record({{"price", prices},
                                           {"damage", mv::list({1, 2})},
                                           {"assets", mv::list({"kShort", "kShort", "kShort"})}})));
    // The keys "1", "2" and "3" are text, yet they count as levels 1 to 3: the length matches the
    // prices, and level 3 finds the damage 6.
    raw->set("kText", rawItem("weapon", 1, mv::table(),
                              mv::record({{"price", prices},
                                          {"damage", mv::record({{"1", 4}, {"2", 5}, {"3", 6}})},
                                          {"assets", mv::list({"kText", "kText", "kText"})}})));
    // Without a price list there is no number of levels to go by, so this item has no upgradable
    // either.
    raw->set("kNoPrices", rawItem("weapon", 1, mv::table(), mv::record({{"damage", mv::list({1})}})));
    raw->set("unlockSaveDBKeys", slots("unlocked_", "s"));
    const auto model = rig.model(raw);
    EXPECT_FALSE(model->item("kShort")->upgradable());
    EXPECT_FALSE(model->item("kNoPrices")->upgradable());
    const auto text = model->item("kText")->upgradable();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getLevelInfo()->get("damage"), mv::Value(4));
    // Reads a level's values directly, while the item itself is still at level 1.
    EXPECT_EQ(text->getInfoForLevel(3)->get("damage"), mv::Value(6));
}

}  // namespace

namespace {

// Starts over one documents folder; the first buys the yellow chopper's unlock, 1500 coins, out of 2500.
namespace paid {

// What a start leaves: coins, the purchase count, the unlock set's value, the credits' generation.
std::string state(ItemRig& rig) {
    const auto unlockable = GameItemsData::of(rig.engine)->item("kVehicleYellow")->unlockable();
    // A paid unlock is stored as the generation that the credits reached with the payment, and an
    // unlock without a recorded payment as true. A stored 1 beside credits at generation 0 thus
    // shows that the payment is gone from the credits.
    const mv::Value held = rig.saved()->get("unlocked_vehicles").table()->get("kVehicleYellow");
    // Cuts the doubles to whole numbers, since std::to_string would write 1000 as 1000.000000.
    auto whole = [](double n) { return std::to_string(static_cast<long long>(n)); };
    return whole(mvlibrary::MVCredits::of(rig.engine)->getCredits("kCreditSoftCurrency")) + " coins, count " +
           whole(mvlibrary::MVProducts::of(rig.engine)->getPurchaseCount(unlockable->product())) +
           ", unlocked " + held.toString() + ", credits at " +
           whole(mvlibrary::MVTableToFile::of(rig.engine)->generation("MVCreditsFile.json"));
}

// A start: the model built, with its catch-up; with `savesLocked` no save of the saved game goes through.
std::string launch(const std::string& documents, bool savesLocked = false) {
    // Each start has an engine of its own over the shared folder, so what one start passes to the
    // next goes through the files alone.
    ItemRig rig(documents);
    const mv::TablePtr raw = rig.rawCatalogue();
    std::optional<platform::Database> other;
    if (savesLocked) {
        // The free items, unlocked and seen, are left out: they are marked seen again at every start,
        // and each refused save waits out the lock.
        for (const char* free : {"kVehicleRed", "kWeaponMachineGun"})
            raw->set(free, mv::Value());
        (void)mvlibrary::SavedGamesDB::of(rig.engine);
        // Taken after the saved games were fetched, so the lock meets the saves of the model's
        // build. The optional keeps this connection, and with it the lock, open until that build
        // is over.
        other.emplace(documents + "/saves.sqlite");
        other->execute("BEGIN IMMEDIATE");
    }
    // The state function finds the model through GameItemsData::of, so it is stored under this
    // global first.
    rig.engine.globals().set("GameItemsData", mv::Value(rig.model(raw)));
    if (other) other->execute("ROLLBACK");
    return state(rig);
}

// The first start: coins earned and the counts saved (as an exit saves them), then the unlock bought.
std::string unlock(const std::string& documents) {
    ItemRig rig(documents);
    // The model must exist before the purchase, because its unlock facet is what turns a bought
    // product into an unlocked item.
    rig.engine.globals().set("GameItemsData", mv::Value(rig.model()));
    const auto products = mvlibrary::MVProducts::of(rig.engine);
    // The unlock costs 1500, so 2500 coins leave the 1000 that the tests expect after this start.
    EXPECT_TRUE(mvlibrary::MVCredits::of(rig.engine)->setCredits("kCreditSoftCurrency", 2500));
    EXPECT_TRUE(products->saveCounts());
    const auto yellow = GameItemsData::of(rig.engine)->item("kVehicleYellow")->unlockable();
    EXPECT_TRUE(products->buyProduct(yellow->product()));
    EXPECT_TRUE(yellow->isUnlocked());
    return state(rig);
}

// Leaves the file in place with its text cut off in the middle, so it no longer parses as JSON. It
// returns void because ASSERT_TRUE needs that.
void halve(const std::string& path) {
    const std::string text = platform::files::read(path).value_or("");
    ASSERT_TRUE(platform::files::write(path, text.substr(0, text.size() / 2)).ok()) << path;
}

// The credits as they were before the unlock put back by hand, and the record of copies as it was
// then: none.
void putBack(const std::string& documents) {
    // This copy is one purchase behind: it holds 2500 coins at generation 0. The purchase count
    // reads 0 as well at a start after this, so it goes back together with the credits.
    const auto before = platform::files::read(documents + "/MVCreditsFile.json-good");
    ASSERT_TRUE(before);
    ASSERT_TRUE(platform::files::write(documents + "/MVCreditsFile.json", *before).ok());
    ASSERT_TRUE(platform::files::remove(documents + "/MVTableToFile-copies.json").ok());
}

}  // namespace paid

// Damaged from outside with the record of its joint write, the credits come back from before the
// unlock; the saved game, outside the joint write, kept the unlock: it is paid again, once.
TEST(PaidUnlocks, CreditsRestoredFromBeforeTheUnlockPayItAgainOnce) {
    const testing_support::TempDir documents;
    EXPECT_EQ(paid::unlock(documents.path()), "1000 coins, count 1, unlocked 1, credits at 1");
    paid::halve(documents / "MVCreditsFile.json");
    paid::halve(documents / "MVTableToFile-copies.json");
    // The restored 2500 coins pay the 1500 again, which gives 1000 coins, count 1 and generation
    // 1, the same state as before the damage. The second start finds generation 1 on both sides
    // and charges nothing.
    EXPECT_EQ(paid::launch(documents.path()), "1000 coins, count 1, unlocked 1, credits at 1");
    EXPECT_EQ(paid::launch(documents.path()), "1000 coins, count 1, unlocked 1, credits at 1")
        << "charged once";
}

TEST(PaidUnlocks, OnlyAPaymentTakenBackIsMadeAgainAndOnlyWhileTheCreditsCanPay) {
    // Bought once and copied for each case, so that no case sees the damage done by another.
    const testing_support::TempDir bought;
    ASSERT_EQ(paid::unlock(bought.path()), "1000 coins, count 1, unlocked 1, credits at 1");
    const struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the folder as their argument.
        void (*change)(const std::string& documents);
        std::string after;  // the state the next start leaves
    } cases[] = {
        {"nothing damaged", [](const std::string&) {}, "1000 coins, count 1, unlocked 1, credits at 1"},
        {"credits put back by hand", paid::putBack, "1000 coins, count 1, unlocked 1, credits at 1"},
        {"credits lost with every copy: started again, too poor to pay",
         [](const std::string& documents) {
             // With every copy gone the credits start over at 500, less than the 1500 due. The
             // item stays unlocked and its mark becomes true, so no payment is expected for it any
             // more.
             for (const char* name :
                  {"MVCreditsFile.json", "MVCreditsFile.json-good", "MVTableToFile-copies.json"})
                 ASSERT_TRUE(platform::files::remove(documents + "/" + name).ok()) << name;
         },
         "500 coins, count 0, unlocked true, credits at 0"},
        {"unlocked before payments were recorded, credits put back",
         [](const std::string& documents) {
             // Overwrites the marks with true, which names no generation to compare with. The 2500
             // coins could pay, but nothing shows that a payment was taken back, so they stay.
             platform::Database(documents + "/saves.sqlite")
                 .execute(
                     R"(UPDATE savedgames SET unlocked_vehicles = '{"kVehicleRed":true,"kVehicleYellow":true}')");
             paid::putBack(documents);
         },
         "2500 coins, count 0, unlocked true, credits at 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempDir documents;
        std::filesystem::copy(bought.path(), documents.path(), std::filesystem::copy_options::recursive);
        c.change(documents.path());
        EXPECT_EQ(paid::launch(documents.path()), c.after);
    }
}

// A payment made again whose unlock could not be saved would be taken back by one more joint write,
// lifting the credits to the recorded generation: it is not made while the saved game cannot be saved.
TEST(PaidUnlocks, APaymentMadeAgainThatCannotBeSavedIsMadeAtTheNextStart) {
    const testing_support::TempDir documents;
    ASSERT_EQ(paid::unlock(documents.path()), "1000 coins, count 1, unlocked 1, credits at 1");
    paid::putBack(documents.path());
    // The mark stays at 1 while the credits stay at generation 0, so the next start still sees the
    // difference and pays: 2500 - 1500 = 1000.
    EXPECT_EQ(paid::launch(documents.path(), true), "2500 coins, count 0, unlocked 1, credits at 0");
    EXPECT_EQ(paid::launch(documents.path()), "1000 coins, count 1, unlocked 1, credits at 1");
}

}  // namespace
