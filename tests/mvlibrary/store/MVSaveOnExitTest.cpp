/*
 * Registers a save callback with the engine and raises system events by name through its input,
 * counting how often the callback runs. The registration takes a weak_ptr, so one test also drops
 * the only owner and checks that the callback is skipped.
 */
#include "mvlibrary/store/MVSaveOnExit.h"

#include "mvlibrary/StoreRig.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct CountingStore {
    int saves = 0;
};

TEST(SaveOnSuspendAndExit, SavesOnlyOnSuspendAndExit) {
    testing_support::StoreRig rig;
    auto store = std::make_shared<CountingStore>();
    mvlibrary::saveOnSuspendAndExit(rig.engine, std::weak_ptr<CountingStore>(store),
                                    [](CountingStore& s) { ++s.saves; });
    struct Case {
        const char* event;
        int savesAfter;
    } cases[] = {
        {"applicationSuspend", 1}, {"applicationResume", 1},  {"applicationStart", 1},
        {"applicationExit", 2},    {"applicationSuspend", 3},
    };
    // The counter is not reset between cases, so savesAfter is a running total: suspend gives 1,
    // resume and start leave it, exit makes 2 and the second suspend 3.
    for (const Case& c : cases) {
        rig.engine.input().system(c.event);
        EXPECT_EQ(store->saves, c.savesAfter) << c.event;
    }
}

TEST(SaveOnSuspendAndExit, TheListenerKeepsNoStoreAliveAndSkipsOneThatIsGone) {
    testing_support::StoreRig rig;
    auto store = std::make_shared<CountingStore>();
    int calls = 0;
    mvlibrary::saveOnSuspendAndExit(rig.engine, std::weak_ptr<CountingStore>(store),
                                    [&calls](CountingStore&) { ++calls; });
    const std::weak_ptr<CountingStore> watch = store;
    store.reset();
    EXPECT_TRUE(watch.expired()) << "the listener holds the store";
    rig.engine.input().system("applicationExit");
    EXPECT_EQ(calls, 0) << "a save was called on a store that is gone";
}

}  // namespace
