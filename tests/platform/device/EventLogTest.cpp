/*
 * Checks which device profiles offer the event log service and where its calls end up. The service
 * is a table of functions that notes each call in its own calls list; with the analytics log
 * installed, the calls are also appended to that log's file as JSON lines. Each engine is built
 * for a named profile first, and the service is then asked for from that engine.
 */
#include "platform/device/EventLog.h"

#include "platform/app/Engine.h"
#include "platform/device/AnalyticsLog.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The device must be a name that DeviceProfile::named knows, because the result is dereferenced at
// once.
platform::EngineOptions on(const char* device) {
    platform::EngineOptions o;
    o.device = *platform::DeviceProfile::named(device);
    return o;
}

TEST(EventLog, OfferedOnTheDesktopAndTheDevicesButNotInASimulator) {
    platform::EngineOptions simulated;
    // The second argument asks for the simulator form of the profile. The plain iphone in the loop
    // below does get the service.
    simulated.device = *platform::DeviceProfile::named("iphone", true);
    platform::Engine simulator(simulated);
    EXPECT_TRUE(platform::eventLogService(simulator).isNil());
    for (const char* device : {"desktop", "android-phone", "iphone"}) {
        platform::Engine engine(on(device));
        const mv::Value service = platform::eventLogService(engine);
        ASSERT_TRUE(service.isTable()) << device;
        service.table()->get("init")(mv::Value("KEY"));
        service.table()->get("logEvent")(mv::Value("e"), mv::Value(mv::record({{"k", 1}})));
        const mv::TablePtr calls = service.table()->table("calls");
        // The list keeps the order of the calls and counts from 1, so entry 2 is logEvent, after
        // init.
        ASSERT_EQ(calls->length(), 2u);
        EXPECT_EQ(calls->get(2).table()->get("op"), mv::Value("logEvent"));
        EXPECT_EQ(calls->get(2).table()->table("args")->get(1), mv::Value("e"));
    }
}

TEST(EventLog, TheAnalyticsLogFileTakesBothCalls) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/hits.jsonl";
    platform::Engine engine(on("android-phone"));
    platform::installAnalyticsLog(engine, path);
    const mv::Value service = platform::eventLogService(engine);
    service.table()->get("init")(mv::Value("KEY"));
    service.table()->get("logEvent")(mv::Value("C-A"));
    EXPECT_EQ(platform::files::read(path).value_or(""),
              "{\"op\":\"init\",\"args\":[\"KEY\"]}\n{\"op\":\"logEvent\",\"args\":[\"C-A\"]}\n");
}

}  // namespace
