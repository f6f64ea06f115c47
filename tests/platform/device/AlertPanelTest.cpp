/*
 * Drives the on-screen alert panel the way a player would, by touches and keys, and checks what
 * the alert's listener hears. An alert is queued with showAlert, put up by the panel's update(),
 * answered by a click or a key, and its answer is read after ui.poll(); one more update() takes
 * the panel down or brings up the next alert. The fixture tests make these calls by hand in that
 * order. The tests on the engine's own panel leave them to the engine's frames, and one test
 * builds a panel from separate parts so that it can change the screen between alerts.
 */
#include "platform/device/AlertPanel.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct AlertPanelTest : ::testing::Test {
    // Order matters here: ui is built from services, and panel from engine and ui, so each member
    // must be declared after the ones it is built from.
    Engine engine;
    SystemServices services;
    NativeUI ui{services};
    AlertPanel panel{engine, ui};
    std::vector<mv::TablePtr> answers;
    NativeUI::Listener record() {
        return [this](const mv::TablePtr& e) { answers.push_back(e); };
    }
    // Presses and releases at the centre of the object's bounds, through the engine's input.
    // Whatever lies on top at that point gets the touch, which need not be o.
    void click(const DisplayObject& o) {
        const Bounds b = o.contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        engine.input().touch("began", x, y);
        engine.input().touch("ended", x, y);
    }
};

TEST_F(AlertPanelTest, ClickOnAButtonAnswersItAndThePanelGoes) {
    int under = 0;
    // The rectangle covers 480 x 320 around (240, 160) and its listener returns true, so under
    // counts the touches that the panel lets through.
    engine.display().newRect(240, 160, 480, 320)->addEventListener("touch", mv::Value([&](mv::Args) {
                                                                       ++under;
                                                                       return true;
                                                                   }));
    ui.showAlert("MVDummyStore", "Confirm purchase for 'kProductRemoveAds'", {"Buy", "Cancel"}, record());
    panel.update();
    ASSERT_TRUE(panel.showing());
    ASSERT_EQ(panel.buttons().size(), 2u);
    // Buttons stand left to right in the order given and do not overlap.
    EXPECT_LT(panel.buttons()[0]->contentBounds().xMax, panel.buttons()[1]->contentBounds().xMin);

    // A touch in the corner, off both buttons, must stop at the panel and not fall through to the
    // rectangle, nor may it answer the alert.
    engine.input().touch("began", 5, 5);
    engine.input().touch("ended", 5, 5);
    EXPECT_EQ(under, 0) << "the panel is modal";

    click(*panel.buttons()[1]);
    ui.poll();
    ASSERT_EQ(answers.size(), 1u);
    // The index counts from 1, so buttons()[1] answers 2.
    EXPECT_EQ(answers[0]->number("index"), 2);
    panel.update();
    EXPECT_FALSE(panel.showing());
    // Just a press this time, which the rectangle must count now that nothing covers it.
    engine.input().touch("began", 5, 5);
    EXPECT_EQ(under, 1);
}

TEST_F(AlertPanelTest, KeysChooseOrCancelAndTheNextAlertFollows) {
    ui.showAlert("one", "", {"A", "B", "C"}, record());
    ui.showAlert("two", "second", {"OK"}, record());
    panel.update();
    // keyDown returns whether the panel took the key. With three buttons, "4" and "a" are refused
    // and the alert stays open, while "3" picks the third.
    EXPECT_FALSE(panel.keyDown("4")) << "no such button";
    EXPECT_FALSE(panel.keyDown("a"));
    EXPECT_TRUE(panel.keyDown("3"));
    ui.poll();
    // This update replaces the answered alert with the one that waited behind it, which the button
    // count of 1 shows.
    panel.update();
    ASSERT_TRUE(panel.showing());
    ASSERT_EQ(panel.buttons().size(), 1u) << "the second alert is up";
    // The back key closes an alert without choosing a button, so its answer says cancelled even
    // though the alert offers OK.
    EXPECT_TRUE(panel.keyDown("back"));
    ui.poll();
    panel.update();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->number("index"), 3);
    EXPECT_EQ(answers[1]->string("action"), "cancelled");
    EXPECT_FALSE(panel.showing());
}

