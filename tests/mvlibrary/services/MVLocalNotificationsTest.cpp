/*
 * Exercises the hour window of local notifications, first as plain arithmetic through windowCheck,
 * then through the module that schedules with the engine. Moments are built from local date
 * fields, so a BerlinTime has to exist before local() is called or a NotificationsRig is built.
 * The module tests follow a registration from its repeats, through the window, to the engine's
 * list of pending notifications and the answer given for each occurrence. The last test follows
 * the on/off switch between memory and the settings file.
 */
#include "mvlibrary/services/MVLocalNotifications.h"

#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/SystemInfo.h"
#include "platform/time/Clock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

using mvlibrary::MVLocalNotifications;

namespace {

// Local time in Europe/Berlin for the length of one test.
class BerlinTime {
public:
    BerlinTime() {
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned. had_ keeps an unset TZ apart from one set to an empty string, so the
        // destructor can restore either state.
        if (const char* tz = std::getenv("TZ")) old_ = tz, had_ = true;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library reads TZ again here; without the call, conversions could go on using the
        // zone loaded earlier.
        tzset();
    }
    ~BerlinTime() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// Months count from 1. The result depends on the process time zone at the moment of the call.
double local(int y, int mo, int d, int h, int mi) {
    platform::DateFields f;
    f.year = y, f.month = mo, f.day = d, f.hour = h, f.min = mi, f.sec = 0;
    return platform::WallClock::fromLocal(f);
}

// The hours form a half-open range: with 7 and 20, 07:00 is inside and 20:00 is already outside.
// dontReschedule asks for a refusal where an occurrence would otherwise be moved.
mv::TablePtr windowed(int from, int to, bool dontReschedule = false) {
    return mv::record(
        {{"alert", "Come and play ZAVRU!"},
         {"badge", 0},
         {"sound", "default"},
         {"timeWindow", mv::record({{"from", from}, {"to", to}, {"dontReschedule", dontReschedule}})}});
}

struct WindowCase {
    const char* name;
    double now;
    double delay;
    double expectedAt;  // the moment it is scheduled for
    bool moved;
};

TEST(LocalNotifications, TheWindowKeepsOrMovesEachOccurrenceByLocalTime) {
    BerlinTime berlin;
    // 6 * 86400 seconds, a fixed length and not six calendar days, which matters when the clocks
    // change in between.
    constexpr double sixDays = 518400;
    const WindowCase cases[] = {
        {"21:30 goes to 07:00 of the seventh day", local(2024, 6, 1, 21, 30), sixDays,
         local(2024, 6, 8, 7, 0), true},
        {"05:10 goes to 07:00 of that day", local(2024, 6, 1, 5, 10), sixDays, local(2024, 6, 7, 7, 0), true},
        {"19:59 is kept", local(2024, 6, 1, 19, 59), sixDays, local(2024, 6, 7, 19, 59), false},
        {"20:00 goes to the next day", local(2024, 6, 1, 20, 0), sixDays, local(2024, 6, 8, 7, 0), true},
        {"07:00 is inside", local(2024, 6, 1, 7, 0), sixDays, local(2024, 6, 7, 7, 0), false},
        // Summer time ends on 27 October: six days of seconds from 20:30 land on 19:30.
        {"after the clock change it is 19:30 and kept", local(2024, 10, 24, 20, 30), sixDays,
         local(2024, 10, 30, 19, 30), false},
    };
    for (const WindowCase& c : cases) {
        // The delay is added first and the window judged on the resulting local hour. From 1 June
        // 21:30 the sum is 7 June 21:30, past the end, so it moves to 07:00 on the 8th; from 05:10
        // it is before the start, so it moves to 07:00 on the same day.
        const auto o = MVLocalNotifications::windowCheck(windowed(7, 20), c.now, c.delay);
        EXPECT_EQ(o.rescheduled, c.moved) << c.name;
        EXPECT_TRUE(o.scheduled) << c.name;
        // secondsFromNow counts from now and already includes the delay, so the delay must not be
        // added again.
        EXPECT_DOUBLE_EQ(c.now + o.secondsFromNow, c.expectedAt) << c.name;
    }
}

TEST(LocalNotifications, TheNextDayIsACalendarDayAcrossAClockChange) {
    BerlinTime berlin;
    // 26 October 21:00, moved past the window's end: 07:00 on the 27th, the day that is 25 hours long.
    const double now = local(2024, 10, 26, 21, 0);
    const auto o = MVLocalNotifications::windowCheck(windowed(7, 20), now, 0);
    EXPECT_DOUBLE_EQ(now + o.secondsFromNow, local(2024, 10, 27, 7, 0));
    // 21:00 to 07:00 is ten hours on the dial, and the hour repeated that night makes it eleven,
    // 39600 s.
    EXPECT_DOUBLE_EQ(o.secondsFromNow, 11 * 3600.0) << "one hour longer than a fixed 86400 s sum gives";
}

TEST(LocalNotifications, AWindowThatAdmitsNoHourNeverMovesBackInTime) {
    BerlinTime berlin;
    const double now = local(2024, 6, 1, 9, 30);
    // With from equal to to, 09:30 counts as past the end and goes to 09:00 of the next day, 23.5
    // hours ahead. Taking 09:00 of the same day would give -1800 s.
    const auto o = MVLocalNotifications::windowCheck(windowed(9, 9), now, 0);
    EXPECT_TRUE(o.rescheduled);
    EXPECT_DOUBLE_EQ(now + o.secondsFromNow, local(2024, 6, 2, 9, 0));
    EXPECT_GE(o.secondsFromNow, 0);
}

struct NotificationsRig : testing_support::ServicesRig {
    // The wall clock is pinned at noon, inside the 7 to 20 window, so results do not depend on
    // when the tests run. local() is called here, hence the BerlinTime declared before each rig.
    NotificationsRig() : ServicesRig({}, false) { engine.wallClock().pin(local(2024, 6, 1, 12, 0)); }
    std::shared_ptr<MVLocalNotifications> module() { return MVLocalNotifications::of(engine); }
    std::size_t pending() { return engine.localNotifications().pending().size(); }
};

TEST(LocalNotifications, RepeatsAreAllScheduledWithTheOneOutsideMovedOrNoneWhenItMayNotMove) {
    BerlinTime berlin;
    NotificationsRig rig;
    auto n = rig.module();
    ASSERT_NE(n, nullptr);
    // 12:00 + 0 h, + 10 h (22:00, outside), + 20 h (08:00 next day).
    auto [all, list] = n->registerNotification(windowed(7, 20), 0, 2, 36000);
    EXPECT_TRUE(all);
    // Two repeats come on top of the first occurrence, which makes three.
    ASSERT_EQ(list->length(), 3u);
    EXPECT_TRUE(list->items()[1].table()->boolean("rescheduled"));
    // An occurrence that was not moved lacks the key altogether; it is not stored as false.
    EXPECT_FALSE(list->items()[0].table()->has("rescheduled"));
    // 22:00 moves to 07:00 the next day, 19 hours after noon.
    EXPECT_DOUBLE_EQ(list->items()[1].table()->number("secondsFromNow"), 19 * 3600.0);
    EXPECT_EQ(rig.pending(), 3u);

    // Empties the pending list, so that the zero below can be put down to the refused
    // registration.
    n->unregisterAll();
    auto [refused, outcomes] = n->registerNotification(windowed(7, 20, true), 0, 2, 36000);
    EXPECT_FALSE(refused);
    EXPECT_EQ(outcomes->length(), 3u) << "every occurrence is still answered";
    // The default of true makes a missing key fail the check: the answer has to say false itself.
    EXPECT_FALSE(outcomes->items()[1].table()->boolean("scheduled", true));
    EXPECT_EQ(rig.pending(), 0u) << "all or none";
}

TEST(LocalNotifications, TheSwitchIsReadOnceSavedAndOffCancelsEverything) {
    BerlinTime berlin;
    NotificationsRig rig;
    ASSERT_NE(mvlibrary::MVSettingsFile::of(rig.engine), nullptr);
    auto n = rig.module();
    EXPECT_TRUE(n->getEnableLocalNotifications()) << "on when never set";
    (void)n->registerIfEnabled(windowed(0, 24), 60);
    // The window from 0 to 24 admits any hour, so the switch alone decides in this test.
    EXPECT_EQ(rig.pending(), 1u);
    rig.engine.services().setBadge(4);
    n->clearBadge();
    EXPECT_EQ(rig.engine.services().badge(), 0);

    n->setEnableLocalNotifications(false);
    EXPECT_EQ(rig.pending(), 0u);
    EXPECT_EQ(rig.savedSetting(MVLocalNotifications::kEnabledKey), mv::Value(false));
    auto [ok, answer] = n->registerIfEnabled(windowed(0, 24), 60);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(answer->boolean("disabled"));
    EXPECT_EQ(rig.pending(), 0u);

    // The setting changed behind the module's back is not seen: the flag was read at load.
    (void)mvlibrary::MVSettingsFile::of(rig.engine)->write(MVLocalNotifications::kEnabledKey, true);
    EXPECT_FALSE(n->getEnableLocalNotifications());
    n->setEnableLocalNotifications(true);
    EXPECT_TRUE(n->getEnableLocalNotifications());
}

}  // namespace
