/*
 * Checks local notifications that are scheduled against a wall clock, kept in a JSON file and
 * delivered by polling. Scheduling adds an entry to pending(), which is sorted by due time; poll()
 * hands the due ones to a callback and removes them. The file is what outlives an object, so
 * several tests build a second one on the same path to play a later launch. Time moves only when a
 * test advances the pinned clock. One test goes through whole engines, where the notifications end
 * as runtime events.
 */
#include "platform/device/LocalNotifications.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using platform::LocalNotification;
using platform::LocalNotifications;
using platform::WallClock;

namespace {

struct LocalNotificationsTest : ::testing::Test {
    // The directory must be declared before file, whose initial value is a path inside it.
    testing_support::TempDir dir;
    WallClock clock;
    std::string file = dir / "notifications.json";
    // Pinning stops real time, so due times can be compared exactly.
    LocalNotificationsTest() { clock.pin(1'767'000'000); }
};

TEST_F(LocalNotificationsTest, DueNotificationsAreDeliveredOnceSoonestFirst) {
    LocalNotifications n(file, clock);
    // 518400 seconds are six days. This one is scheduled first but due last, so pending() has to
    // go by due time and not by the order of the calls.
    const auto late = n.scheduleAfter(
        518400, mv::record({{"alert", "Come and play!"}, {"badge", 1}, {"sound", "default"}}));
    const auto soon =
        n.scheduleAfter(60, mv::record({{"alert", "soon"}, {"custom", mv::record({{"k", "v"}})}}));
    EXPECT_NE(late, soon);
    ASSERT_EQ(n.pending().size(), 2u);
    EXPECT_EQ(n.pending()[0].id, soon);

    std::vector<LocalNotification> got;
    const auto deliver = [&](const LocalNotification& x) { got.push_back(x); };
    // After 59 seconds nothing is due. One more second reaches exactly 60, which already counts as
    // due, and the extra poll shows that the delivery is not repeated.
    clock.advance(59);
    n.poll(deliver);
    EXPECT_TRUE(got.empty());
    clock.advance(1);
    n.poll(deliver);
    n.poll(deliver);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].alert, "soon");
    const auto event = got[0].toEvent();
    EXPECT_EQ(event->string("name"), "notification");
    EXPECT_EQ(event->string("type"), "local");
    EXPECT_EQ(event->table("custom")->string("k"), "v");

    clock.advance(600000);
    n.poll(deliver);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].alert, "Come and play!");
    EXPECT_EQ(got[1].badge, 1);
    EXPECT_EQ(got[1].sound, "default");
    EXPECT_TRUE(n.pending().empty());
}

TEST_F(LocalNotificationsTest, ALaterLaunchSeesWhatIsPendingAndNewIdsStayUnique) {
    std::int64_t kept = 0, dropped = 0;
    {
        LocalNotifications n(file, clock);
        kept = n.scheduleAfter(100, mv::record({{"alert", "kept"}, {"custom", mv::list({1, "two"})}}));
        dropped = n.scheduleAfter(200, mv::record({{"alert", "dropped"}}));
        // cancel returns whether it removed something, so a second call with the same id gives
        // false.
        EXPECT_TRUE(n.cancel(dropped));
        EXPECT_FALSE(n.cancel(dropped));
        EXPECT_TRUE(n.saveStatus().ok());
    }
    // The first object is gone by now, so what this one holds was read from the file.
    LocalNotifications again(file, clock);
    ASSERT_EQ(again.pending().size(), 1u);
    EXPECT_EQ(again.pending()[0].id, kept);
    EXPECT_EQ(again.pending()[0].alert, "kept");
    EXPECT_EQ(again.pending()[0].fireAt, clock.now() + 100);
    EXPECT_EQ(again.pending()[0].custom.table()->length(), 2u);
    const auto next = again.scheduleAfter(5, nullptr);
    // The dropped id is no longer pending, yet it must not be given out again, since a program may
    // still hold it. The highest pending id is therefore not enough to choose the next one.
    EXPECT_GT(next, dropped);

    again.cancelAll();
    // The new object reads the file while the old one still lives, so cancelAll must have saved
    // its change already.
    EXPECT_TRUE(LocalNotifications(file, clock).pending().empty());
}

TEST_F(LocalNotificationsTest, ScheduleAtUtcDate) {
    LocalNotifications n(file, clock);
    n.scheduleAt(mv::record({{"year", 2026}, {"month", 1}, {"day", 2}, {"hour", 7}, {"min", 0}, {"sec", 0}}),
                 mv::record({{"alert", "morning"}}));
    // The time fields have two spellings: min and sec above, minute and second here. Both calls
    // name the same day and hour in UTC, so this one falls 30 * 60 + 5 = 1805 seconds after the
    // first.
    n.scheduleAt(
        mv::record({{"year", 2026}, {"month", 1}, {"day", 2}, {"hour", 7}, {"minute", 30}, {"second", 5}}),
        nullptr);
    ASSERT_EQ(n.pending().size(), 2u);
    EXPECT_EQ(n.pending()[0].fireAt, 1767337200);
    EXPECT_EQ(n.pending()[1].fireAt, 1767337200 + 30 * 60 + 5);
}

