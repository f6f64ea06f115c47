// The first version of the time-refilled credit manager, on a pinned wall clock.
#include "mvlibrary/old/MVTrialsManagerV1.h"

#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/time/Clock.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::MVTrialsManagerV1;

// A whole number of seconds, so stored times can be compared exactly with sums such as kStart +
// 25.
constexpr double kStart = 1'800'000'000;
constexpr const char* kCredit = "kCreditTrial";

// The clock is pinned before the manager is loaded, so no time it reads comes from the real clock,
// and only advance() moves it.
struct TrialsRig : testing_support::EconomyRig {
    std::shared_ptr<MVTrialsManagerV1> trials;
    TrialsRig() {
        engine.wallClock().pin(kStart);
        trials = mvlibrary::require(engine, "MVTrialsManager-v1").as<MVTrialsManagerV1>();
    }
    void balance(double b) { (void)credits()->setCredits(kCredit, b); }
    double balance() { return credits()->getCredits(kCredit); }
    // Reads the settings file rather than the manager, to show what was really saved. The result
    // is -1 both when there is no record and when the record has no time.
    double stored() {
        const mv::Value r =
            mvlibrary::MVSettingsFile::of(engine)->read(std::string(MVTrialsManagerV1::kSettingsKey));
        return r.isTable() ? r.table()->number("lastUpdateTime", -1) : -1;
    }
};

TEST(MVTrialsManagerV1, TheVersionedNameFindsTheOlderManager) {
    TrialsRig rig;
    ASSERT_NE(rig.trials, nullptr);
    EXPECT_TRUE(rig.printed->empty());
}

TEST(MVTrialsManagerV1, InitStoresTheFirstRefillTimeOnceAndKeepsItOnASecondInit) {
    TrialsRig rig;
    rig.engine.wallClock().advance(0.75);  // whole seconds only
    rig.trials->init({.trialsCredit = kCredit});
    EXPECT_EQ(rig.stored(), kStart);
    rig.engine.wallClock().advance(30);
    // A second init replaces the parameters but not the stored time. Otherwise, calling init at
    // every launch would start the wait again.
    rig.trials->init({.trialsCredit = kCredit, .trialsForUpdate = 5, .updateTime = 20});
    EXPECT_EQ(rig.stored(), kStart);
    EXPECT_EQ(rig.trials->params().trialsForUpdate, 5);
    EXPECT_EQ(rig.trials->params().maxTrials, 50);  // defaults complete the record
}

// The cases use the default parameters: a period of 10 seconds, one unit per period and a maximum
// of 50. balance is the credit before the check, and passed is how far the clock moves after init.
struct CheckCase {
    const char* name;
    double balance, passed;
    double expectBalance;
    bool moves;  // lastUpdateTime becomes now
};

class TrialsV1Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TrialsV1Check, RefillsWholePeriodsCappedAtTheMaximum) {
    const CheckCase& c = GetParam();
    TrialsRig rig;
    rig.trials->init({.trialsCredit = kCredit});
    rig.balance(c.balance);
    rig.engine.wallClock().advance(c.passed);
    rig.trials->check();
    EXPECT_EQ(rig.balance(), c.expectBalance);
    // The time moves to the moment of the check, not to the end of the last whole period: after 25
    // seconds it is kStart + 25, not kStart + 20.
    EXPECT_EQ(rig.stored(), c.moves ? kStart + c.passed : kStart);
}

// 25 seconds hold two whole periods, so 45 becomes 47. 100 seconds would bring 49 to 59, which is
// cut to 50. A full balance gains nothing, yet its time still moves, so no periods pile up while
// it is full. 9 seconds or a negative span hold no whole period and leave both values alone.
INSTANTIATE_TEST_SUITE_P(Cases, TrialsV1Check,
                         ::testing::Values(CheckCase{"TwoPeriodsAddTwo", 45, 25, 47, true},
                                           CheckCase{"CappedAtFifty", 49, 100, 50, true},
                                           CheckCase{"FullStillMovesTheTime", 50, 10, 50, true},
                                           CheckCase{"LessThanAPeriodChangesNothing", 10, 9, 10, false},
                                           CheckCase{"ClockSetBackChangesNothing", 10, -100, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MVTrialsManagerV1, TheLeftOverPartOfAPeriodIsDropped) {
    TrialsRig rig;
    rig.trials->init({.trialsCredit = kCredit});
    rig.balance(45);
    rig.engine.wallClock().advance(25);
    rig.trials->check();
    EXPECT_EQ(rig.trials->timeToUpdate(), 10);
    // The check at 25 seconds dropped 5 of them. Had they been kept, these 9 would make 14 and add
    // a unit; as it is, the balance stays at 47 until one more second completes the 10.
    rig.engine.wallClock().advance(9);
    rig.trials->check();
    EXPECT_EQ(rig.balance(), 47);
    rig.engine.wallClock().advance(1);
    rig.trials->check();
    EXPECT_EQ(rig.balance(), 48);
}

TEST(MVTrialsManagerV1, TheClockSetBackMakesTheWaitLongerThanAPeriod) {
    TrialsRig rig;
    rig.trials->init({.trialsCredit = kCredit});
    rig.engine.wallClock().advance(-5);
    // The wait is the period less the time passed: 10 - (-5) = 15. It is not limited to one
    // period.
    EXPECT_EQ(rig.trials->timeToUpdate(), 15);
}

TEST(MVTrialsManagerV1, TimeToFullCountsOnePeriodPerMissingUnit) {
    TrialsRig rig;
    rig.trials->init({.trialsCredit = kCredit, .trialsForUpdate = 5});
    rig.balance(40);
    // Ten units are missing and each counts as a period of 10 seconds, which gives 100. The five
    // units per update do not enter into it.
    EXPECT_EQ(rig.trials->timeToFullTrials(), 100);
    EXPECT_FALSE(rig.trials->isMaxed());
    rig.balance(50);
    EXPECT_EQ(rig.trials->timeToFullTrials(), 0);
    EXPECT_TRUE(rig.trials->isMaxed());
}

TEST(MVTrialsManagerV1, UpdateNeverGoesBeyondTheMaximum) {
    TrialsRig rig;
    rig.trials->init({.trialsCredit = kCredit, .trialsForUpdate = 3, .maxTrials = 10});
    rig.balance(8);
    rig.trials->update();
    // 8 + 3 would be 11, so the sum is cut to the maximum of 10.
    EXPECT_EQ(rig.balance(), 10);
    rig.balance(12);
    // The argument takes the place of trialsForUpdate for this one call.
    rig.trials->update(4);
    EXPECT_EQ(rig.balance(), 12);  // above the maximum: nothing taken away
}

TEST(MVTrialsManagerV1, InitWithoutACreditAndOperationsBeforeInitAreProgrammingErrors) {
    TrialsRig rig;
    EXPECT_THROW(rig.trials->check(), mv::Error);
    EXPECT_THROW((void)rig.trials->timeToUpdate(), mv::Error);
    EXPECT_THROW(rig.trials->init({}), mv::Error);
    // The refused init leaves the manager as it was before, so operations still throw.
    EXPECT_THROW(rig.trials->update(), mv::Error);
    EXPECT_EQ(rig.stored(), -1);  // a refused init stores nothing
}

}  // namespace
