// Wall-clock alarms over a headless engine whose wall clock moves with its virtual clock: the order of
// a firing, past alarms, removals while a timer waits, late firings, listeners that change the
// schedule, and the schedule file.

#include "mvlibrary/services/MVRealWorldAlarms.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVNotification.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::MVRealWorldAlarms;
using mvlibrary::NotificationCentre;
using Log = std::vector<std::string>;

constexpr double kT0 = 1'700'000'000;  // the wall clock when the virtual clock reads 0

// The listeners capture this, so a rig has to stay where it was built. Passing the same documents
// directory to two rigs stands for two launches of the app.
struct AlarmRig {
    testing_support::StoreRig store;
    platform::Engine& engine = store.engine;
    std::shared_ptr<NotificationCentre> centre = NotificationCentre::defaultCentre(engine);
    Log heard;  // "name@seconds after kT0" at the moment of posting "(now seconds after kT0)"

    explicit AlarmRig(std::string documents = {}) : store(std::move(documents)) {
        engine.wallClock().follow(*engine.manualClock(), kT0);
        // Just these three names are logged; an alarm with another notification can fire without
        // leaving a line in heard.
        for (const char* name : {"kA", "kB", "kC"})
            hear(name);
    }
    // Argument 1 is the alarm's own due time, not the time of posting. Logging both makes lateness
    // visible: due at 10 and handled at 20 gives "kA@10 (20)".
    void hear(const std::string& name) {
        centre->registerListener(name, mv::Value([this, name](mv::Args a) {
                                     heard.push_back(name + "@" + seconds(mv::arg(a, 1).number()) + " (" +
                                                     seconds(engine.wallClock().now()) + ")");
                                 }));
    }
    // Rounds to the nearest second, because a firing falls on a frame and may come a fraction
    // after the due time.
    static std::string seconds(double t) { return std::to_string(static_cast<long>(std::lround(t - kT0))); }
    std::shared_ptr<MVRealWorldAlarms> alarms(const char* file = "alarms.json") {
        return MVRealWorldAlarms::create(engine, mv::record({{"filename", file}}));
    }
    // Frames until the virtual clock has moved `ms`.
    void run(double ms) {
        const double until = engine.clock().nowMs() + ms;
        // The small tolerance absorbs rounding in the summed frame times; without it a clock a
        // hair short of the target would run one frame more.
        while (engine.clock().nowMs() + 1e-6 < until)
            engine.runFrame();
    }
    // The machine stalled: the clocks jump, then one frame runs.
    void stall(double ms) {
        // No frame runs during the jump, so whatever fell due in between is met by the single
        // frame that follows.
        engine.manualClock()->advance(ms);
        engine.runFrame();
    }
    double now() { return engine.wallClock().now(); }
};

struct EdgeCase {
    const char* name;
    // Receives alarms that have already been started, so an alarm added here can arm the timer at
    // once.
    std::function<void(AlarmRig&, MVRealWorldAlarms&)> act;
    Log heard;
    std::vector<std::string> left;  // the schedule afterwards, "name@s"
};

// Keeps the order of the schedule, so comparisons check the sorting as well as the contents.
std::vector<std::string> scheduleOf(const MVRealWorldAlarms& alarms) {
    std::vector<std::string> out;
    for (const auto& a : alarms.schedule())
        out.push_back(a.notification.toString() + "@" + AlarmRig::seconds(a.time));
    return out;
}

