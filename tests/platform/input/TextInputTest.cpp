/*
 * Tests how typed text and key presses are split between a focused text box and the runtime's
 * "key" listeners. The fixture builds an engine with one box, gives it the keyboard and logs what
 * both sides receive as short strings, which the tests compare in order. Input comes in either as
 * a JSON script played over several frames or as SDL events handed straight to the input object.
 * The last test watches SDL's own text input state as the keyboard changes hands.
 */
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/device/NativeUI.h"
#include "platform/display/Renderer.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A text box with the keyboard, and what it and the runtime's key listeners saw.
struct TextInputTest : ::testing::Test {
    // Declared first because the box is created from it; members are initialised in declaration
    // order and destroyed in reverse.
    Engine engine;
    std::shared_ptr<TextBox> box = engine.nativeUI().newTextBox(100, 100, 200, 30);
    std::vector<std::string> boxEvents, runtimeKeys;

    TextInputTest() {
        box->setListener([this](const mv::TablePtr& e) {
            // Phase and text are joined by a space, so an event with no text leaves a trailing
            // one, as in "began ".
            boxEvents.push_back(e->string("phase") + " " + e->string("text"));
        });
        engine.runtime().addEventListener("key", [this](mv::Args a) {
            const auto e = mv::arg(a, 0).table();
            runtimeKeys.push_back(e->string("keyName") + " " + e->string("phase"));
        });
        // Focus comes after the listener is attached, since giving the box the keyboard is what
        // produces the "began" entry that heads its log.
        engine.nativeUI().setKeyboardFocus(box);
    }
    static SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event textEvent(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and at most size minus one bytes are copied, so the text stays
        // terminated even when the input is too long.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }
};

TEST_F(TextInputTest, ScriptedTextAndKeysReachTheBoxAndOnlyOtherKeysTheRuntime) {
    std::string error;
    // The press of "a" and the text "ab" are separate entries: the key goes to the runtime while
    // the text goes to the box. Backspace and return are consumed by the box, so neither their
    // press nor their release shows up among the runtime's keys.
    auto script = parseInputScript(R"([
        {"frame": 2, "type": "key", "phase": "down", "keyName": "a"},
        {"frame": 2, "type": "text", "text": "ab"},
        {"frame": 2, "type": "key", "phase": "up", "keyName": "a"},
        {"frame": 3, "type": "text", "text": "\u00e9"},
        {"frame": 4, "type": "key", "phase": "down", "keyName": "backspace"},
        {"frame": 4, "type": "key", "phase": "up", "keyName": "backspace"},
        {"frame": 5, "type": "key", "phase": "down", "keyName": "return"},
        {"frame": 5, "type": "key", "phase": "up", "keyName": "return"}
    ])",
                                   error);
    ASSERT_TRUE(script) << error;
    engine.input().play(std::move(*script));
    // Six frames are enough to play entries up to frame 5, which scriptDone() confirms below.
    engine.runFrames(6);
    // The é takes two UTF-8 bytes, C3 A9, and one backspace must remove both, giving "ab" and not
    // a broken half character.
    const std::vector<std::string> expectedBox{"began ", "editing ab", "editing ab\xC3\xA9", "editing ab",
                                               "submitted ab"};
    EXPECT_EQ(boxEvents, expectedBox);
    EXPECT_EQ(runtimeKeys, (std::vector<std::string>{"a down", "a up"}));
    EXPECT_TRUE(engine.input().scriptDone());
}

TEST_F(TextInputTest, WindowTextAndKeyEventsGoToTheBoxThatHasTheKeyboard) {
    const ScreenMetrics m = engine.screen();
    engine.input().handle(textEvent("hey"), m);
    // "hey" becomes "he" with this press and "h" with the repeat after it.
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE), m);
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE, true), m);  // held: deletes on
    engine.input().handle(keyEvent(SDL_KEYUP, SDLK_BACKSPACE), m);
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_RETURN), m);
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_RETURN, true), m);  // held: submits once
    engine.input().handle(keyEvent(SDL_KEYUP, SDLK_RETURN), m);
    EXPECT_EQ(box->text(), "h");
    EXPECT_EQ(boxEvents.back(), "submitted h");
    EXPECT_EQ(std::count(boxEvents.begin(), boxEvents.end(), "submitted h"), 1);
    EXPECT_TRUE(runtimeKeys.empty());

    // A press the box took whose release was lost: the next press and release are the program's.
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_RETURN), m);
    // Removed while return is still down as far as the box knows. A record that the box owns that
    // key must not swallow the next press or its release.
    box->remove();
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_RETURN), m);
    engine.input().handle(keyEvent(SDL_KEYUP, SDLK_RETURN), m);
    EXPECT_EQ(runtimeKeys, (std::vector<std::string>{"return down", "return up"}));
    runtimeKeys.clear();

    // Without a box with the keyboard, text goes nowhere and the same keys are the program's.
    engine.nativeUI().setKeyboardFocus(nullptr);
    engine.input().handle(textEvent("x"), m);
    engine.input().handle(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE), m);
    engine.input().handle(keyEvent(SDL_KEYUP, SDLK_BACKSPACE), m);
    // The fixture's pointer keeps the removed box readable; its unchanged text shows that "x" did
    // not reach it.
    EXPECT_EQ(box->text(), "h");
    EXPECT_EQ(runtimeKeys, (std::vector<std::string>{"backspace down", "backspace up"}));
}

TEST_F(TextInputTest, SdlTextInputRunsOnlyWhileABoxHasTheKeyboard) {
    // A frame runs before each check, so the test fixes the state after a frame and not the one
    // right after a focus change.
    engine.runFrame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    // This is the test's only owning pointer, and the box's listener captures the fixture, not the
    // box, so no cycle keeps it alive. The expectation below holds only if focus does not keep the
    // box alive either.
    box.reset();  // dropped without remove(): nobody has the keyboard any more
    engine.runFrame();
    EXPECT_FALSE(SDL_IsTextInputActive());
    auto other = engine.nativeUI().newTextBox(0, 0, 10, 10);
    engine.nativeUI().setKeyboardFocus(other);
    engine.runFrame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    other->remove();
    engine.runFrame();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
