#pragma once
// The program as it starts (the entry sequence on fresh documents) with a content stack of the
// test's own, for the menus' contents and popups: push them by module path, tap by content
// coordinates, read balances.

#include "game/app/EntrySequence.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/device/NativeModules.h"
#include "platform/device/NativeUI.h"
#include "platform/device/Store.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace menu_rig {

struct MenuRig {
    testing_support::TempDir documents;
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.path(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    Printed printed = capturePrints(engine);
    std::shared_ptr<mvlibrary::MVContentStack> stack;
    std::shared_ptr<platform::FakeNativeModule> social;

    // `holdListings`: the store keeps its price listings back until released.
    // `socialPlugin`: a scripted stand-in for the engine's social plug-in (`social`).
    explicit MenuRig(bool holdListings = false, bool socialPlugin = false) {
        engine.store().holdListings(holdListings);
        if (socialPlugin) social = engine.nativeModules().installFake("facebook");
        game::runEntrySequence(engine);
        engine.runFrames(2);
        stack = mvlibrary::MVContentStack::create(engine);
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }
    ~MenuRig() {
        if (stack) stack->gameObject_stop();
    }

    // A social plug-in event, to the listener of the last login, then a frame.
    void socialEvent(const mv::TablePtr& event) {
        social->fireLast("login", {mv::Value(event)}, 1);
        engine.runFrames(2);
    }
    // Logs in with every permission granted: the plug-in's session, then the permission answer.
    void socialLogin() {
        socialEvent(mv::record({{"type", "session"}, {"phase", "login"}, {"token", "T0K"}}));
        socialEvent(mv::record({{"type", "request"},
                                {"response", R"({"data":[{"permission":"public_profile","status":"granted"},)"
                                             R"({"permission":"publish_actions","status":"granted"}]})"}}));
    }
    // The calls made of the plug-in, by operation.
    std::size_t socialCalls(const std::string& operation) { return social->calls(operation).size(); }

    void frames(int n) { engine.runFrames(n); }
    // Runs frames until `ms` of game time have passed (a frame is 1000/60 ms).
    void wait(double ms) { engine.runFrames(static_cast<int>(ms * 60 / 1000) + 1); }
    void tap(double x, double y) {
        engine.input().touch("began", x, y);
        engine.runFrame();
        engine.input().touch("ended", x, y);
        engine.runFrame();
    }
    void tap(const platform::DisplayObject& object) {
        const auto b = object.contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    double balance(const std::string& credit) { return mvlibrary::MVCredits::of(engine)->getCredits(credit); }
    mvlibrary::screen::ScreenDimensions screen() { return mvlibrary::screen::currentScreen(engine); }
};

}  // namespace menu_rig
