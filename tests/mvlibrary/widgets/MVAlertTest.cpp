/*
 * Checks when alerts may be shown, across several runs of the program that share one database.
 * Each test calls launch to start a run at a chosen moment, adds its alerts again, and then counts
 * how many alerts a display call opens. Limits and moments live in the alerts table under the
 * shared documents folder, so they outlast the engine, while the limit per run starts afresh with
 * each launch.
 */
#include "mvlibrary/widgets/MVAlert.h"

#include "mvlibrary/store/MVDatabaseConnection.h"
#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Database.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace {

// Runs of the program over one documents folder, each a fresh engine on a pinned wall clock, in a
// fixed zone (restored afterwards).
class Alerts : public ::testing::Test {
protected:
    Alerts() {
        // The value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library read the changed TZ; the destructor does the same after putting the
        // old value back.
        tzset();
    }
    ~Alerts() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A new run at `epoch` seconds.
    void launch(double epoch) {
        // The alerts object is released before its engine is replaced. The new engine is built
        // before the assignment destroys the old one, so the two briefly exist over the same
        // folder.
        alerts.reset();
        engine =
            std::make_unique<platform::Engine>(platform::EngineOptions{.documentsDir = documents.path()});
        printed = capturePrints(*engine);
        engine->wallClock().pin(epoch);
        alerts = mvlibrary::MVAlert::of(*engine);
        ASSERT_TRUE(alerts);
    }
    // How many alerts a display call put on screen.
    std::size_t show(const std::string& title) {
        // Alerts left unanswered stay open, so the result is a difference and not the total.
        const std::size_t before = engine->nativeUI().alertsOpen();
        alerts->displayAlert(title);
        return engine->nativeUI().alertsOpen() - before;
    }
    double timesDisplayed(const std::string& title) {
        auto rows = mvlibrary::libraryDatabase(*engine)->query(
            "SELECT timesDisplayed FROM alerts WHERE title = ?", {title});
        // The -99 stands for a missing row and cannot be confused with -1, the count stored by
        // dontShowAgain.
        return rows.empty() ? -99 : rows[0]->number("timesDisplayed");
    }

    static constexpr double kStart = 1767222000;  // 2026-01-01 00:00 in Berlin
    testing_support::TempDir documents;
    std::unique_ptr<platform::Engine> engine;
    Printed printed;
    std::shared_ptr<mvlibrary::MVAlert> alerts;
    std::optional<std::string> saved_;
};

TEST_F(Alerts, WithoutLimitsOncePerRunInEveryRun) {
    for (int run = 0; run < 3; ++run) {
        launch(kStart + run * 100);
        alerts->addAlert("Hi", "m", {"OK"}, {});
        EXPECT_EQ(show("Hi"), 1u);
        EXPECT_EQ(show("Hi"), 0u);
    }
    EXPECT_EQ(timesDisplayed("Hi"), 3);
}

// The fifth argument limits the showings over all runs. Passing 0 as the sixth lifts the limit of
// one per run, so "Many" can use up its three showings within a single run.
TEST_F(Alerts, ThreeTimesInAllAcrossRestartsOrInOneRun) {
    for (int run = 0; run < 5; ++run) {
        launch(kStart + run);
        alerts->addAlert("Rate", "m", {"Yes", "No"}, {}, 3);
        EXPECT_EQ(show("Rate"), run < 3 ? 1u : 0u) << run;
    }
    EXPECT_EQ(timesDisplayed("Rate"), 3);
    launch(kStart + 10);
    alerts->addAlert("Many", "m", {"OK"}, {}, 3, 0);
    EXPECT_EQ(show("Many") + show("Many") + show("Many") + show("Many"), 3u);
}

