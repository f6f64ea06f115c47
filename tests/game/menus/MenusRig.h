#pragma once
// An engine that has run the program's start-up (without opening its first scene) over fresh
// documents and the program's own assets, with a started content stack on the stage, the audio call
// log on and the program's printing captured; time moves by whole frames.

#include "game/app/EntrySequence.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "platform/media/Audio.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

class MenusRig : public ::testing::Test {
protected:
    MenusRig() {
        engine.audio().setRecordCalls(true);
        game::StartupCalls calls = game::programStartupCalls(engine);
        calls.gotoSceneWithLoading = nullptr;  // the test makes its own stack
        game::runEntrySequence(engine, calls);
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }

    // Runs frames until `ms` more have passed.
    void advance(double ms) { engine.runFrames(static_cast<int>(std::ceil(ms / platform::kFrameMs - 1e-9))); }
    double now() { return static_cast<double>(engine.frameCount()) * platform::kFrameMs; }

    bool touch(const char* phase, double x, double y) { return engine.input().touch(phase, x, y, 1); }
    void tap(double x, double y) {
        touch("began", x, y);
        touch("ended", x, y);
    }
    bool locked() { return mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack) != nullptr; }

    // How many times a file of the audio configuration was played so far.
    std::size_t plays(const std::string& file) const {
        const auto& calls = const_cast<platform::Engine&>(engine).audio().calls();
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.rfind("play", 0) == 0 && c.find(file) != std::string::npos;
        }));
    }

    testing_support::TempDir documents;
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.path(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    Printed printed = capturePrints(engine);
    std::shared_ptr<mvlibrary::MVContentStack> stack = mvlibrary::MVContentStack::create(engine);
};
