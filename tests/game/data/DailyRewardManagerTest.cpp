// The daily reward with a pinned wall clock and a chosen time zone: the first launch, claims and their
// alarms, the last level and its chopper, midnights passed while the game was closed or in the
// background, and the midnights of days that are not 24 hours long.

#include "game/data/DailyRewardManager.h"

#include "game/data/DailyRewardRig.h"
#include "mvlibrary/store/MVSettingsFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::DailyRewardRig;
using testing_support::localTime;
using testing_support::TimeZone;
using Lines = std::vector<std::string>;

// Renders an epoch time as whole seconds, the form savedAlarms() gives, so both can be compared as
// text. Midnight of 13 June 2024 in Berlin becomes "1718229600"; a fraction of a second is cut
// off, not rounded.
std::string at(double t) {
    return std::to_string(static_cast<long long>(t));
}

// Must run before rig.manager(): creating the manager with no record present writes day 1 itself.
// A failed ASSERT here leaves only this helper, so the calling test would go on without the
// record.
void saveRecord(DailyRewardRig& rig, int day, bool active) {
    ASSERT_TRUE(mvlibrary::MVSettingsFile::of(rig.engine)
                    ->write("kDailyReward", mv::Value(mv::record({{"day", day}, {"active", active}}))));
}

// Joins the arguments of each recorded call with "|", in call order. The tracker belongs to the
// rig, so a second rig over the same folder starts with no hits and earlier launches are not
// counted.
Lines eventHits(const DailyRewardRig& rig) {
    Lines out;
    for (const auto& call : rig.tracker->calls("sendEventHit")) {
        std::string line;
        for (const mv::Value& a : call.args)
            line += (line.empty() ? "" : "|") + a.toString();
        out.push_back(line);
    }
    return out;
}

// The record is written and "expired" posted while the manager is created, without
// gameObject_start(). The rig hears it because its listeners are registered in its own
// constructor, before any manager exists.
TEST(DailyReward, TheFirstLaunchMakesDayOneClaimable) {
    // Has to come before the first localTime(), which converts in whatever zone TZ names at that
    // moment. Under Berlin summer time 15:00 here is 13:00 UTC.
    TimeZone zone("Europe/Berlin");
    DailyRewardRig rig(localTime(2024, 6, 12, 15));
    const auto manager = rig.manager();
    EXPECT_EQ(rig.savedRecord(), "day 1 active");
    EXPECT_EQ(rig.heard, Lines{"expired"});
    EXPECT_EQ(manager->getData()->number("day"), 1);

    // A later launch finds the record and leaves it.
    rig.heard.clear();
    // Both managers live on the same engine here, so the record is found through the shared
    // settings rather than by starting again from the folder.
    const auto again = rig.manager();
    EXPECT_TRUE(rig.heard.empty());
}

TEST(DailyReward, ClaimingDayThreePaysAndArmsTheNextTwoMidnights) {
    TimeZone zone("Europe/Berlin");
    DailyRewardRig rig(localTime(2024, 6, 12, 15, 20));
    saveRecord(rig, 3, true);
    const auto manager = rig.manager();
    manager->gameObject_start();
    // The balances are read after the start and compared as differences, so the test does not
    // depend on the credits a new profile begins with.
    const double coins = rig.coins(), gems = rig.gems();
    rig.heard.clear();

    ASSERT_TRUE(manager->claim());
    EXPECT_EQ(rig.coins(), coins + 1000);
    EXPECT_EQ(rig.gems(), gems);
    EXPECT_EQ(rig.savedRecord(), "day 4 waiting");
    EXPECT_EQ(rig.heard, Lines{"claimed"});
    // Both midnights count from the local day of the claim, not from 24 hours after it. A claim on
    // 12 June at 15:20 gives 13 June 00:00 for the start and 14 June 00:00 for the expiry, which
    // leaves the whole of 13 June to claim day 4. The lines are read from the disk, so the claim
    // must already have written them.
    EXPECT_EQ(rig.savedAlarms(),
              (Lines{"start@" + at(localTime(2024, 6, 13)), "expire@" + at(localTime(2024, 6, 14))}));
    EXPECT_EQ(manager->alarms()->skippedTime(), localTime(2024, 6, 13)) << "the timer waits for midnight";
    // The hit carries the day that was claimed, 3, although the record has moved on to day 4 by
    // now.
    EXPECT_EQ(eventHits(rig), Lines{"Daily Reward|Claimed reward of day number|3|3"});
    EXPECT_FALSE(rig.flappyUnlocked());

    // Waiting: a second claim changes nothing and posts nothing.
    rig.heard.clear();
    EXPECT_FALSE(manager->claim());
    EXPECT_EQ(rig.coins(), coins + 1000);
    EXPECT_EQ(rig.savedRecord(), "day 4 waiting");
    EXPECT_TRUE(rig.heard.empty());
    EXPECT_EQ(rig.savedAlarms().size(), 2u);
    EXPECT_EQ(eventHits(rig).size(), 1u);
}