TEST_F(LocalNotificationsTest, DamagedFileStartsEmptyAndUnwritableCustomIsRefused) {
    ASSERT_TRUE(platform::files::write(file, "{\"pending\": [ broken").ok());
    LocalNotifications n(file, clock);
    EXPECT_TRUE(n.pending().empty());
    // A function cannot be stored in the file. The call has to throw and add nothing, so that
    // later saves are not spoiled by an entry that cannot be written.
    EXPECT_THROW(n.scheduleAfter(1, mv::record({{"custom", mv::Value([](mv::Args) {})}})), mv::Error);
    EXPECT_TRUE(n.pending().empty());
    n.scheduleAfter(1, nullptr);
    EXPECT_EQ(LocalNotifications(file, clock).pending().size(), 1u);
    EXPECT_EQ(platform::files::read(file + "-damaged-1").value_or(""), "{\"pending\": [ broken")
        << "the damaged file is kept, not saved over";
    // 42 is valid JSON but not the content expected here, so it is handled as damaged too. The
    // number in the copy's name goes up, which keeps the earlier copy.
    ASSERT_TRUE(platform::files::write(file, "42").ok());
    LocalNotifications(file, clock).scheduleAfter(1, nullptr);
    EXPECT_EQ(platform::files::read(file + "-damaged-2").value_or(""), "42");
}

TEST_F(LocalNotificationsTest, DeliveryListenerMayScheduleTheNextOne) {
    LocalNotifications n(file, clock);
    n.scheduleAfter(0, mv::record({{"alert", "first"}}));
    int delivered = 0;
    // The new notification is due at once, yet this poll must leave it for the next one. Otherwise
    // a listener that schedules a successor each time would keep poll() from returning.
    n.poll([&](const LocalNotification&) {
        ++delivered;
        n.scheduleAfter(0, mv::record({{"alert", "again"}}));
    });
    EXPECT_EQ(delivered, 1);
    ASSERT_EQ(n.pending().size(), 1u);
    EXPECT_EQ(n.pending()[0].alert, "again");
}

// Through the engine: due notifications arrive as runtime events in the frame after their moment,
// also those an earlier launch left pending.
TEST(LocalNotificationsInEngine, DueNotificationsArriveAsRuntimeEvents) {
    testing_support::TempDir documents;
    platform::EngineOptions options;
    options.documentsDir = documents.path();
    const double start = 1'767'000'000;
    {
        platform::Engine earlier(options);
        // The clock is pinned before scheduling, so that the reward falls due at start + 3600.
        earlier.wallClock().pin(start);
        earlier.localNotifications().scheduleAfter(
            3600,
            mv::record({{"alert", "Your daily reward is waiting"}, {"custom", mv::record({{"day", 2}})}}));
    }
    platform::Engine engine(options);
    engine.wallClock().pin(start + 10);
    std::vector<std::string> got;
    engine.runtime().addEventListener("notification", [&](mv::Args a) {
        const auto e = mv::arg(a, 0).table();
        got.push_back(std::to_string(engine.frameCount()) + " " + e->string("type") + " " +
                      e->string("alert"));
    });
    auto& notifications = engine.localNotifications();
    // The time is start + 10, so this is due at start + 70. Advancing by 60 reaches that for frame
    // 3, and advancing by 3600 more gives start + 3670, past the reward's start + 3600, for frame
    // 5.
    notifications.scheduleAfter(60, mv::record({{"alert", "Fuel is full"}}));
    engine.runFrames(2);
    EXPECT_TRUE(got.empty()) << "nothing is due yet";
    engine.wallClock().advance(60);
    engine.runFrames(2);
    engine.wallClock().advance(3600);
    engine.runFrame();
    EXPECT_EQ(got,
              (std::vector<std::string>{"3 local Fuel is full", "5 local Your daily reward is waiting"}));
    EXPECT_TRUE(notifications.pending().empty());
}

TEST_F(LocalNotificationsTest, AListenerThatThrowsLosesNoOtherNotification) {
    {
        LocalNotifications n(file, clock);
        n.scheduleAfter(10, mv::record({{"alert", "a"}}));
        n.scheduleAfter(20, mv::record({{"alert", "b"}}));
        n.scheduleAfter(30, mv::record({{"alert", "c"}}));
        clock.advance(30);
        std::vector<std::string> got;
        const auto failOnA = [&](const LocalNotification& x) {
            got.push_back(x.alert);
            if (x.alert == "a") throw std::runtime_error("listener failed");
        };
        // The error leaves poll() at "a", which still counts as delivered. The second poll goes on
        // with "b" and "c" and does not repeat it.
        EXPECT_THROW(n.poll(failOnA), std::runtime_error);
        n.poll(failOnA);
        EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_TRUE(n.pending().empty());
    }
    // Also when the program stops with the error: the next launch still has the undelivered ones.
    LocalNotifications n(file, clock);
    n.scheduleAfter(0, mv::record({{"alert", "x"}}));
    n.scheduleAfter(0, mv::record({{"alert", "y"}}));
    // Both are due and the error comes at "x". The file must then lack "x" but still hold "y", so
    // a restart neither repeats the one nor loses the other.
    EXPECT_THROW(n.poll([](const LocalNotification&) { throw std::runtime_error("listener failed"); }),
                 std::runtime_error);
    LocalNotifications later(file, clock);
    ASSERT_EQ(later.pending().size(), 1u);
    EXPECT_EQ(later.pending()[0].alert, "y");
}

}  // namespace
