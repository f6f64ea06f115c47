/*
 * Checks an analytics module that writes each call to a file as one JSON line, and a wall clock
 * that can follow another clock, be shifted or be pinned. The log tests install the module in an
 * engine, load it by name as a program would, call its functions and read back the file or the
 * printed messages. The clock tests need no engine.
 */
#include "platform/device/AnalyticsLog.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Files.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(AnalyticsLog, EachCallIsOneJsonLineAndDryRunReadsOff) {
    testing_support::TempDir dir;
    platform::Engine engine;
    const std::string path = dir / "hits.jsonl";
    platform::installAnalyticsLog(engine, path);
    ASSERT_TRUE(engine.nativeModules().isAvailable("MVNGoogleAnalytics"));
    const mv::TablePtr module = engine.nativeModules().load("MVNGoogleAnalytics").table();
    // The nil at the end is dropped from args, while the nil inside the timing call below is
    // written as null so that the later arguments keep their places.
    module->get("sendEventHit")("MV-General", "Install", "Google", mv::Value());
    module->get("setSampleRate")(10);
    module->get("sendTimingHit")("c", mv::Value(), "n", "l");
    EXPECT_EQ(module->get("isDryRunEnabled")(), mv::Value(false));
    EXPECT_EQ(platform::files::read(path).value_or(""),
              "{\"op\":\"sendEventHit\",\"args\":[\"MV-General\",\"Install\",\"Google\"]}\n"
              "{\"op\":\"setSampleRate\",\"args\":[10]}\n"
              "{\"op\":\"sendTimingHit\",\"args\":[\"c\",null,\"n\",\"l\"]}\n"
              "{\"op\":\"isDryRunEnabled\",\"args\":[]}\n");
}

TEST(AnalyticsLog, AFailedAppendIsPrintedOnceAndNothingElseHappens) {
    testing_support::TempDir dir;
    platform::Engine engine;
    // Printing is captured before the module is installed, so no message can slip by; two failed
    // appends must leave exactly one.
    Printed printed = capturePrints(engine);
    platform::installAnalyticsLog(engine, dir.path());  // a folder: every append fails
    const mv::TablePtr module = engine.nativeModules().load("MVNGoogleAnalytics").table();
    module->get("sendErrorHit")("a");
    module->get("sendErrorHit")("b");
    ASSERT_EQ(printed->size(), 1u);
    EXPECT_NE(printed->front().find("cannot append"), std::string::npos);
}

TEST(WallClockFollow, AFollowingWallClockMovesWithItsClockFromTheChosenStart) {
    platform::ManualClock clock;
    platform::WallClock wall;
    wall.follow(clock, 1717270200);
    EXPECT_DOUBLE_EQ(wall.now(), 1717270200);
    // The followed clock advances in milliseconds and the wall clock counts seconds, so 2500 adds
    // 2.5.
    clock.advance(2500);
    EXPECT_DOUBLE_EQ(wall.now(), 1717270202.5);
    wall.pin(5);
    EXPECT_DOUBLE_EQ(wall.now(), 5) << "a pin still wins";
}

TEST(WallClockFollow, AShiftedWallClockIsRealTimeMoved) {
    platform::WallClock real, shifted;
    shifted.shift(-86400);
    // The two clocks are read at slightly different moments, hence the tolerance of 5 seconds.
    EXPECT_NEAR(real.now() - shifted.now(), 86400, 5);
}

}  // namespace