TEST_F(AlertPanelTest, StaysOnTopOfObjectsMadeLater) {
    ui.showAlert("t", "m", {"OK"}, record());
    panel.update();
    int later = 0;
    engine.display().newRect(240, 160, 480, 320)->addEventListener("touch", mv::Value([&](mv::Args) {
                                                                       ++later;
                                                                       return true;
                                                                   }));
    // The rectangle was made after the panel and covers the button. This update has to bring the
    // panel to the front again, or the click below would land on the rectangle.
    panel.update();
    click(*panel.buttons()[0]);
    ui.poll();
    EXPECT_EQ(later, 0);
    EXPECT_EQ(answers.size(), 1u) << "the button on top took the click";
}

TEST_F(AlertPanelTest, ActivityIndicatorTakesEveryTouchAndAlertsStayAnswerableAboveIt) {
    int under = 0;
    engine.display().newRect(240, 160, 480, 320)->addEventListener("touch", mv::Value([&](mv::Args) {
                                                                       ++under;
                                                                       return true;
                                                                   }));
    ui.setActivityIndicator(true);
    panel.update();
    ASSERT_TRUE(panel.showingActivity());
    engine.input().touch("began", 240, 160);
    engine.input().touch("ended", 240, 160);
    EXPECT_EQ(under, 0);

    ui.showAlert("Error", "Product not available", {"OK"}, record());
    panel.update();
    // The indicator is still on while the button is clicked. The alert must get the touch, and the
    // rectangle under both must still get nothing.
    click(*panel.buttons()[0]);
    ui.poll();
    ASSERT_EQ(answers.size(), 1u) << "the alert is above the indicator";
    EXPECT_EQ(under, 0);

    ui.setActivityIndicator(false);
    // One update clears both the answered alert and the indicator, and after it a touch reaches
    // the rectangle again.
    panel.update();
    EXPECT_FALSE(panel.showingActivity());
    EXPECT_FALSE(panel.showing());
    engine.input().touch("began", 240, 160);
    EXPECT_EQ(under, 1);
}

// A panel made from the parts it draws with asks for the screen when an alert shows, so an alert after
// a resize is centred on the new screen.
TEST(AlertPanelFromParts, CentresEachAlertOnTheScreenAsItIsWhenTheAlertShows) {
    Engine engine;
    SystemServices services;
    NativeUI ui{services};
    ScreenMetrics now;
    // The lambda holds now by reference, so the values the loop writes into it are what the panel
    // sees whenever it asks for the screen.
    AlertPanel panel{engine.display(), ui, engine.clock(), [&now] { return now; }};
    struct Case {
        double originX, originY, scale;
        int pixelWidth, pixelHeight;
        double centreX, centreY;
    };
    // The expected centre is the origin plus half of the pixel size divided by the scale. The
    // first case gives -30 + 1000 / 2 / 2 = 220 and 10 + 600 / 2 / 2 = 160, the second 50 + 400 /
    // 1 / 2 = 250 and -20 + 300 / 1 / 2 = 130.
    const Case cases[] = {{-30, 10, 2, 1000, 600, 220, 160}, {50, -20, 1, 400, 300, 250, 130}};
    std::vector<double> dropBelowCentre;
    for (const Case& c : cases) {
        now.originX = c.originX;
        now.originY = c.originY;
        now.scale = c.scale;
        now.pixelWidth = c.pixelWidth;
        now.pixelHeight = c.pixelHeight;
        ui.showAlert("t", "m", {"OK"}, [](const mv::TablePtr&) {});
        panel.update();
        ASSERT_EQ(panel.buttons().size(), 1u);
        const Bounds b = panel.buttons()[0]->contentBounds();
        EXPECT_DOUBLE_EQ((b.xMin + b.xMax) / 2, c.centreX) << "origin " << c.originX;
        dropBelowCentre.push_back((b.yMin + b.yMax) / 2 - c.centreY);
        // Each alert is answered and taken down before the next case, since a second alert would
        // otherwise wait behind this one and never be measured.
        EXPECT_TRUE(panel.keyDown("1"));
        ui.poll();
        panel.update();
        EXPECT_FALSE(panel.showing());
    }
    // The same alert on both screens: its button sits the same way below the centre of each.
    EXPECT_GT(dropBelowCentre[0], 0);
    EXPECT_DOUBLE_EQ(dropBelowCentre[0], dropBelowCentre[1]);
}

