/*
 * Runs an Engine frame by frame and checks what a frame does: the order of its phases, the step of
 * its clock, when deferred work and changed frame steps take hold, how a run ends and where
 * uncaught errors go. Callbacks registered on the engine write into logs and counters captured by
 * reference, and the expectations read those after the frames have run. An engine built without
 * options is headless and its clock moves by a fixed step, so times can be compared exactly. The
 * windowed tests set SDL_VIDEODRIVER to dummy before they build an engine, because SDL reads it
 * when video starts, and set it back once the engine is gone.
 */
#include "platform/app/Engine.h"

#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/time/Clock.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::Engine;
using platform::FramePhase;

TEST(Engine, PhasesRunInFrameOrderAndStepsInTheOrderAdded) {
    Engine engine;
    std::vector<std::string> order;
    // Added out of phase order on purpose.
    engine.addFrameStep(FramePhase::Render, [&](double) { order.push_back("render"); });
    // These steps are added in an order that matches neither the phases nor the expected list, so
    // a correct result cannot come from the order of the calls.
    engine.addFrameStep(FramePhase::Physics, [&](double) { order.push_back("physics"); });
    engine.addFrameStep(FramePhase::Timers, [&](double) { order.push_back("timers"); });
    engine.addFrameStep(FramePhase::Deferred, [&](double) { order.push_back("deferred-step"); });
    engine.addFrameStep(FramePhase::Input, [&](double) { order.push_back("input"); });
    engine.addFrameStep(FramePhase::Tweens, [&](double) { order.push_back("tweens"); });
    engine.addFrameStep(FramePhase::EnterFrame, [&](double) { order.push_back("enterFrame-step"); });
    // A second step in a phase that already has one: it must follow the first, although five other
    // steps were added between the two.
    engine.addFrameStep(FramePhase::Timers, [&](double) { order.push_back("timers2"); });
    engine.runtime().addEventListener("enterFrame", [&](mv::Args) { order.push_back("enterFrame"); });
    engine.defer([&] { order.push_back("deferred"); });
    engine.runFrame();
    // Within a phase the engine's own work comes before the added steps: the function given to
    // defer runs before deferred-step, and the enterFrame listeners run before enterFrame-step.
    const std::vector<std::string> expected{"input",           "timers",   "timers2",       "tweens",
                                            "physics",         "deferred", "deferred-step", "enterFrame",
                                            "enterFrame-step", "render"};
    EXPECT_EQ(order, expected);
}