TEST(DailyReward, TheLastLevelUnlocksTheChopperOnceAndThenPaysGemsEveryDay) {
    TimeZone zone("Europe/Berlin");
    testing_support::TempDir documents;
    // The lambda ends the first launch before the second opens the same folder, and hands out the
    // gems from before the first claim. It checks with EXPECT only: a failing ASSERT does a plain
    // return, which a lambda with a double result cannot contain.
    const double gemsBefore = [&] {
        DailyRewardRig rig(localTime(2024, 6, 12, 10), documents.path());
        saveRecord(rig, 5, true);
        const auto manager = rig.manager();
        manager->gameObject_start();
        EXPECT_FALSE(rig.flappyUnlocked());
        const double gems = rig.gems();
        EXPECT_TRUE(manager->claim());
        EXPECT_TRUE(rig.flappyUnlocked());
        EXPECT_EQ(rig.gems(), gems + 5);
        EXPECT_EQ(rig.savedRecord(), "day 5 waiting");
        manager->gameObject_stop();
        return gems;
    }();
    // The next day: the start alarm has passed, the streak stays on day 5.
    DailyRewardRig rig(localTime(2024, 6, 13, 9), documents.path());
    const auto manager = rig.manager();
    manager->gameObject_start();
    // The first launch left "day 5 waiting" on the disk. Starting at 09:00 on the next day finds
    // the start alarm of 00:00 in the past and turns the same day active; there is no day 6.
    EXPECT_EQ(rig.savedRecord(), "day 5 active");
    const double coins = rig.coins();
    EXPECT_TRUE(manager->claim());
    // Five gems from each of the two claims, measured from before the first one, so this also
    // shows that the first payment survived the relaunch.
    EXPECT_EQ(rig.gems(), gemsBefore + 10);
    EXPECT_EQ(rig.coins(), coins);
    EXPECT_TRUE(rig.flappyUnlocked());
    EXPECT_EQ(rig.savedRecord(), "day 5 waiting");
    EXPECT_EQ(eventHits(rig), Lines{"Daily Reward|Claimed reward of day number|5|5"});
}

