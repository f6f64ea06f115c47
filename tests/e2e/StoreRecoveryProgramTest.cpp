// The store's record and the saved-games database damaged or put back from outside, in the real
// program as a new player starts it: a finished pack is never granted again, the player is told of a
// restoration or a loss once, and the database's last good copy is never an empty one.

#include "e2e/GameRunRig.h"
#include "game/data/GameItemsData.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/SavedGamesDB.h"
#include "platform/core/Json.h"
#include "platform/device/Store.h"
#include "platform/io/Database.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kPack = "kProductSoftCurrencyPack1";

struct Launch {
    int exit = -1;
    std::vector<std::string> alerts;  // "title: message" of each alert shown
    double charged = -1;              // what the store charged for the pack, over every launch
};

// One launch over the folder D of `dir` as a new player starts it, doing each action at its frame;
// every alert is written down and answered.
Launch launch(const testing_support::TempDir& dir,
              std::map<std::uint64_t, game_run_rig::Action> actions = {}) {
    Launch l;
    l.exit = game_run_rig::run(
        dir / "D", dir / "script.json", "[]", "--frames", "90",
        [&](platform::Engine& engine) {
            capturePrints(engine);
            game_run_rig::actAtFrames(engine, actions);
            game_run_rig::answerAlerts(engine, l.alerts);
            engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &l](double) {
                const auto pack = mvlibrary::MVProducts::of(engine)->getProduct(kPack);
                l.charged = engine.store().charged(pack->string("productId"));
            });
        },
        game_run_rig::kSeededDay);
    return l;
}

void buyPack(platform::Engine& engine) {
    mvlibrary::MVShop::of(engine)->buy(mvlibrary::MVProducts::of(engine)->getProduct(kPack), true);
}

// The yellow chopper unlocked with coins, as its Unlock button does.
void unlockYellow(platform::Engine& engine) {
    const auto item = game::GameItemsData::of(engine)->item("kVehicleYellow");
    mvlibrary::MVShop::of(engine)->buy(item->unlockable()->product(), false, mv::Value(true));
}

// The coins and the pack's purchase count on disk.
std::string savedPack(const testing_support::TempDir& dir) {
    const mv::TablePtr credits = game_run_rig::document(dir, "MVCreditsFile.json");
    const mv::TablePtr counts = game_run_rig::document(dir, "MVProductsFile.json");
    const mv::TablePtr pack = counts ? counts->table(kPack) : nullptr;
    return std::to_string(static_cast<long long>(credits ? credits->number("kCreditSoftCurrency", -1) : -1)) +
           " coins, bought " +
           std::to_string(static_cast<long long>(pack ? pack->number("purchaseCount") : 0));
}

// Whether the saved game of the database at `path` holds the chopper as unlocked.
bool unlockedVehicle(const std::string& path, const std::string& key) {
    try {
        const auto db = platform::Database::openReadOnly(path);
        const auto rows = db->query("SELECT unlocked_vehicles FROM savedgames WHERE id = 1");
        if (rows.empty()) return false;
        const auto set = mv::json::decode(rows[0]->get("unlocked_vehicles").toString());
        const mv::Value v = set && set->isTable() ? set->table()->get(key) : mv::Value();
        return !v.isNil() && v != mv::Value(false);
    } catch (const platform::DatabaseError&) {
        return false;
    }
}

// How many alerts speak of the store's record with `words`.
int toldOfStore(const Launch& l, const std::string& words) {
    int n = 0;
    for (const std::string& a : l.alerts)
        if (a.find("The store's record of your purchases: " + words) != std::string::npos) ++n;
    return n;
}

TEST(StoreRecoveryProgram, AStoreRecordDamagedOrPutBackOlderGrantsTheFinishedPackNoSecondTime) {
    struct Case {
        const char* what;
        bool truncate;  // else the last good copy is put back by hand
        int told;       // restoration alerts
    } cases[] = {{"truncated", true, 1}, {"put back", false, 0}};
    const testing_support::TempDir bought;
    ASSERT_EQ(launch(bought, {{20, buyPack}}).exit, 0);
    ASSERT_EQ(savedPack(bought), "40500 coins, bought 1");
    ASSERT_EQ(launch(bought).exit, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempDir dir;
        std::filesystem::copy(bought / "D", dir / "D", std::filesystem::copy_options::recursive);
        const std::string account = dir / "D/store-account.json";
        const std::string text = platform::files::read(account).value_or("");
        ASSERT_GT(text.size(), 60u);
        ASSERT_TRUE(platform::files::write(account,
                                           c.truncate ? text.substr(0, 60)
                                                      : platform::files::read(account + "-good").value_or(""))
                        .ok());

        const Launch after = launch(dir);
        ASSERT_EQ(after.exit, 0);
        EXPECT_EQ(savedPack(dir), "40500 coins, bought 1");
        EXPECT_EQ(after.charged, 1);
        EXPECT_EQ(toldOfStore(after, "restored"), c.told) << testing::PrintToString(after.alerts);
        const Launch next = launch(dir);
        EXPECT_EQ(savedPack(dir), "40500 coins, bought 1");
        EXPECT_TRUE(next.alerts.empty()) << testing::PrintToString(next.alerts);
    }
}

