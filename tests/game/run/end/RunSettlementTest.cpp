/*
 * Settles finished runs and checks the rows for the results screen, the balances, levels and
 * unlocked items, the analytics hits and the rising revive price. What was saved is judged by
 * readDisk, which opens a separate engine on the same documents, so nothing held in the rig's
 * memory can hide a missing save. The last two tests ask whether a settlement is all or nothing:
 * one makes its writes fail, the other kills it at varying moments. Both run the settlement in a
 * forked child, so that the file size limit or the kill does not touch the test process.
 */
#include "game/run/end/RunSettlement.h"

#include "EndRig.h"
#include "game/data/GameItemsData.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using end_rig::EndRig;

// The tests compare exact totals built on these, so they must match the balances a fresh EndRig
// starts with.
constexpr double kStartCoins = 500, kStartGems = 1;

// Steps are numbered from 1: step 1 holds the plain score or the collected coins. For scores, step
// 2 is the total with the bonus added; for earnedCredits, the tests find the coin bonus alone
// there.
double stepTotal(const mv::TablePtr& params, const char* list, int i) {
    return params->table(list)->table(i)->number("total");
}
std::string stepLabel(const mv::TablePtr& params, const char* list, int i) {
    return params->table(list)->table(i)->string("label");
}

// Keeps the order of the list, because the tests check the order of the items as well as their
// names.
std::vector<std::string> listed(const game::run::Settlement& s) {
    std::vector<std::string> names;
    for (const mv::Value& v : s.params->table("unlockedInThisPlaythrough")->items())
        names.push_back(v.as<game::GameItem>()->name());
    return names;
}

// The saved documents as a launch finds them (a committed joint write completed first).
struct OnDisk {
    // -1 marks a document or key that was not found, so a missing save cannot pass for a balance
    // of zero.
    double coins = -1, gems = -1, level = -1;
    mv::TablePtr best;  // the best scores of the classic category, or null
};
OnDisk readDisk(const std::string& documents) {
    platform::Engine engine(
        platform::EngineOptions{.documentsDir = documents, .resourceDir = ZAVRU_RESOURCE_DIR});
    // The joint write is completed before either document is read; otherwise a settlement killed
    // after its commit could look half done.
    const auto file = mvlibrary::MVTableToFile::of(engine);
    (void)file->completeJointWrite();
    OnDisk out;
    const mv::Value credits = file->readRecord("MVCreditsFile.json");
    if (credits.isTable()) {
        out.coins = credits.table()->number("kCreditSoftCurrency", -1);
        out.gems = credits.table()->number("kCreditHardCurrency", -1);
    }
    const mv::Value settings = file->readRecord("MVSettingsFile.json");
    if (settings.isTable()) {
        if (const mv::TablePtr level = settings.table()->table("kDefaultSaveLevelManager"))
            out.level = level->number("currentLevel", -1);
        if (const mv::TablePtr scores = settings.table()->table("kHighScoresSettingsKey"))
            if (const mv::TablePtr classic = scores->table("kHighScoreCategoryClassic"))
                out.best = classic->table("highScores");
    }
    return out;
}