TEST(Engine, HeadlessClockAdvancesOneSixtiethPerFrame) {
    Engine engine;
    std::vector<double> times;
    // The listener gets the event table as its first argument. Its time is in milliseconds and
    // already includes the running frame, so the first value is about 16.67, not 0.
    engine.runtime().addEventListener(
        "enterFrame", [&](mv::Args a) { times.push_back(mv::arg(a, 0).table()->number("time")); });
    engine.runFrames(3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_DOUBLE_EQ(times[0], 1000.0 / 60);
    EXPECT_DOUBLE_EQ(times[2], 3000.0 / 60);
    // Three frames of 1000/60 ms make 50. The comparison allows a few units in the last place, so
    // a clock that sums its steps passes as well as one that multiplies.
    EXPECT_DOUBLE_EQ(engine.clock().nowMs(), 50);
    EXPECT_EQ(engine.frameCount(), 3u);
}

TEST(Engine, WorkDeferredWhileDeferredWorkRunsWaitsForTheNextFrame) {
    Engine engine;
    int frameOfInner = 0;
    // The outer function runs in frame 1 and queues the inner one. If the queue were emptied until
    // nothing was left, the inner one would run at once and store 1; instead the value stays 0
    // after the first frame and becomes 2 in the second.
    engine.defer([&] { engine.defer([&] { frameOfInner = static_cast<int>(engine.frameCount()); }); });
    engine.runFrame();
    EXPECT_EQ(frameOfInner, 0);
    engine.runFrame();
    EXPECT_EQ(frameOfInner, 2);
}

TEST(Engine, StepsAddedOrRemovedDuringAFrameTakeEffectNextFrame) {
    Engine engine;
    int added = 0, removedCalls = 0;
    std::size_t victim = 0;
    engine.addFrameStep(FramePhase::Timers, [&](double) {
        // Without this guard each frame would add one more counting step: one call in frame 2 and
        // two in frame 3 would bring added to 3 instead of 2.
        if (engine.frameCount() == 1) {
            engine.addFrameStep(FramePhase::Timers, [&](double) { ++added; });
            engine.removeFrameStep(victim);
        }
    });
    // The step to be removed comes after the one that removes it, so in frame 1 it is still
    // waiting for its turn. Its id is known only now; the first step captured victim by reference
    // and reads it when the frame runs.
    victim = engine.addFrameStep(FramePhase::Timers, [&](double) { ++removedCalls; });
    engine.runFrames(3);
    EXPECT_EQ(removedCalls, 0);  // removed before its turn in frame 1
    EXPECT_EQ(added, 2);         // frames 2 and 3
}

TEST(Engine, AStepMayRemoveItselfWhileItRuns) {
    Engine engine;
    std::string seen;
    int calls = 0;
    // The lambda needs its own id, which exists only after addFrameStep returns. It therefore
    // holds a shared pointer, and the number behind it is filled in before the first frame.
    auto id = std::make_shared<std::size_t>();
    // A one-shot step: its own captures are still read after it removed itself.
    *id = engine.addFrameStep(FramePhase::Physics, [&, id, word = std::string(40, 'w')](double) {
        engine.removeFrameStep(*id);
        ++calls;
        // Forty characters are more than common string implementations keep inside the object, so
        // word lies on the heap. If removal destroyed the running callable at once, this line
        // would read freed memory.
        seen = word;
    });
    engine.runFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, std::string(40, 'w'));
}

TEST(Engine, StartEventBeforeTheFirstFrameAndExitAtTheEndOfARun) {
    Engine engine;
    std::vector<std::string> seen;
    engine.runtime().addEventListener(
        "system", [&](mv::Args a) { seen.push_back(mv::arg(a, 0).table()->string("type")); });
    // The function passed to run is its stop condition: the run ends with frameCount at 5 and
    // starts no sixth frame. Both system events are sent from within run, so the listener has to
    // be in place before.
    engine.run([&] { return engine.frameCount() == 5; });
    EXPECT_EQ(seen, (std::vector<std::string>{"applicationStart", "applicationExit"}));
    EXPECT_EQ(engine.frameCount(), 5u);
}

TEST(Engine, QuitEndsTheRunAfterTheCurrentFrame) {
    Engine engine;
    engine.addFrameStep(FramePhase::Timers, [&](double) {
        // Timers come before enterFrame in a frame. A quit that cut frame 3 short would leave
        // framesSeen at 2.
        if (engine.frameCount() == 3) engine.quit();
    });
    int framesSeen = 0;
    engine.runtime().addEventListener("enterFrame", [&](mv::Args) { ++framesSeen; });
    engine.run();
    EXPECT_EQ(framesSeen, 3);
}

TEST(Engine, ManyEnginesOneAfterAnother) {
    // Each engine takes and gives back its own SDL resources.
    for (int i = 0; i < 20; ++i) {
        Engine engine;
        engine.display().newRect(240, 160, 10, 10);
        engine.render();
        // No options are given, so 960 is the default picture width, and it has to be the same for
        // the twentieth engine as for the first.
        EXPECT_EQ(engine.renderer().metrics().pixelWidth, 960);
    }
}

TEST(Engine, DocumentsFolderFromTheOptionsFirst) {
    platform::EngineOptions o;
    o.documentsDir = "/tmp/docs-here";
    // The temporary engine lives until the end of the whole statement, so its folder can still be
    // read while the comparison runs.
    EXPECT_EQ(Engine(o).documentsDir(), "/tmp/docs-here");
}

TEST(Engine, AWindowKeepsNeitherTextInputNorTheScreenAwakeUnlessAsked) {
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    const std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        platform::EngineOptions o;
        o.headless = false;
        Engine engine(o);
        engine.runFrame();
        EXPECT_FALSE(SDL_IsTextInputActive()) << "no text box has the keyboard";
        // SDL turns the screen saver off by default when video starts, so a true answer means the
        // engine turned it on again.
        EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the idle timer is on by default";
        engine.services().setIdleTimer(false);
        EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    }
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
}