TEST(AlertPanelInEngine, TheEngineDrawsTheActivityIndicatorWhileItIsOn) {
    Engine engine;
    int under = 0;
    engine.display().newRect(240, 160, 480, 320)->addEventListener("touch", mv::Value([&](mv::Args) {
                                                                       ++under;
                                                                       return true;
                                                                   }));
    // The test makes no panel: the engine's own has to pick up the switch within runFrame(), so a
    // frame runs after turning the indicator on and again after turning it off.
    engine.nativeUI().setActivityIndicator(true);
    engine.runFrame();
    engine.input().touch("began", 100, 100);
    engine.input().touch("ended", 100, 100);
    EXPECT_EQ(under, 0);
    engine.nativeUI().setActivityIndicator(false);
    engine.runFrame();
    engine.input().touch("began", 100, 100);
    EXPECT_EQ(under, 1);
}

// The whole way a headless run answers alerts: the script's keys, through the engine's panel, ahead
// of a key listener of the program that takes every key.
TEST(AlertPanelInEngine, ScriptedKeysAnswerAlertsBeforeTheProgramsKeyListeners) {
    std::string error;
    // Frame 3 chooses button 2 of the first alert, frame 5 cancels the second, and frame 7 presses
    // back when no alert is left.
    auto script = parseInputScript(R"([
        {"frame": 3, "type": "key", "phase": "down", "keyName": "2"},
        {"frame": 3, "type": "key", "phase": "up", "keyName": "2"},
        {"frame": 5, "type": "key", "phase": "down", "keyName": "back"},
        {"frame": 5, "type": "key", "phase": "up", "keyName": "back"},
        {"frame": 7, "type": "key", "phase": "down", "keyName": "back"}
    ])",
                                   error);
    ASSERT_TRUE(script) << error;
    Engine engine;
    std::vector<std::string> programKeys, answers;
    engine.runtime().addEventListener("key", [&](mv::Args a) {
        const auto e = mv::arg(a, 0).table();
        programKeys.push_back(e->string("keyName") + " " + e->string("phase"));
        return true;
    });
    const auto record = [&](const mv::TablePtr& e) {
        // The frame count goes first in the text, so the test also fixes the frame in which each
        // answer arrives.
        answers.push_back(std::to_string(engine.frameCount()) + " " + e->string("action") + " " +
                          std::to_string(static_cast<int>(e->number("index"))));
    };
    engine.nativeUI().showAlert("Quit?", "The run is lost.", {"Stay", "Quit"}, record);
    engine.nativeUI().showAlert("Rate us", "", {"Rate", "Later"}, record);
    engine.input().play(std::move(*script));
    engine.runFrames(8);
    // A cancelled alert has no chosen button and reads as index 0.
    EXPECT_EQ(answers, (std::vector<std::string>{"3 clicked 2", "5 cancelled 0"}));
    // Just the press of frame 7 gets through. The releases in frames 3 and 5 are absent too,
    // although each follows the press that answered an alert, so the program does not see half a
    // keystroke.
    EXPECT_EQ(programKeys, (std::vector<std::string>{"back down"}))
        << "keys reach the program once no alert shows";
    EXPECT_EQ(engine.nativeUI().alertsOpen(), 0u);
}

}  // namespace