// The runs share one rig and build on each other: the second is measured against the first's best
// score of 105, so the order of the cases matters.
TEST(RunSettlement, ScoreBonusHighScoreAndCoinsOfRunsThatGainNoLevel) {
    EndRig rig;
    struct Case {
        // The first row holds what goes into the settlement, the second what must come out of it.
        double score, coins;
        double bonus, total, previousHigh, currentHigh, collected, coinBonus;
    } cases[] = {
        // level 1 throughout (294 experience in all): bonus = floor(0.05 × 1 × score), coin bonus =
        // floor(total × 0.05)
        {100, 0, 5, 105, 0, 105, 0, 5},        // no coin taken: the first coin step is +0
        {60, 7.9, 3, 63, 105, 105, 7, 3},      // below the best: both best scores equal; coins floored
        {120.6, 3.2, 6, 126, 105, 126, 3, 6},  // a new best
    };
    // The expected balance is carried from run to run: 500, then 505, 515 and 524.
    double coins = kStartCoins;
    for (const Case& c : cases) {
        // The four values are score, coins, revives used and wave reached; score and coins may
        // have fractions.
        const game::run::Settlement s = game::run::settleRun(rig.engine, {c.score, c.coins, 0, 1});
        const std::string at = "score " + std::to_string(c.score);
        ASSERT_TRUE(s.saved) << at;
        // The score is floored before it is shown: 120.6 gives 120, and with the bonus of 6 the
        // total is 126.
        EXPECT_EQ(stepTotal(s.params, "scores", 1), std::floor(c.score)) << at;
        EXPECT_EQ(stepTotal(s.params, "scores", 2), c.total) << at;
        EXPECT_EQ(stepLabel(s.params, "scores", 2), "+" + std::to_string(static_cast<int>(c.bonus))) << at;
        EXPECT_EQ(s.params->number("previousHighScore"), c.previousHigh) << at;
        EXPECT_EQ(s.params->number("currentHighScore"), c.currentHigh) << at;
        EXPECT_EQ(stepTotal(s.params, "earnedCredits", 1), c.collected) << at;
        EXPECT_EQ(stepLabel(s.params, "earnedCredits", 1),
                  "+" + std::to_string(static_cast<int>(c.collected)))
            << at;
        EXPECT_EQ(stepTotal(s.params, "earnedCredits", 2), c.coinBonus) << at;
        EXPECT_EQ(s.params->number("initialLevel"), 1) << at;
        EXPECT_EQ(s.params->number("finalLevel"), 1) << at;
        coins += c.collected + c.coinBonus;
        EXPECT_EQ(rig.balance("kCreditSoftCurrency"), coins) << at;
        EXPECT_EQ(readDisk(rig.documents).coins, coins) << at << ": saved at once";
    }
    const OnDisk disk = readDisk(rig.documents);
    ASSERT_NE(disk.best, nullptr);
    // The best score comes first. The length of 3 shows that the run of 63, which was no record,
    // is kept as well.
    EXPECT_EQ(disk.best->get(1), mv::Value(126));
    EXPECT_EQ(disk.best->length(), 3u);
}

TEST(RunSettlement, ExperienceFractionsFollowTheLevelSpans) {
    EndRig rig;
    // Level 1 spans 300: 210 experience is 0.7 of it.
    game::run::Settlement s = game::run::settleRun(rig.engine, {200, 0, 0, 1});
    // A score of 200 earns a bonus of 10, and the total of 210 is what counts as experience.
    EXPECT_DOUBLE_EQ(s.params->number("initialExpFraction"), 0);
    EXPECT_DOUBLE_EQ(s.params->number("finalExpFraction"), 0.7);
    // 0.7 of level 1, then 126 more: 336 passes 300, leaving 36 of level 2's span of 3000.
    s = game::run::settleRun(rig.engine, {120, 0, 0, 1});
    EXPECT_DOUBLE_EQ(s.params->number("initialExpFraction"), 0.7);
    EXPECT_EQ(s.params->number("finalLevel"), 2);
    EXPECT_DOUBLE_EQ(s.params->number("finalExpFraction"), 36.0 / 3000);
    EXPECT_EQ(readDisk(rig.documents).level, 2);
}

// One long run crosses three level limits at once. Its bonus still uses the level it started at:
// 0.05 × 1 × 8000 = 400, not the rate of level 4.
TEST(RunSettlement, ThreeLevelsPayThreeRowsInOrderAndListTheirItems) {
    EndRig rig(true);
    const auto items = game::GameItemsData::of(rig.engine);
    ASSERT_NE(items, nullptr);
    // The free gun of level 2 was had earlier (equipped, say).
    ASSERT_EQ(items->item("kWeaponMachineGun")->unlockable()->unlock(),
              game::ItemUnlockable::Unlock::Unlocked);
    // The vehicle has to be locked now, or the check after the settlement would prove nothing.
    ASSERT_FALSE(items->item("kVehicleYellow")->unlockable()->isUnlocked());

    // 8000 at level 1: bonus 400, total 8400 experience reaches level 4 (7300) with 1100 of its 5000.
    const game::run::Settlement s = game::run::settleRun(rig.engine, {8000, 0, 0, 3});
    ASSERT_TRUE(s.saved);
    EXPECT_EQ(s.params->number("initialLevel"), 1);
    EXPECT_EQ(s.params->number("finalLevel"), 4);
    EXPECT_DOUBLE_EQ(s.params->number("finalExpFraction"), 1100.0 / 5000);
    // Rows 2, 3 and 4: 200 + 300 + 400 coins and a gem each; coin bonus floor(8400 × 0.05) = 420.
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), kStartCoins + 420 + 900);
    EXPECT_EQ(rig.balance("kCreditHardCurrency"), kStartGems + 3);
    EXPECT_EQ(listed(s), (std::vector<std::string>{"kVehicleYellow", "kWeaponBeam", "kSideWeaponOrbitoid",
                                                   "kVehicleGreen", "kWeaponMissile"}))
        << "by level, then vehicles, weapons, side weapons; the unlocked gun and the daily chopper left out";

    EXPECT_TRUE(items->item("kVehicleYellow")->unlockable()->isUnlocked()) << "free: unlocked";
    EXPECT_FALSE(items->item("kVehicleYellow")->viewable()->isViewed()) << "and flagged as new";
    EXPECT_FALSE(items->item("kWeaponBeam")->unlockable()->isUnlocked()) << "priced: only offered";
    EXPECT_FALSE(items->item("kVehicleFlappy")->unlockable()->isUnlocked()) << "only its reward gives it";
    EXPECT_EQ(items->getNotViewed("vehicle").count("kVehicleFlappy"), 0u);

    const OnDisk disk = readDisk(rig.documents);
    EXPECT_EQ(disk.level, 4);
    EXPECT_EQ(disk.coins, kStartCoins + 1320);
    EXPECT_EQ(disk.gems, kStartGems + 3);
}

