// A chopper unlocked with coins in the real program, then its coins damaged from outside together with
// the record of the joint write that paid them: the next start gives the coins back from before the
// unlock and pays the unlock again, so the chopper is never free, and the start after charges nothing.

#include "e2e/GameRunRig.h"
#include "game/data/GameItemsData.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVShop.h"
#include "platform/io/Database.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// One start over the folder D of `dir` as `zavru --headless --seed 1 --clock 2027-01-10T12:00:00` runs
// it, doing each action at its frame; answers the titles of the alerts shown (each answered).
std::vector<std::string> launch(const testing_support::TempDir& dir,
                                const std::map<std::uint64_t, game_run_rig::Action>& actions = {}) {
    std::vector<std::string> alerts;
    const int exit = game_run_rig::run(
        dir / "D", dir / "script.json", "[]", "--frames", "60",
        [&](platform::Engine& engine) {
            capturePrints(engine);
            game_run_rig::actAtFrames(engine, actions);
            game_run_rig::answerAlerts(engine, alerts);
        },
        game_run_rig::kSeededDay);
    EXPECT_EQ(exit, 0);
    for (std::string& alert : alerts)
        alert = alert.substr(0, alert.find(": "));
    return alerts;
}

// The coins and the unlock's purchase count on the disk, and the chopper's entry in the saved game.
std::string saved(const testing_support::TempDir& dir) {
    const mv::TablePtr credits = game_run_rig::document(dir, "MVCreditsFile.json");
    const mv::TablePtr counts = game_run_rig::document(dir, "MVProductsFile.json");
    const mv::TablePtr count = counts ? counts->table("kVehicleYellowUnlock") : nullptr;
    std::string unlocks = "none";
    try {
        const auto db = platform::Database::openReadOnly(dir / "D/saves.sqlite");
        const auto rows = db->query("SELECT unlocked_vehicles FROM savedgames WHERE id = 1");
        const auto set = rows.empty() ? std::nullopt : mv::json::decode(rows[0]->string("unlocked_vehicles"));
        if (set && set->isTable()) unlocks = set->table()->get("kVehicleYellow").toString();
    } catch (const platform::DatabaseError& e) {
        unlocks = e.what();
    }
    return std::to_string(static_cast<long long>(credits ? credits->number("kCreditSoftCurrency", -1) : -1)) +
           " coins, count " +
           std::to_string(static_cast<long long>(count ? count->number("purchaseCount") : 0)) +
           ", unlocked " + unlocks;
}

using game_run_rig::halve;

TEST(PaidUnlockProgram, CoinsDamagedAfterAnUnlockComeBackAndPayItAgainOnce) {
    const testing_support::TempDir dir;
    // The select-item screen's Unlock: the shop buys the unlock product with credits.
    const auto unlockYellow = [](platform::Engine& e) {
        ASSERT_TRUE(mvlibrary::MVCredits::of(e)->setCredits("kCreditSoftCurrency", 2500));
        const auto yellow = game::GameItemsData::of(e)->item("kVehicleYellow")->unlockable();
        mvlibrary::MVShop::of(e)->buy(yellow->product());
        EXPECT_TRUE(yellow->isUnlocked());
    };
    launch(dir);  // a start before, as the player's first
    launch(dir, {{20, unlockYellow}});
    const std::string paid = saved(dir);
    EXPECT_EQ(paid.substr(0, paid.find(", unlocked")), "1000 coins, count 1");
    EXPECT_EQ(paid.find("unlocked true"), std::string::npos) << paid;

    halve(dir / "D/MVCreditsFile.json");
    halve(dir / "D/MVTableToFile-copies.json");
    const std::vector<std::string> told = launch(dir);
    EXPECT_EQ(told, std::vector<std::string>{"Saved data restored"});
    const std::string after = saved(dir);
    EXPECT_EQ(after.substr(0, after.find(", unlocked")), "1000 coins, count 1");
    EXPECT_EQ(after.find("unlocked true"), std::string::npos) << after;
    EXPECT_EQ(after.find("unlocked nil"), std::string::npos) << after;

    EXPECT_TRUE(launch(dir).empty());
    EXPECT_EQ(saved(dir), after) << "charged once";
}

}  // namespace