// Every case claims day 1 at 18:00 on 12 June, which leaves "day 2 waiting" with a start alarm at
// 13 June 00:00 and an expire alarm at 14 June 00:00. Only the moment of the relaunch differs:
// before both, between them, or after both.
TEST(DailyReward, MidnightsPassedWhileTheGameWasClosed) {
    TimeZone zone("Europe/Berlin");
    struct Case {
        const char* name;
        double relaunch;
        Lines heard;
        const char* record;
    };
    const std::vector<Case> cases = {
        {"the same day: still waiting", localTime(2024, 6, 12, 23, 59, 59), {}, "day 2 waiting"},
        {"over one midnight: the next day's reward", localTime(2024, 6, 13, 8), {"started"}, "day 2 active"},
        {"over two midnights: the streak ends, start first",
         localTime(2024, 6, 15, 8),
         {"started", "expired"},
         "day 1 active"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, since a record and alarms left by the case before would
        // change what the claim does.
        testing_support::TempDir documents;
        {
            DailyRewardRig rig(localTime(2024, 6, 12, 18), documents.path());
            const auto manager = rig.manager();
            manager->gameObject_start();
            ASSERT_TRUE(manager->claim()) << c.name;
            manager->gameObject_stop();
        }
        DailyRewardRig rig(c.relaunch, documents.path());
        const auto manager = rig.manager();
        manager->gameObject_start();
        EXPECT_EQ(rig.heard, c.heard) << c.name;
        EXPECT_EQ(rig.savedRecord(), c.record) << c.name;
    }
}

TEST(DailyReward, MidnightTakesEffectOnTheScreenAndAfterTheBackground) {
    TimeZone zone("Europe/Berlin");
    DailyRewardRig rig(localTime(2024, 6, 12, 23, 0));
    const auto manager = rig.manager();
    manager->gameObject_start();
    ASSERT_TRUE(manager->claim());
    rig.engine.runFrame();  // the system listener comes with the first timer
    rig.heard.clear();

    // In the background past midnight: the resume brings the reward.
    rig.at(localTime(2024, 6, 13, 0, 10));
    // The pinned clock was moved without running a frame, so only the resume event can make the
    // manager look at its alarms. At 00:10 the start alarm is ten minutes old and the expire alarm
    // still nearly a day away.
    rig.postSystem("applicationResume");
    EXPECT_EQ(rig.heard, Lines{"started"});
    EXPECT_EQ(rig.savedRecord(), "day 2 active");
    EXPECT_TRUE(manager->gameObject_isAlive());

    // On the screen: the wall clock moves with the frames and the expire alarm fires by itself.
    rig.heard.clear();
    rig.engine.wallClock().unpin();
    // The offset is the wanted wall time minus the engine clock in seconds, so the wall clock
    // reads 23:59:58 now and advances with each frame. Left pinned, it would stand still and
    // midnight would never come.
    rig.engine.wallClock().follow(*rig.engine.manualClock(),
                                  localTime(2024, 6, 13, 23, 59, 58) - rig.engine.clock().nowMs() / 1000);
    manager->gameObject_stop();
    manager->gameObject_start();
    EXPECT_EQ(rig.heard, Lines{"started"}) << "the past start alarm again: an idempotent step";
    rig.heard.clear();
    // Sixty frames are one second: the first loop ends at 23:59:59, still short of the alarm, and
    // the 120 frames after it end at 00:00:01, past it.
    for (int i = 0; i < 60; ++i)
        rig.engine.runFrame();
    EXPECT_TRUE(rig.heard.empty()) << "one second before midnight";
    for (int i = 0; i < 2 * 60; ++i)
        rig.engine.runFrame();
    EXPECT_EQ(rig.heard, Lines{"expired"});
    // Day 2 was claimable but not claimed before its midnight, so the streak falls back to day 1,
    // which can be claimed at once.
    EXPECT_EQ(rig.savedRecord(), "day 1 active");

    // Once stopped, the resume event no longer reaches it.
    manager->gameObject_stop();
    rig.heard.clear();
    rig.postSystem("applicationResume");
    EXPECT_TRUE(rig.heard.empty());
    EXPECT_FALSE(manager->gameObject_isAlive());
}

TEST(DailyReward, NextMidnightsFollowTheCalendar) {
    struct Case {
        const char* zone;
        int y, m, d, hh, mm;
        double start, expire;
    };
    // The clock-change rows hold fixed epoch times, so they do not lean on localTime() for the
    // answer. From 00:30 on 27 October, 24 hours more would be 23:30 of the same day; the right
    // midnight is 24.5 hours away. In the March and Sao Paulo rows the second start of day lies
    // 82800 seconds, 23 hours, after the first.
    const std::vector<Case> cases = {
        // A 25-hour day follows: the next midnight is still the next day's.
        {"Europe/Berlin", 2024, 10, 27, 0, 30, 1730070000, 1730156400},
        // A 23-hour day follows.
        {"Europe/Berlin", 2024, 3, 30, 23, 30, 1711839600, 1711922400},
        // 2018-11-04 had no 00:00: it began at 01:00.
        {"America/Sao_Paulo", 2018, 11, 3, 12, 0, 1541300400, 1541383200},
        {"Europe/Berlin", 2024, 12, 31, 23, 59, 0, 0},
    };
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        const double now = localTime(c.y, c.m, c.d, c.hh, c.mm);
        // Zero in a row means that its midnights are ordinary ones and are worked out here, after
        // the row's zone has been set.
        const double start = c.start != 0 ? c.start : localTime(2025, 1, 1);
        const double expire = c.expire != 0 ? c.expire : localTime(2025, 1, 2);
        EXPECT_EQ(at(game::DailyRewardManager::startOfLocalDay(now, 1)), at(start))
            << c.zone << " " << c.m << "/" << c.d;
        EXPECT_EQ(at(game::DailyRewardManager::startOfLocalDay(now, 2)), at(expire))
            << c.zone << " " << c.m << "/" << c.d;
    }
}