TEST(Engine, WindowedEnginesOneAfterAnother) {
    // SDL's dummy video driver gives windows without a display, and without loading the GL stack
    // (whose own leaks the sanitizer would report).
    const std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int i = 0; i < 3; ++i) {
        platform::EngineOptions o;
        o.headless = false;
        o.pixelWidth = 200;
        o.pixelHeight = 100;
        Engine engine(o);
        // A windowed engine has no manual clock, so nothing in this test may depend on exact
        // times.
        EXPECT_EQ(engine.manualClock(), nullptr);
        auto r = engine.display().newRect(240, 160, 480, 320);
        r->setFillColor(0, 1, 0);
        engine.runFrame();
        engine.render();
        EXPECT_TRUE(engine.renderer().windowed());
        // The 480 × 320 content is scaled by 100/320 = 0.3125 to fit 200 × 100, which makes it 150
        // pixels wide with a bar of 25 on each side. Pixel 100 is in the green middle and pixel 10
        // in the left bar. The shift drops the lowest byte and leaves red, green and blue.
        EXPECT_EQ(engine.renderer().pixel(100, 50) >> 8, 0x00ff00u) << "engine " << i;
        EXPECT_EQ(engine.renderer().pixel(10, 50) >> 8, 0u) << "letterbox bar of engine " << i;
    }
    // SDL_WasInit answers with the subsystems still running, so zero means the last engine shut
    // video down again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // The window's events reach the tree and the bus through the frame's Input phase.
    {
        platform::EngineOptions o;
        o.headless = false;
        o.pixelWidth = 200;
        o.pixelHeight = 100;
        Engine engine(o);
        engine.renderer();
        auto r = engine.display().newRect(240, 160, 100, 100);
        std::vector<std::string> seen;
        r->addEventListener("touch", [&](mv::Args a) {
            seen.push_back(mv::arg(a, 0).table()->string("phase"));
            return true;
        });
        engine.runtime().addEventListener(
            "key", [&](mv::Args a) { seen.push_back(mv::arg(a, 0).table()->string("keyName")); });
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 100;  // the middle of a 200 × 100 picture: content (240, 160)
        e.button.y = 50;
        SDL_PushEvent(&e);
        // SDL_Event is a union and SDL_PushEvent copies it. Clearing it keeps bytes of the mouse
        // event from showing up as fields of the key event.
        e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        e = {};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        engine.runFrame();
        // One frame takes all three events in the order they were pushed. The left button becomes
        // a touch that began, Escape is reported as the key named back, and the quit event only
        // sets a flag, so the frame runs to its end.
        EXPECT_EQ(seen, (std::vector<std::string>{"began", "back"}));
        EXPECT_TRUE(engine.quitRequested());
    }
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
}

TEST(Engine, UncaughtErrorsArePostedAndTheFrameGoesOnWhenAListenerTakesThem) {
    Engine engine;
    std::vector<std::string> messages;
    bool take = true;
    engine.runtime().addEventListener("unhandledError", [&](mv::Args a) {
        auto e = mv::arg(a, 0).table();
        messages.push_back(e->string("errorMessage"));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // stack trace begins with the message.
        EXPECT_EQ(e->string("stackTrace").rfind(e->string("errorMessage"), 0), 0u);
        return take;
    });
    int after = 0;
    engine.addFrameStep(FramePhase::Timers, [](double) { throw mv::Error("timer failed"); });
    engine.addFrameStep(FramePhase::Timers, [&](double) { ++after; });
    engine.defer([] { throw mv::Error("deferred failed"); });
    engine.runFrame();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"timer failed", "deferred failed"}));

    take = false;  // nobody takes it: the error leaves the frame
    // The throwing step is still registered and fails again, while the deferred function ran once
    // and is gone. This frame therefore adds one message to the two from before, which makes
    // three.
    EXPECT_THROW(engine.runFrame(), mv::Error);
    EXPECT_EQ(messages.size(), 3u);
}