TEST(RealWorldAlarms, EdgeCasesOfTheSchedule) {
    const std::vector<EdgeCase> cases = {
        {"equal times fire in the order added, in one firing",
         [](AlarmRig& r, MVRealWorldAlarms& a) {
             // kC is added last but sorts first by time, while kB and kA share a time and keep the
             // order in which they were added. The expected remainder also shows that a fired
             // alarm stays in the schedule until it is removed.
             a.newAbsoluteAlarm("kB", kT0 + 2);
             a.newAbsoluteAlarm("kA", kT0 + 2);
             a.newAbsoluteAlarm("kC", kT0 + 1);
             r.run(3000);
         },
         {"kC@1 (1)", "kB@2 (2)", "kA@2 (2)"},
         {"kC@1", "kB@2", "kA@2"}},
        {"an alarm already past is not posted by the timer",
         [](AlarmRig& r, MVRealWorldAlarms& a) {
             r.run(5000);
             // The wall clock is already at 5 s, so an alarm for 1 s is behind it: it is stored
             // but not posted.
             a.newAbsoluteAlarm("kA", kT0 + 1);
             r.run(5000);
         },
         {},
         {"kA@1"}},
        {"notifyPastAlarmsOf posts a past alarm on every call and keeps it",
         [](AlarmRig& r, MVRealWorldAlarms& a) {
             r.run(5000);
             a.newAbsoluteAlarm("kA", kT0 + 1);
             a.newAbsoluteAlarm("kA", kT0 + 60);
             a.newAbsoluteAlarm("kB", kT0 + 2);
             // Of the three alarms just one matches: the other kA lies in the future, and kB is
             // past but has another name.
             a.notifyPastAlarmsOf("kA");
             a.notifyPastAlarmsOf("kA");
         },
         {"kA@1 (5)", "kA@1 (5)"},
         {"kA@1", "kB@2", "kA@60"}},
        {"removing the only alarm: the timer fires, posts nothing and arms nothing",
         [](AlarmRig& r, MVRealWorldAlarms& a) {
             // newAlarm takes a delay in milliseconds, whereas newAbsoluteAlarm takes a wall-clock
             // time in seconds.
             a.newAlarm("kA", 2000);
             a.cancelAllAlarmsOf("kA");
             // Cancelling by name leaves the armed timer running; it ends when it fires and finds
             // nothing to post.
             EXPECT_NE(a.runningTimer(mv::Value(MVRealWorldAlarms::kTimer)), nullptr);
             r.run(3000);
             EXPECT_EQ(a.runningTimer(mv::Value(MVRealWorldAlarms::kTimer)), nullptr);
             EXPECT_FALSE(a.skippedTime().has_value());
         },
         {},
         {}},
        {"cleanAlarmsOfUpTo keeps an alarm at exactly the bound",
         [](AlarmRig&, MVRealWorldAlarms& a) {
             a.newAbsoluteAlarm("kA", kT0 + 10);
             a.newAbsoluteAlarm("kA", kT0 + 20);
             a.newAbsoluteAlarm("kB", kT0 + 5);
             a.newAbsoluteAlarm("kA", kT0 + 30);
             // With a bound of 20, kA at 10 goes and kA at 20 stays. kB at 5 is older than the
             // bound but has another name, so it stays too.
             a.cleanAlarmsOfUpTo("kA", kT0 + 20);
         },
         {},
         {"kB@5", "kA@20", "kA@30"}},
        {"cleanAlarmsOf removes what is strictly before now",
         [](AlarmRig& r, MVRealWorldAlarms& a) {
             a.newAbsoluteAlarm("kA", kT0 + 1);
             a.newAbsoluteAlarm("kA", kT0 + 100);
             r.run(2000);
             // Uses the current time, 2 s, as the bound. The alarm of 1 s has been posted by then
             // but is still in the schedule until this call.
             a.cleanAlarmsOf("kA");
         },
         {"kA@1 (1)"},
         {"kA@100"}},
        {"alarms due while the timer waits are posted by one firing, in time order",
         [](AlarmRig& r, MVRealWorldAlarms& a) {
             a.newAbsoluteAlarm("kA", kT0 + 10);
             a.newAbsoluteAlarm("kB", kT0 + 12);
             a.newAbsoluteAlarm("kC", kT0 + 11);
             // The timer was armed for 10 s and the clock jumps to 15 s, so the two later alarms
             // are overdue as well when it fires.
             r.stall(15000);
         },
         {"kA@10 (15)", "kC@11 (15)", "kB@12 (15)"},
         {"kA@10", "kC@11", "kB@12"}},
    };
    for (const EdgeCase& c : cases) {
        // A fresh rig for each case keeps schedules, logs and clocks from carrying over.
        AlarmRig rig;
        auto alarms = rig.alarms();
        alarms->gameObject_start();
        c.act(rig, *alarms);
        EXPECT_EQ(rig.heard, c.heard) << c.name;
        EXPECT_EQ(scheduleOf(*alarms), c.left) << c.name;
    }
}