TEST(RunSettlement, FourEndgameHitsInOrderWithBucketLabels) {
    EndRig rig;
    // Hits sent while the rig was starting up are counted here and cut off below, leaving those of
    // the settlement.
    const std::size_t before = rig.eventHits().size();
    // 240 + bonus 12 = 252; coins 33 + floor(252 × 0.05) = 12 → 45.
    (void)game::run::settleRun(rig.engine, {240, 33.5, 2, 7});
    // Revives and wave are sent as their own labels, while score and coins get a range: 252 falls
    // in 250~500 and 45 in 25~50. The coins are those earned in this run, not the balance.
    std::vector<std::string> hits = rig.eventHits();
    hits.erase(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(before));
    std::vector<std::string> endgame;
    // Other events may lie between the four; they are dropped and the order of the rest is kept.
    for (const auto& h : hits)
        if (h.rfind("Endgame|", 0) == 0) endgame.push_back(h);
    EXPECT_EQ(endgame, (std::vector<std::string>{"Endgame|Revive count this playthrough|2|2",
                                                 "Endgame|Finished at wave|7|7",
                                                 "Endgame|Finished with score|250~500|252",
                                                 "Endgame|Finished with coins|25~50|45"}));
}

TEST(RunSettlement, RevivePricesDoubleUpToTheCapAndLeaveTheCatalogueAlone) {
    EndRig rig;
    // The price is 2 to the power of the revives already used: n = 9 gives 512, and n = 10 would
    // give 1024 but is held at 999.
    const double expected[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 999, 999, 999};
    for (int n = 0; n < static_cast<int>(std::size(expected)); ++n) {
        const mv::TablePtr product = game::run::reviveProduct(rig.engine, n);
        EXPECT_EQ(game::run::revivePrice(rig.engine, product), expected[n]) << "revive " << n + 1;
        EXPECT_EQ(product->string("name"), "kProductRevive");
    }
    // Read after the loop has priced thirteen revives: had reviveProduct written its price into
    // the catalogue's own record, this would no longer be 1.
    const mv::TablePtr catalogue = mvlibrary::MVProducts::of(rig.engine)->getProduct("kProductRevive");
    EXPECT_EQ(game::run::revivePrice(rig.engine, catalogue), 1) << "the next run starts at 1 again";
    EXPECT_EQ(game::run::revivePrice(rig.engine, game::run::reviveProduct(rig.engine, 0)), 1);
}

