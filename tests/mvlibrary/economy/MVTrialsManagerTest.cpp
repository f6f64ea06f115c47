/*
 * Drives a trials manager over a pinned wall clock and checks how elapsed time turns into credits.
 * Each test builds a manager from a parameter table, moves the clock by hand and calls check(),
 * which grants whole periods up to the maximum and moves the last update time. The balance lives
 * in the rig's credits and the update time in the settings document, so a test can change the
 * balance between checks without the manager taking part.
 */
#include "mvlibrary/economy/MVTrialsManager.h"

#include "mvlibrary/EconomyRig.h"
#include "platform/time/Clock.h"

#include <gtest/gtest.h>
#include <limits>

using mvlibrary::MVTrialsManager;
using mvlibrary::TrialsManagerPtr;

namespace {

constexpr double kStart = 1'800'000'000;

struct TrialsRig : testing_support::EconomyRig {
    // Pinned before any manager exists, so init() takes kStart as the last update time and elapsed
    // time starts at zero.
    TrialsRig() { engine.wallClock().pin(kStart); }
    TrialsManagerPtr manager(mv::TablePtr params) {
        auto m = MVTrialsManager::of(engine)->make(std::move(params));
        m->init();
        return m;
    }
    TrialsManagerPtr videoOffers() {
        return manager(mv::record({{"key", "VideoOfferManagerKey"},
                                   {"trialsCredit", "kCreditVideoOffer"},
                                   {"trialsForUpdate", 3},
                                   {"maxTrials", 3},
                                   {"updateTime", 86400}}));
    }
    double balance(const char* name) { return credits()->getCredits(name); }
};

TEST(TrialsManager, VideoOffersComeBackOnceADayAndNeverAboveTheTop) {
    TrialsRig rig;
    auto m = rig.videoOffers();
    // One second short of the 86400 s period, so the check must grant nothing; the next second
    // completes it.
    rig.engine.wallClock().advance(86399);
    m->check();
    EXPECT_EQ(rig.balance("kCreditVideoOffer"), 0);
    rig.engine.wallClock().advance(1);
    m->check();
    EXPECT_EQ(rig.balance("kCreditVideoOffer"), 3);
    EXPECT_EQ(m->getLastUpdateTime(), kStart + 86400);
    // The refill and its moment reached their documents together.
    EXPECT_EQ(rig.balanceOnDisk("kCreditVideoOffer"), 3);
    const mv::Value settings = rig.onDisk("MVSettingsFile.json");
    ASSERT_TRUE(settings.isTable());
    EXPECT_EQ(settings.table()->table("VideoOfferManagerKey")->number("lastUpdateTime"), kStart + 86400);

    (void)rig.credits()->removeCredits("kCreditVideoOffer", 3);
    // Three periods at 3 trials each would give 9, but maxTrials holds the balance at 3.
    rig.engine.wallClock().advance(3 * 86400);
    m->check();
    EXPECT_EQ(rig.balance("kCreditVideoOffer"), 3);
}

TEST(TrialsManager, WholePeriodsCountAndTheRemainderIsDropped) {
    TrialsRig rig;
    auto m = rig.manager(mv::record({{"trialsCredit", "kLives"}}));
    ASSERT_TRUE(rig.credits()->setCredits("kLives", 10));
    // With no period or amount given, one trial comes every 10 s: 25 s hold two whole periods, so
    // 10 becomes 12.
    rig.engine.wallClock().advance(25);
    m->check();
    EXPECT_EQ(rig.balance("kLives"), 12);
    EXPECT_EQ(m->timeToUpdate(), 10) << "the 5 s left over are lost";
}

TEST(TrialsManager, TheBoundedUpdateBringsABalanceAboveTheTopDown) {
    TrialsRig rig;
    auto m = rig.manager(mv::record({{"trialsCredit", "kLives"}}));
    ASSERT_TRUE(rig.credits()->setCredits("kLives", 60));
    EXPECT_TRUE(m->isMaxed());
    m->update();
    EXPECT_EQ(rig.balance("kLives"), 50);
    EXPECT_TRUE(m->isMaxed());
}

TEST(TrialsManager, TimeAtTheTopNeverCounts) {
    TrialsRig rig;
    auto m = rig.manager(mv::record({{"trialsCredit", "kLives"}, {"maxTrials", 5}}));
    ASSERT_TRUE(rig.credits()->setCredits("kLives", 5));
    rig.engine.wallClock().advance(100);
    m->check();
    // A check at the top moves the update time to now, so the 100 s cannot be cashed in after
    // credits are spent. The next trial needs a full 10 s from here.
    EXPECT_EQ(m->getLastUpdateTime(), kStart + 100);
    (void)rig.credits()->removeCredits("kLives", 2);
    rig.engine.wallClock().advance(9);
    m->check();
    EXPECT_EQ(rig.balance("kLives"), 3);
    rig.engine.wallClock().advance(1);
    m->check();
    EXPECT_EQ(rig.balance("kLives"), 4);
}

TEST(TrialsManager, TimeToATarget) {
    TrialsRig rig;
    auto m = rig.manager(mv::record({{"trialsCredit", "kLives"}, {"trialsForUpdate", 2}}));
    ASSERT_TRUE(rig.credits()->setCredits("kLives", 10));
    EXPECT_EQ(m->timeToTrials(10), 0);
    // Waiting does not lower a balance, so a target under the present 10 has no finite time.
    EXPECT_EQ(m->timeToTrials(9), std::numeric_limits<double>::infinity());
    // Five missing trials at 2 per period are 2.5 periods of 10 s; the fraction is kept. Up to the
    // default top of 50 it is 40 / 2 * 10 = 200.
    EXPECT_EQ(m->timeToTrials(15), 25);
    EXPECT_EQ(m->timeToMaxTrials(), 200);
}

TEST(TrialsManager, AManagerWithoutACreditOrAPeriodIsAProgrammingError) {
    TrialsRig rig;
    const auto trials = MVTrialsManager::of(rig.engine);
    ASSERT_NE(trials, nullptr);
    EXPECT_THROW(trials->make(nullptr), mv::Error);
    for (double period : {0.0, -5.0}) {
        EXPECT_THROW(trials->make(mv::record({{"trialsCredit", "kLives"}, {"updateTime", period}})),
                     mv::Error)
            << period;
    }
    auto m = rig.manager(mv::record({{"trialsCredit", "kLives"}}));
    try {
        m->setUpdateTime("soon");
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "ERROR : MVTrialsManager : setUpdateTime - expected type number on argument "
                               "#2 got string instead");
    }
}

TEST(TrialsManager, AClockSetBackIsFoundAndRepaired) {
    TrialsRig rig;
    auto m = rig.manager(mv::record({{"trialsCredit", "kLives"}}));
    rig.engine.wallClock().pin(kStart - 30);
    // This check grants nothing and leaves the update time ahead of the clock, which is why the
    // next call still finds the 30 s.
    m->check();
    EXPECT_EQ(rig.balance("kLives"), 0);
    EXPECT_EQ(m->checkForNegativeTime(true), std::make_pair(true, 30.0));
    EXPECT_EQ(m->getLastUpdateTime(), kStart - 30);
}

}  // namespace