TEST(RealWorldAlarms, NotificationsAreEqualByValueOrElementByElement) {
    struct Case {
        mv::Value a, b;
        bool equal;
    };
    const mv::Value list = mv::Value(mv::list({"kX", "start"}));
    // Two lists match when they have the same length and equal elements, whether or not they are
    // the same table. The last case has the same values under the string keys "1" and "2", which
    // does not make it equal to a list.
    const std::vector<Case> cases = {
        {"kX", "kX", true},
        {"kX", "kY", false},
        {list, list, true},
        {list, mv::Value(mv::list({"kX", "start"})), true},
        {list, mv::Value(mv::list({"kX", "expire"})), false},
        {list, mv::Value(mv::list({"kX"})), false},
        {list, mv::Value(mv::list({"kX", "start", "more"})), false},
        {list, "kX", false},
        {mv::Value(mv::list({"kX", "start"})), mv::Value(mv::record({{"1", "kX"}, {"2", "start"}})), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MVRealWorldAlarms::sameNotification(c.a, c.b), c.equal)
            << mv::json::encode(c.a) << " / " << mv::json::encode(c.b);
    }
}

TEST(RealWorldAlarms, AFiringThatCameLateDoesNotMakeTheNextAlarmLate) {
    AlarmRig rig;
    auto alarms = rig.alarms();
    alarms->gameObject_start();
    alarms->newAbsoluteAlarm("kA", kT0 + 10);
    alarms->newAbsoluteAlarm("kB", kT0 + 30);
    rig.stall(20000);  // the alarm of 10 s is handled 10 s late
    // From 20 s the next alarm is 10 s away, and the extra 100 ms leaves room for frames. A wait
    // reckoned from the missed due time would be 20 s long and end at 40 s.
    rig.run(10100);
    EXPECT_EQ(rig.heard, (Log{"kA@10 (20)", "kB@30 (30)"}));
}

TEST(RealWorldAlarms, AListenerMayChangeTheScheduleWhileAFiringPosts) {
    AlarmRig rig;
    auto alarms = rig.alarms();
    // On kA: its own older alarms go, kB goes, and a new kC comes 5 s later.
    rig.centre->registerListener("kA", mv::Value([&](mv::Args a) {
                                     const double t = mv::arg(a, 1).number();
                                     // The bound is the time of the alarm being posted, and the
                                     // comparison is strict, so this alarm survives its own
                                     // listener and older ones go.
                                     alarms->cleanAlarmsOfUpTo("kA", t);
                                     alarms->cancelAllAlarmsOf("kB");
                                     alarms->newAbsoluteAlarm("kC", t + 5);
                                 }));
    alarms->gameObject_start();
    alarms->newAbsoluteAlarm("kA", kT0 + 2);
    alarms->newAbsoluteAlarm("kB", kT0 + 3);
    alarms->newAbsoluteAlarm("kB", kT0 + 4);
    alarms->newAbsoluteAlarm("kA", kT0 + 6);
    rig.run(12000);
    // At 2 s both kB alarms are cancelled before they are due and kC is set for 7 s. At 6 s the
    // second kA removes the first and sets another kC for 11 s.
    EXPECT_EQ(rig.heard, (Log{"kA@2 (2)", "kA@6 (6)", "kC@7 (7)", "kC@11 (11)"}));
    EXPECT_EQ(scheduleOf(*alarms), (std::vector<std::string>{"kA@6", "kC@7", "kC@11"}));
}