TEST(RunSettlement, AFailedWriteChangesNothingInMemoryOrOnDisk) {
    testing_support::TempDir documents;
    { EndRig first(false, documents.path()); }
    // The rig above has come and gone, so this records the state that the failed settlement must
    // leave as it is.
    const OnDisk before = readDisk(documents.path());
    const pid_t child = fork();
    if (child == 0) {
        // The rig is built before the limit is set, so that its own start can still write.
        EndRig rig(false, documents.path());
        // Going over the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write return an error, which is the case under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // Writing past 16 bytes of a file now fails, and the saved documents are longer than that.
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        const game::run::Settlement s = game::run::settleRun(rig.engine, {1000, 10, 0, 1});
        bool reported = false;
        for (const auto& line : *rig.printed)
            reported = reported || line.find("nothing of it was paid") != std::string::npos;
        const auto settings = mvlibrary::MVSettingsFile::of(rig.engine);
        // A score of 1000 would reach level 2, so an empty unlock list shows that the level gain
        // was dropped too. savesHeld must be false again, or later settings would stay unsaved.
        const bool untouched = rig.balance("kCreditSoftCurrency") == kStartCoins &&
                               settings->read("kHighScoresSettingsKey").isNil() && !settings->savesHeld() &&
                               s.params->table("unlockedInThisPlaythrough")->length() == 0;
        // The parent cannot see the child's checks, so the verdict travels as the exit status.
        // _exit skips destructors and the rest of the test program.
        _exit(!s.saved && reported && untouched ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "refused, reported, nothing changed in memory";
    const OnDisk after = readDisk(documents.path());
    EXPECT_EQ(after.coins, before.coins);
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.best, nullptr);
}

// In the child: settles one run that gains a level, telling the parent 'r' just before. Never returns.
[[noreturn]] void settleInChild(const std::string& documents, int out) {
    // The rig is ready before 'r' is sent, so the parent's delay falls on the settlement and not
    // on the start-up.
    EndRig rig(false, documents);
    if (write(out, "r", 1) != 1) _exit(3);
    (void)game::run::settleRun(rig.engine, {1000, 10, 0, 1});
    if (write(out, "d", 1) != 1) _exit(3);
    _exit(0);
}

// One child on fresh documents; killed `killAfterUs` after it said 'r' (never when negative). Answers
// how long the settlement took when it finished, in microseconds.
long settleInChildAndKill(const std::string& documents, long killAfterUs) {
    { EndRig first(false, documents); }
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        settleInChild(documents, ends[1]);
    }
    // With this end closed, the read below returns 0 if the child dies without writing; left open
    // here, it would block forever.
    close(ends[1]);
    char c = 0;
    // Stays -1 when the child is killed or ends early, so only a finished settlement gives a time.
    long took = -1;
    if (read(ends[0], &c, 1) == 1) {
        const auto start = std::chrono::steady_clock::now();
        if (killAfterUs >= 0) {
            usleep(static_cast<useconds_t>(killAfterUs));
            // SIGKILL cannot be caught, so the child gets no chance to tidy up. If it has already
            // finished, it still awaits waitpid, so its process id cannot have passed to another
            // process.
            kill(child, SIGKILL);
        } else if (read(ends[0], &c, 1) == 1) {
            took = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
        }
    }
    // Waiting until the child is gone means that nothing is still writing when the caller reads
    // the documents.
    waitpid(child, nullptr, 0);
    close(ends[0]);
    return took;
}

TEST(RunSettlement, AChildKilledAtRandomPointsLeavesAllOfItOrNone) {
    // How long one settlement takes here, so that the kills fall across it.
    long span = 0;
    {
        testing_support::TempDir documents;
        span = settleInChildAndKill(documents.path(), -1);
        // Besides checking the child, this keeps the modulo below from dividing by zero.
        ASSERT_GT(span, 0);
        EXPECT_EQ(readDisk(documents.path()).coins, kStartCoins + 262);
    }
    // The fixed seed repeats the same sequence of numbers, though the delays still depend on the
    // measured span.
    std::mt19937 random(30);
    int whole = 0, none = 0;
    for (int round = 0; round < 12; ++round) {
        // Fresh documents in each round, so that the starting balances hold again.
        testing_support::TempDir documents;
        (void)settleInChildAndKill(documents.path(),
                                   static_cast<long>(random() % static_cast<unsigned long>(span)));
        // 1000 + 50 bonus = 1050: coins 10 + 52 and level 2's 200 coins and 1 gem; level 2.
        const OnDisk disk = readDisk(documents.path());
        const std::string at = "round " + std::to_string(round);
        // The coins decide which outcome the round is held to; gems, level and best scores must
        // then agree with it.
        if (disk.coins == kStartCoins) {
            ++none;
            EXPECT_EQ(disk.gems, kStartGems) << at;
            // Not compared with 1, because a level that was never saved reads as -1.
            EXPECT_NE(disk.level, 2) << at;
            EXPECT_TRUE(disk.best == nullptr || disk.best->length() == 0) << at;
        } else {
            ++whole;
            EXPECT_EQ(disk.coins, kStartCoins + 262) << at;
            EXPECT_EQ(disk.gems, kStartGems + 1) << at;
            EXPECT_EQ(disk.level, 2) << at;
            ASSERT_NE(disk.best, nullptr) << at;
            EXPECT_EQ(disk.best->get(1), mv::Value(1050)) << at;
        }
    }
    // The split is printed and not asserted, since it depends on the machine's timing; twelve
    // rounds of one kind would pass too.
    std::printf("settlements found whole %d, none %d (one takes %ld us)\n", whole, none, span);
}

}  // namespace