TEST(StoreRecoveryProgram, AStoreRecordLostWithItsCopyIsToldOnceAndAnEmptyRecordIsDamaged) {
    const testing_support::TempDir dir;
    ASSERT_EQ(launch(dir, {{20, buyPack}}).exit, 0);
    const std::string account = dir / "D/store-account.json";
    ASSERT_TRUE(platform::files::write(account, "{}").ok());
    ASSERT_TRUE(platform::files::write(account + "-good", "[1,2,3]").ok());
    const Launch lost = launch(dir);
    EXPECT_EQ(toldOfStore(lost, "could not be restored"), 1) << testing::PrintToString(lost.alerts);
    EXPECT_EQ(platform::files::read(account + "-damaged-1").value_or("?"), "{}");
    const Launch next = launch(dir);
    EXPECT_TRUE(next.alerts.empty()) << testing::PrintToString(next.alerts);
    EXPECT_EQ(savedPack(dir), "40500 coins, bought 1") << "what was granted stays";
}

// Credits and the record of copies damaged together from outside: the credits come back from before
// the last payment, and what lies outside the documents is not lost with it: the store's charge is
// granted again, the unlock paid again, each once.
TEST(StoreRecoveryProgram, APackOrAnUnlockTakenBackByARestoreIsGrantedOrPaidOnceAgain) {
    const testing_support::TempDir pack, unlock;
    ASSERT_EQ(launch(pack, {{20, buyPack}}).exit, 0);
    ASSERT_EQ(savedPack(pack), "40500 coins, bought 1");
    std::filesystem::copy(pack / "D", unlock / "D", std::filesystem::copy_options::recursive);
    ASSERT_EQ(launch(unlock, {{20, unlockYellow}}).exit, 0);
    ASSERT_EQ(savedPack(unlock), "39000 coins, bought 1");
    ASSERT_TRUE(unlockedVehicle(unlock / "D/saves.sqlite", "kVehicleYellow"));

    const struct {
        const char* what;
        const testing_support::TempDir& dir;
        std::string expected;
    } cases[] = {{"the pack", pack, "40500 coins, bought 1"},
                 {"the unlock", unlock, "39000 coins, bought 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string name : {"MVCreditsFile.json", "MVTableToFile-copies.json"})
            game_run_rig::halve(c.dir / ("D/" + name));
        const Launch after = launch(c.dir);
        ASSERT_EQ(after.exit, 0);
        EXPECT_EQ(after.charged, 1);
        EXPECT_EQ(savedPack(c.dir), c.expected) << testing::PrintToString(after.alerts);
        EXPECT_EQ(after.alerts.size(), 1u) << testing::PrintToString(after.alerts);
        const Launch next = launch(c.dir);
        EXPECT_TRUE(next.alerts.empty()) << testing::PrintToString(next.alerts);
        EXPECT_EQ(savedPack(c.dir), c.expected) << "nothing more";
    }
    EXPECT_TRUE(unlockedVehicle(unlock / "D/saves.sqlite", "kVehicleYellow"));
}

// A backup of the credits from before a pack and an unlock put back by hand, every copy gone: the pack
// is granted again and the unlock paid again, each once; the pack, given first, does not hide the unlock.
TEST(StoreRecoveryProgram, CreditsPutBackFromBeforeAPackAndAnUnlockGetBothOnceAgain) {
    const testing_support::TempDir dir;
    ASSERT_EQ(launch(dir).exit, 0);
    const std::string credits = dir / "D/MVCreditsFile.json";
    const std::string backup = platform::files::read(credits).value_or("");
    ASSERT_EQ(launch(dir, {{20, buyPack}, {40, unlockYellow}}).exit, 0);
    ASSERT_EQ(savedPack(dir), "39000 coins, bought 1");
    ASSERT_TRUE(platform::files::write(credits, backup).ok());
    for (const std::string name :
         {"MVCreditsFile.json-good", "MVTableToFile-copies.json", "MVTableToFile-copies.json-good"})
        platform::files::remove(dir / ("D/" + name));

    const Launch after = launch(dir);
    ASSERT_EQ(after.exit, 0);
    EXPECT_EQ(after.charged, 1);
    EXPECT_EQ(savedPack(dir), "39000 coins, bought 1") << testing::PrintToString(after.alerts);
    EXPECT_TRUE(unlockedVehicle(dir / "D/saves.sqlite", "kVehicleYellow"));
    ASSERT_EQ(launch(dir).exit, 0);
    EXPECT_EQ(savedPack(dir), "39000 coins, bought 1") << "nothing more";
}

// A new player's first upgrade makes the purchases' document: credits and the record of copies damaged
// together bring the coins back from before it, and the upgrade goes with them.
TEST(StoreRecoveryProgram, AFirstUpgradeTakenBackByARestoreIsUndoneWithItsCoins) {
    const testing_support::TempDir dir;
    ASSERT_EQ(launch(dir, {{20,
                            [](platform::Engine& e) {
                                const auto item = game::GameItemsData::of(e)->item("kVehicleRed");
                                ASSERT_TRUE(item->upgradable()->upgrade(mv::Value("currency")));
                            }}})
                  .exit,
              0);
    const auto level = [&dir] {
        const mv::TablePtr counts = game_run_rig::document(dir, "MVProductsFile.json");
        const mv::TablePtr red = counts ? counts->table("kVehicleRedUpgradable") : nullptr;
        const mv::TablePtr credits = game_run_rig::document(dir, "MVCreditsFile.json");
        return std::to_string(static_cast<long long>(credits ? credits->number("kCreditSoftCurrency") : -1)) +
               " coins, level " +
               std::to_string(static_cast<long long>(1 + (red ? red->number("purchaseCount") : 0)));
    };
    ASSERT_EQ(level(), "100 coins, level 2");
    for (const std::string name : {"MVCreditsFile.json", "MVTableToFile-copies.json"})
        game_run_rig::halve(dir / ("D/" + name));
    const Launch after = launch(dir);
    EXPECT_EQ(level(), "500 coins, level 1");
    EXPECT_EQ(after.alerts.size(), 1u) << testing::PrintToString(after.alerts);
    const Launch next = launch(dir);
    EXPECT_EQ(level(), "500 coins, level 1");
    EXPECT_TRUE(next.alerts.empty()) << testing::PrintToString(next.alerts);
}

// The chopper equipped in the saved-games database of the folder.
std::string equipped(const std::string& path) {
    try {
        const auto db = platform::Database::openReadOnly(path);
        const auto rows = db->query("SELECT equipped_vehicle FROM savedgames WHERE id = 1");
        return rows.empty() ? "no row" : rows[0]->get("equipped_vehicle").toString();
    } catch (const platform::DatabaseError& e) {
        return e.what();
    }
}

TEST(StoreRecoveryProgram, AnEmptySavedGamesDatabaseIsRestoredWithTheChangesOfTheLastLaunch) {
    const testing_support::TempDir dir;
    const std::string file = dir / "D/saves.sqlite";
    ASSERT_EQ(launch(dir).exit, 0);
    const std::string before = equipped(file);
    // An equip of this launch, after its start: the copy follows it.
    const std::string chopper = before == "kVehicleDark" ? "kVehicleGreen" : "kVehicleDark";
    ASSERT_EQ(launch(dir, {{30,
                            [&](platform::Engine& e) {
                                const auto game = mvlibrary::SavedGamesDB::of(e)->getCurrentSavedGame();
                                game->set("equipped_vehicle", chopper);
                                ASSERT_FALSE(game->save().isNil());
                            }}})
                  .exit,
              0);
    ASSERT_EQ(equipped(file), chopper);
    ASSERT_TRUE(platform::files::write(file, "").ok());
    const Launch after = launch(dir);
    EXPECT_EQ(equipped(file), chopper) << "the equip of the last launch";
    int told = 0;
    for (const std::string& a : after.alerts)
        told += a.find("Your choppers and weapons: restored") != std::string::npos;
    EXPECT_EQ(told, 1) << testing::PrintToString(after.alerts);
}

}  // namespace
