/*
 * Follows an MVEntity through its life: initialised once, paused and resumed by notifications,
 * finished once. The fixture gives the globals listed in kSignalGlobals their signal names before
 * a test builds an entity, since init registers under those names. make() attaches callbacks that
 * log to calls, and post() sends the signal that a global names. Tests then compare the order of
 * the log, the two state flags and the number of entries in the notification centre.
 */
#include "mvlibrary/world/MVEntity.h"

#include "mvlibrary/core/MVNotification.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using mvlibrary::EntityCallbacks;
using mvlibrary::MVEntity;

namespace {

// The smallest object an entity can be mixed into; it adds nothing of its own.
struct Thing final : mv::Object, MVEntity {};

class Entity : public ::testing::Test {
protected:
    Entity() {
        // The value differs from the global's name, kPauseNotification holding
        // kPauseNotificationSignal, so code that used the name itself as the signal would fail
        // these tests.
        for (const char* g : MVEntity::kSignalGlobals)
            engine.globals().set(g, std::string(g) + "Signal");
    }
    std::shared_ptr<Thing> make() {
        // The inner lambda keeps the fixture's address and the literal's pointer, so the fixture
        // must outlive the entity's callbacks.
        auto record = [this](const char* what) {
            return [this, what](MVEntity&) { calls.emplace_back(what); };
        };
        return MVEntity::extend(engine, std::make_shared<Thing>(),
                                EntityCallbacks{.onInit = record("init"),
                                                .onPause = record("pause"),
                                                .onResume = record("resume"),
                                                .onFinish = record("finish")});
    }
    void post(const char* global) { centre()->notify(engine.globals().string(global)); }
    std::shared_ptr<mvlibrary::NotificationCentre> centre() {
        return mvlibrary::NotificationCentre::defaultCentre(engine);
    }
    platform::Engine engine;
    std::vector<std::string> calls;
};

TEST_F(Entity, InitAndFinishTwiceActOnce) {
    auto e = make();
    e->init();
    e->init();
    EXPECT_EQ(centre()->entryCount("kPauseNotificationSignal"), 1u);
    EXPECT_TRUE(e->initialized);
    e->finish();
    e->finish();
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "finish"}));
    EXPECT_TRUE(e->finished);
    EXPECT_EQ(centre()->entryCount("kPauseNotificationSignal"), 0u);
}

TEST_F(Entity, SignalsDriveTheEntity) {
    struct Case {
        std::vector<const char*> signals;
        std::vector<std::string> expected;
        bool live;
    };
    // Restart finishes a live entity and initialises it again, which logs init twice. After game
    // over or exit the entity is finished, and a later restart or pause reaches it no more.
    const Case cases[] = {
        {{"kPauseNotification", "kResumeNotification"}, {"init", "pause", "resume"}, true},
        {{"kRestartNotification"}, {"init", "finish", "init"}, true},
        {{"kGameOverNotification", "kRestartNotification"}, {"init", "finish"}, false},
        {{"kExitGameNotification", "kPauseNotification"}, {"init", "finish"}, false},
    };
    for (const auto& c : cases) {
        calls.clear();
        auto e = make();
        e->init();
        for (const char* s : c.signals)
            post(s);
        EXPECT_EQ(calls, c.expected) << c.signals.front();
        EXPECT_EQ(e->initialized && !e->finished, c.live);
    }
}

TEST_F(Entity, ATimerStartedBeforeFinishNeverFires) {
    auto e = make();
    e->init();
    int fired = 0;
    e->startTimer(mv::Value("t"), 50, mv::Value([&](mv::Args) { ++fired; }));
    e->finish();
    // Finish comes before the first frame, so the timer is still pending when it is called;
    // running frames afterwards gives it the chance to fire that it must not take.
    engine.runFrames(10);
    EXPECT_EQ(fired, 0);
}

TEST_F(Entity, AMissingSignalNameStopsInitNamingIt) {
    // Clears one name after the constructor has set them. The pause entry count of 0 below shows
    // that init leaves no entry behind for a name that was present.
    engine.globals().set("kGameOverNotification", mv::Value());
    auto e = make();
    try {
        e->init();
        FAIL() << "init must stop";
    } catch (const mv::Error& err) {
        EXPECT_NE(std::string(err.what()).find("kGameOverNotification"), std::string::npos) << err.what();
    }
    EXPECT_FALSE(e->initialized);
    EXPECT_EQ(centre()->entryCount("kPauseNotificationSignal"), 0u) << "nothing half registered";
}

TEST_F(Entity, WithoutACallbacksRecordTheHeldCallbacksStay) {
    auto t = std::make_shared<Thing>();
    int inits = 0;
    // Set on the object before extend; calling extend without a record must not replace it with an
    // empty one.
    t->callbacks.onInit = [&](MVEntity&) { ++inits; };
    MVEntity::extend(engine, t)->init();
    EXPECT_EQ(inits, 1);
}

}  // namespace
