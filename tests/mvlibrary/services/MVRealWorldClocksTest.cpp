// Countdown clocks over the notifying data store: saved records, the tick that posts them, stop that
// saves and forgets, and the elapsed fraction.

#include "mvlibrary/services/MVRealWorldClocks.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVNotification.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::MVRealWorldClocks;
using Log = std::vector<std::string>;

constexpr double kT0 = 1'700'000'000;

struct ClockRig {
    testing_support::StoreRig store;
    platform::Engine& engine = store.engine;
    Log heard;

    explicit ClockRig(std::string documents = {}) : store(std::move(documents)) {
        engine.wallClock().follow(*engine.manualClock(), kT0);
        // The listener captures this, so the rig must not move while the engine can still post.
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListener(
            "kClocks", mv::Value([this](mv::Args a) {
                // Argument 1 is the clock's record and argument 2 its name. A post without a
                // record is logged as "nil" instead of being read through a null pointer.
                const mv::TablePtr r = mv::arg(a, 1).tableOr(nullptr);
                heard.push_back(mv::arg(a, 2).toString() + " " +
                                (r ? std::to_string(std::lround(r->number("endTime") - kT0)) : "nil") +
                                " at " + std::to_string(std::lround(engine.wallClock().now() - kT0)));
            }));
    }
    // No file name is given, so the clocks are saved under kDefaultFileName, which the launch test
    // reads back.
    std::shared_ptr<MVRealWorldClocks> clocks() {
        return MVRealWorldClocks::create(engine, mv::record({{"notificationsPrefix", "kClocks"}}));
    }
    void run(double ms) {
        const double until = engine.clock().nowMs() + ms;
        while (engine.clock().nowMs() + 1e-6 < until)
            engine.runFrame();
    }
};

TEST(RealWorldClocks, ClocksArePostedEveryTickAndSurviveAStopAndALaunch) {
    testing_support::TempDir documents;
    {
        ClockRig rig(documents.path());
        auto clocks = rig.clocks();
        clocks->gameObject_start();
        // The duration is in milliseconds, while the record holds its end as wall-clock seconds:
        // 5000 set at kT0 ends at kT0 + 5.
        EXPECT_TRUE(clocks->setClock("bonus", 5000));
        // Drops anything posted while the clock was being set, so the log holds just the ticks.
        rig.heard.clear();
        // Covers the ticks at 1000 and 2000 ms, with 50 ms to spare for frame steps.
        rig.run(2050);
        EXPECT_EQ(rig.heard, (Log{"bonus 5 at 1", "bonus 5 at 2"})) << "one post per tick of 1000 ms";
        clocks->gameObject_stop();
        EXPECT_TRUE(clocks->data()->getLocalData("bonus").isNil()) << "cleared from memory";
        rig.heard.clear();
        rig.run(3000);
        EXPECT_TRUE(rig.heard.empty()) << "no tick after stop";
    }
    // The record stores an absolute end time, so the new rig, whose wall clock starts at kT0
    // again, still sees the end at 5.
    ClockRig later(documents.path());
    auto clocks = later.clocks();
    clocks->gameObject_start();
    EXPECT_EQ(later.heard, (Log{"bonus 5 at 0"})) << "restored and posted at start";
    EXPECT_TRUE(clocks->clearClock("bonus"));
    later.heard.clear();
    later.run(1500);
    EXPECT_TRUE(later.heard.empty()) << "a cleared clock is not posted";
    // Clearing reaches the file as well; otherwise the clock would come back at the next launch.
    EXPECT_EQ(mv::json::encode(later.store.onDisk(std::string(MVRealWorldClocks::kDefaultFileName))), "[]");
}

TEST(RealWorldClocks, TheElapsedFractionAndItsClamp) {
    struct Case {
        double start, end, now, fraction, clamped;
    };
    // The fraction is (now - start) / (end - start), left unclamped: at 50 it is -50 / 100 = -0.5,
    // and at 300 it is 2. A clock of zero length cannot be divided that way; it gives 0 before its
    // end and 1 from the end on.
    const std::vector<Case> cases = {
        {100, 200, 150, 0.5, 0.5}, {100, 200, 50, -0.5, 0}, {100, 200, 300, 2, 1},
        {100, 100, 99, 0, 0},      {100, 100, 100, 1, 1},
    };
    for (const Case& c : cases) {
        const auto v =
            MVRealWorldClocks::getValuesOf(mv::record({{"startTime", c.start}, {"endTime", c.end}}), c.now);
        EXPECT_DOUBLE_EQ(v.elapsedFraction, c.fraction) << c.start << ".." << c.end << " at " << c.now;
        // Clamping is a separate step that limits the fraction to the range 0 to 1.
        EXPECT_DOUBLE_EQ(MVRealWorldClocks::clampElapsedFraction(v.elapsedFraction), c.clamped);
        EXPECT_EQ(v.now, c.now);
        EXPECT_EQ(v.startTime, c.start);
        EXPECT_EQ(v.endTime, c.end);
    }
}

}  // namespace
