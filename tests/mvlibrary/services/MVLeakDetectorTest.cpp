/*
 * Checks that the leak detector lists tracked objects that are still alive, at a set interval and
 * until it is stopped. Three objects share one type but end differently: one is kept, one released
 * and one taken off the list.
 */
#include "mvlibrary/services/MVLeakDetector.h"

#include "platform/app/Engine.h"
#include "support/Printed.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Tracked final : mv::Object {
    explicit Tracked(std::string n) : name(std::move(n)) {}
    std::string name;
};

TEST(LeakDetector, ReportsTheLiveTrackedObjectsUntilStopped) {
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    auto detector = std::make_shared<mvlibrary::LeakDetector>(engine);
    std::vector<std::string> seen;
    auto kept = std::make_shared<Tracked>("kept");
    auto released = std::make_shared<Tracked>("released");
    auto untracked = std::make_shared<Tracked>("untracked");
    for (const auto& o : {kept, released, untracked})
        detector->track(o);
    detector->untrack(untracked);
    // This drops the last owner, provided that the detector holds no ownership itself; otherwise
    // the object would appear in the report.
    released.reset();
    detector->start({.delay = 100, .print = [&](const mv::ObjectPtr& o) {
                         seen.push_back(std::static_pointer_cast<Tracked>(o)->name);
                     }});
    engine.runFrames(7);  // 116 ms: one report
    EXPECT_EQ(seen, (std::vector<std::string>{"kept"}));
    // The supplied print function takes over the objects, leaving just the two frame lines in the
    // output.
    ASSERT_EQ(printed->size(), 2u);
    EXPECT_EQ((*printed)[0].rfind("= MVLeakDetector START = : ", 0), 0u);
    EXPECT_EQ((*printed)[1].rfind("= MVLeakDetector  END  = : ", 0), 0u);
    detector->stop();
    // Thirty frames are about 500 ms, time for several more reports if the timer were still
    // running.
    engine.runFrames(30);
    EXPECT_EQ(seen.size(), 1u) << "no report after the stop";
}

}  // namespace