// A reset clears the -1 and stores the current moment as the last display time, here seven seconds
// after the launch.
TEST_F(Alerts, DontShowAgainWinsUntilReset) {
    launch(kStart);
    alerts->addAlert("Tip", "m", {"OK"}, {}, {}, 0);
    alerts->dontShowAgain("Tip");
    EXPECT_EQ(show("Tip"), 0u);
    EXPECT_EQ(timesDisplayed("Tip"), -1);
    engine->wallClock().advance(7);
    alerts->resetAlert("Tip");
    EXPECT_EQ(alerts->getLastTimeDisplayed("Tip"), static_cast<std::int64_t>(kStart + 7));
    EXPECT_EQ(show("Tip"), 1u);
    EXPECT_FALSE(alerts->getLastTimeDisplayed("Other"));
    EXPECT_EQ(show("Other"), 0u);  // no run record: nothing
}

TEST_F(Alerts, TimeControlledEveryNinetyMinutesAtMostOncePerRun) {
    launch(kStart + 23 * 3600);  // 23:00: ninety minutes later is the next day
    alerts->addTimeControledAlert("Gift", "m", {"OK"}, {}, {}, 90);
    EXPECT_EQ(show("Gift"), 0u);
    // At 89 minutes the alert is still refused; one more minute reaches exactly 90, which is
    // enough.
    engine->wallClock().advance(89 * 60);
    EXPECT_EQ(show("Gift"), 0u);
    engine->wallClock().advance(60);
    EXPECT_EQ(show("Gift"), 1u);
    engine->wallClock().advance(200 * 60);
    EXPECT_EQ(show("Gift"), 0u);  // once per run
    // The pinned time is absolute: this run starts at 01:00, although the clock of the first run
    // had reached 03:50. The showing at 00:30 is what the next 90 minutes count from, so 02:00 is
    // the earliest moment.
    launch(kStart + 23 * 3600 + 120 * 60);
    alerts->addTimeControledAlert("Gift", "m", {"OK"}, {}, {}, 90);
    EXPECT_EQ(show("Gift"), 0u);  // 30 minutes after the previous showing
    engine->wallClock().advance(60 * 60);
    EXPECT_EQ(show("Gift"), 1u);
}

TEST_F(Alerts, AddingAgainKeepsTheStoredCountAndMoments) {
    launch(kStart);
    alerts->addTimeControledAlert("Kept", "m", {"OK"}, {}, {}, 60);
    launch(kStart + 10);
    alerts->addTimeControledAlert("Kept", "m", {"OK"}, {}, {}, 600);  // the first moment stays
    // The clock now stands at 3610 seconds after the start, past the first due moment at 3600. Had
    // the second call stored its 600 minutes, the alert would still be waiting.
    engine->wallClock().advance(3600);
    EXPECT_EQ(show("Kept"), 1u);
    EXPECT_EQ(alerts->localTimePlusMinutes(90) - static_cast<std::int64_t>(kStart + 3610), 90 * 60);
}

TEST_F(Alerts, TheAlertShowsItsTitleButtonsAndCallsBack) {
    launch(kStart);
    mv::TablePtr answered;
    alerts->addAlert("Hi", "Hello", {"A", "B"}, mv::Value([&answered](mv::Args a) -> mv::Value {
                         answered = mv::arg(a, 0).tableOr(nullptr);
                         return {};
                     }));
    show("Hi");
    const platform::Alert* a = engine->nativeUI().currentAlert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title, "Hi");
    EXPECT_EQ(a->message, "Hello");
    EXPECT_EQ(a->buttons, (std::vector<std::string>{"A", "B"}));
    // Buttons are counted from 1, so 2 answers the last of the two and comes back unchanged as the
    // index.
    engine->nativeUI().answerAlert(2);
    engine->nativeUI().poll();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->number("index"), 2);
}

TEST_F(Alerts, AFailingStatementIsPrintedAndTheAlertNotShown) {
    launch(kStart);
    alerts->addAlert("Hi", "m", {"OK"}, {});
    // The trigger is created after addAlert has stored the row, so the update made while
    // displaying is the statement that fails.
    mvlibrary::libraryDatabase(*engine)->execute(
        "CREATE TRIGGER no_updates BEFORE UPDATE ON alerts BEGIN SELECT RAISE(ABORT, 'read only'); END");
    EXPECT_EQ(show("Hi"), 0u);
    bool reported = false;
    for (const auto& line : *printed)
        reported = reported || line.find("read only") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