// At 19:00 on the day of the claim no midnight has passed. With the alarms gone nothing would ever
// end the waiting, so the manager starts day 2 at once and the streak is kept.
TEST(DailyReward, AWaitingStreakWhoseScheduleIsLostBecomesClaimable) {
    TimeZone zone("Europe/Berlin");
    testing_support::TempDir documents;
    {
        DailyRewardRig rig(localTime(2024, 6, 12, 18), documents.path());
        const auto manager = rig.manager();
        manager->gameObject_start();
        ASSERT_TRUE(manager->claim());
        manager->gameObject_stop();
    }
    ASSERT_TRUE(platform::files::write(documents / "dailyrewardalarms.json", "[{\"notif").ok());
    // Lost with its copies: with them the schedule would come back with the claim. Without the copies
    // of the claim's other documents the claim cannot be undone either.
    for (const char* copy :
         {"dailyrewardalarms.json-good", "MVCreditsFile.json-good", "MVSettingsFile.json-good"})
        ASSERT_TRUE(platform::files::remove(documents / copy).ok() ||
                    !platform::files::exists(documents / copy));
    // This removal itself has to succeed, while for the copies above a file that is not there is
    // also accepted.
    ASSERT_TRUE(platform::files::remove(documents / "MVTableToFile-copies.json").ok());
    DailyRewardRig rig(localTime(2024, 6, 12, 19), documents.path());
    const auto manager = rig.manager();
    manager->gameObject_start();
    EXPECT_EQ(rig.savedRecord(), "day 2 active");
    EXPECT_EQ(rig.heard, Lines{"started"});
    // The unreadable text is kept unchanged under a new name, not overwritten by the next
    // schedule.
    EXPECT_EQ(platform::files::read(documents / "dailyrewardalarms.json-damaged-1").value_or(""),
              "[{\"notif");
}

}  // namespace

namespace {

TEST(DailyReward, ASettingsDocumentDamagedAfterAClaimComesBackWithTheClaimAndPaysNothingAgain) {
    TimeZone zone("Europe/Berlin");
    const testing_support::TempDir documents;
    double coins = 0;
    {
        DailyRewardRig rig(localTime(2024, 6, 12, 15), documents.path());
        saveRecord(rig, 1, true);
        const auto manager = rig.manager();
        manager->gameObject_start();
        coins = rig.coins();
        ASSERT_TRUE(manager->claim());
        ASSERT_GT(rig.coins(), coins);
        // Read again after the claim: this is the balance that the second launch must show,
        // neither paid twice nor taken back.
        coins = rig.coins();
    }
    // The claim was the last write of the settings: its copy from before it says day 1 is claimable.
    ASSERT_TRUE(platform::files::write(documents / "MVSettingsFile.json", "").ok());
    DailyRewardRig rig(localTime(2024, 6, 12, 16), documents.path());
    const auto manager = rig.manager();
    manager->gameObject_start();
    // Falling back to the older copy would give "day 1 active", and the claim below would pay a
    // second time.
    EXPECT_EQ(rig.savedRecord(), "day 2 waiting");
    EXPECT_FALSE(manager->claim());
    EXPECT_EQ(rig.coins(), coins);
    // The document was damaged by emptying it, so a missing file must not read as empty too: it
    // gives "?" and fails.
    EXPECT_EQ(platform::files::read(documents / "MVSettingsFile.json-damaged-1").value_or("?"), "");
}

}  // namespace