TEST(RealWorldAlarms, TheScheduleLivesInItsFileAcrossStartsAndLaunches) {
    testing_support::TempDir documents;
    {
        // This block is the first launch; leaving it destroys the rig before another one opens the
        // same directory.
        AlarmRig rig(documents.path());
        auto alarms = rig.alarms("dailyrewardalarms.json");
        alarms->gameObject_start();
        alarms->newAbsoluteAlarm(mv::Value(mv::list({"kX", "start"})), kT0 + 50);
        alarms->newAbsoluteAlarm("kA", kT0 + 40);
        // No save is requested: each change writes the file. The alarm of 40 s was added second
        // but is stored first, as the schedule is kept in time order.
        const mv::Value saved = rig.store.onDisk("dailyrewardalarms.json");
        EXPECT_EQ(mv::json::encode(saved), R"([{"notification":"kA","time":1700000040},)"
                                           R"({"notification":["kX","start"],"time":1700000050}])");
        alarms->gameObject_stop();
        EXPECT_EQ(alarms->runningTimer(mv::Value(MVRealWorldAlarms::kTimer)), nullptr);
        EXPECT_FALSE(alarms->skippedTime().has_value());
        // Stopped: a change is saved, but nothing is armed.
        alarms->newAbsoluteAlarm("kB", kT0 + 45);
        EXPECT_EQ(alarms->runningTimer(mv::Value(MVRealWorldAlarms::kTimer)), nullptr);
    }
    // The second launch reuses the directory, and its wall clock starts at kT0 again, so the three
    // saved alarms still lie ahead.
    AlarmRig later(documents.path());
    auto alarms = later.alarms("dailyrewardalarms.json");
    EXPECT_TRUE(alarms->schedule().empty()) << "the file is read at start";
    alarms->gameObject_start();
    ASSERT_EQ(alarms->schedule().size(), 3u);
    // skippedTime gives the time of the alarm the timer is waiting for, here the earliest of the
    // three.
    EXPECT_EQ(alarms->skippedTime(), kT0 + 40);
    later.run(60000);
    // The alarm of 50 s has a list as its notification, for which the rig has no listener, so it
    // is missing from the log.
    EXPECT_EQ(later.heard, (Log{"kA@40 (40)", "kB@45 (45)"}));

    alarms->cancelAllAlarms();
    // Cancelling everything ends the timer at once, unlike cancelling by name, which leaves it to
    // run out.
    EXPECT_EQ(alarms->runningTimer(mv::Value(MVRealWorldAlarms::kTimer)), nullptr);
    EXPECT_EQ(platform::files::read(later.store.doc("dailyrewardalarms.json")).value_or(""), "[]");
}

TEST(RealWorldAlarms, TheFirstStartWritesTheScheduleSoItsFirstChangeKeepsALastGoodCopy) {
    testing_support::TempDir documents;
    {
        AlarmRig rig(documents.path());
        auto alarms = rig.alarms("dailyrewardalarms.json");
        alarms->gameObject_start();
        EXPECT_EQ(platform::files::read(rig.store.doc("dailyrewardalarms.json")).value_or("<none>"), "[]");
        alarms->newAbsoluteAlarm("kA", kT0 + 40);
        // A change keeps the previous contents under the "-good" name, here the empty list written
        // at start.
        EXPECT_EQ(platform::files::read(rig.store.doc("dailyrewardalarms.json-good")).value_or("<none>"),
                  "[]");
        // Now the file holds kA and kB, and the "-good" copy holds kA alone.
        alarms->newAbsoluteAlarm("kB", kT0 + 50);
    }
    // Cuts the file off in the middle of an entry, as an interrupted write might, so the next
    // start has to fall back on the copy.
    ASSERT_TRUE(platform::files::write(documents / "dailyrewardalarms.json", "[{\"notif").ok());
    AlarmRig later(documents.path());
    auto alarms = later.alarms("dailyrewardalarms.json");
    alarms->gameObject_start();
    ASSERT_EQ(alarms->schedule().size(), 1u) << "the version before the last change";
    const auto& restored = mvlibrary::MVTableToFile::of(later.engine)->restorations();
    ASSERT_EQ(restored.size(), 1u) << "and the player is told";
    EXPECT_EQ(restored[0].fileName, "dailyrewardalarms.json");
    EXPECT_TRUE(restored[0].restored);
}

TEST(RealWorldAlarms, AScheduleFileThatCannotBeUsedGivesAnEmptyScheduleAndIsKept) {
    struct Case {
        const char* text;
        std::size_t kept;  // alarms read
    };
    // The texts are a list cut short, a single record where a list is expected, and a list with
    // one unusable time. In the last case the bad entry is dropped and the good one kept.
    const std::vector<Case> cases = {
        {"[{\"notification\":\"kA\",\"ti", 0},
        {"{\"notification\":\"kA\",\"time\":5}", 0},
        {"[{\"notification\":\"kA\",\"time\":\"soon\"},{\"notification\":\"kB\",\"time\":5}]", 1},
    };
    for (const Case& c : cases) {
        AlarmRig rig;
        rig.store.put(rig.store.doc("alarms.json"), c.text);
        auto alarms = rig.alarms();
        alarms->gameObject_start();
        EXPECT_EQ(alarms->schedule().size(), c.kept) << c.text;
        // The original text is set aside even when some of its alarms could be read.
        EXPECT_EQ(platform::files::read(rig.store.doc("alarms.json-damaged-1")).value_or("<none>"), c.text)
            << "kept aside as it was";
    }
}

}  // namespace
