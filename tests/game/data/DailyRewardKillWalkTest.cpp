// A day's launch and claim killed at every file call that can change the disk: the next launch on the
// same day finds the claim whole (paid, streak advanced, both alarms saved) or not made and still
// claimable, and pays the day's reward once in all.

#include "game/data/DailyRewardManager.h"
#include "game/data/DailyRewardRig.h"
#include "support/KillWalk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::DailyRewardRig;
using testing_support::KillWalk;
using testing_support::TimeZone;

constexpr const char* kZone = "Europe/Berlin";

double firstDay() {
    return testing_support::localTime(2024, 6, 1, 12);
}

// Noon of the streak's day `day` (1: the first claim's).
double noonOf(int day) {
    return game::DailyRewardManager::startOfLocalDay(firstDay(), day - 1) + 12 * 3600;
}

// The coins after `claims` claims of one streak (the first levels pay coins).
double coinsAfter(int claims) {
    const double levels[] = {100, 500, 1000, 2000};
    double coins = 500;
    for (int i = 0; i < claims; ++i)
        coins += levels[i];
    return coins;
}

// A launch at noon of `day` that claims the day's reward; `walked`: counted from where the reward
// starts (the day's reward made claimable, then claimed).
void launchAndClaim(const std::string& documents, int day, bool walked) {
    TimeZone zone(kZone);
    DailyRewardRig rig(noonOf(day), documents);
    const auto manager = rig.manager();
    if (walked) KillWalk::startCounting();
    manager->gameObject_start();
    (void)manager->claim();
}

constexpr int kDay = 2;

// The streak's second day: a launch whose start alarm makes the reward claimable, over documents an
// earlier claim wrote (their last good copies beside them), then the claim.
TEST(DailyRewardKillWalk, EveryKillLeavesTheDaysClaimWholeOrClaimableAndItIsPaidOnce) {
    testing_support::TempDir prepared;
    for (int d = 1; d < kDay; ++d)
        launchAndClaim(prepared.path(), d, false);

    KillWalk walk;
    walk.prepared = prepared.path();
    walk.countFromStart = false;
    walk.scenario = [](const std::string& documents) { launchAndClaim(documents, kDay, true); };
    walk.check = [](const std::string& documents, const std::string& killedAt) {
        TimeZone zone(kZone);
        DailyRewardRig rig(noonOf(kDay), documents);
        const double coins = rig.coins();
        EXPECT_EQ(rig.gems(), 1);
        const int claims = coins == coinsAfter(kDay) ? kDay : coins == coinsAfter(kDay - 1) ? kDay - 1 : -1;
        ASSERT_GE(claims, 0) << "coins " << coins << " are those of no whole claim";
        if (killedAt.empty()) {
            EXPECT_EQ(claims, kDay);
        }
        if (claims > 0) {
            // The schedule agrees with the credits: the day after the last claim, waiting or made
            // claimable by its start alarm (this day's launch got as far before its claim).
            const std::string next = "day " + std::to_string(claims + 1);
            const std::string record = rig.savedRecord();
            EXPECT_TRUE(record == next + " waiting" || (claims < kDay && record == next + " active"))
                << record;
            const auto start =
                static_cast<long long>(game::DailyRewardManager::startOfLocalDay(firstDay(), claims));
            const auto expire =
                static_cast<long long>(game::DailyRewardManager::startOfLocalDay(firstDay(), claims + 1));
            EXPECT_EQ(rig.savedAlarms(), (std::vector<std::string>{"start@" + std::to_string(start),
                                                                   "expire@" + std::to_string(expire)}));
        }
        // The day's launch goes on: a claim not made is offered again, one made is not paid twice.
        const auto manager = rig.manager();
        manager->gameObject_start();
        EXPECT_EQ(manager->claim(), claims < kDay) << "the day's reward is claimable exactly when unpaid";
        EXPECT_EQ(rig.coins(), coinsAfter(kDay)) << "the day's reward is paid once";
        for (const char* name : {"MVCreditsFile.json", "MVSettingsFile.json", "dailyrewardalarms.json"})
            EXPECT_FALSE(platform::files::exists(documents + "/" + name + "-damaged-1")) << name;
    };
    EXPECT_GE(walk.walk().killPoints, 10);
}

}  // namespace
