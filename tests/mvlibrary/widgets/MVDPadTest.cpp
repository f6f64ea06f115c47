/*
 * Drives a directional pad with scripted touches and checks the dPad events it sends. The rig's
 * listener turns each event into a short text in sent, and tests compare that list after touches
 * or after running frames. Repeats of a held button arrive through the same event, told apart by
 * their target, so one list shows both the presses and the timed repeats in order.
 */
#include "mvlibrary/widgets/MVDPad.h"

#include "mvlibrary/ui/ButtonRig.h"
#include "platform/core/Events.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Four buttons of the rig's frames ("up" shown, "down" when pressed: 50 x 30 at most) at 30 units
// from the centre: the pad spans 110 x 90 around (240, 160).
class DPadTest : public ButtonRig {
protected:
    DPadTest() {
        engine.runtime().addEventListener("dPad", [this](mv::Args a) {
            const auto e = mv::arg(a, 0).table();
            // Events from the pad itself have the pad as target; a repeat has the button, so the
            // cast to DPad gives null.
            const bool repeat = e->get("target").as<mvlibrary::DPad>() == nullptr;
            sent.push_back(std::string(repeat ? "repeat " : "") + e->string("phase") + " " +
                           e->get("button").toString());
        });
    }
    // Writes the buttons and the position into the given table. The default argument is evaluated
    // at each call, so pads made without options do not share a table.
    std::shared_ptr<mvlibrary::DPad> pad(mv::TablePtr options = mv::table()) {
        auto buttons = mv::table();
        const std::pair<const char*, std::pair<double, double>> places[] = {
            {"left", {-30, 0}}, {"up", {0, -30}}, {"right", {30, 0}}, {"down", {0, 30}}};
        for (const auto& [which, at] : places) {
            buttons->set(which, mv::record({{"imageSheet", "buttons.png"},
                                            {"sheetInfo", "assets.Test.Buttons-sheet"},
                                            {"defaultImageName", "up"},
                                            {"overImageName", "down"},
                                            {"xButtonOffset", at.first},
                                            {"yButtonOffset", at.second}}));
        }
        options->set("buttons", buttons);
        options->set("x", 240);
        options->set("y", 160);
        auto p = mvlibrary::MVDPad::newPad(engine, options);
        engine.stage()->insert(p);
        return p;
    }
    // Rounds to whole frames on each call, so the time run can differ from ms by up to half a
    // frame and the differences add up over several calls.
    void runMs(double ms) { engine.runFrames(static_cast<int>(std::round(ms / platform::kFrameMs))); }
    int repeats() const {
        int n = 0;
        for (const auto& s : sent)
            n += s.rfind("repeat", 0) == 0;
        return n;
    }
    std::vector<std::string> sent;
};

// The last move, 35 right and 10 up of the centre, lies in the right triangle since 35/55 exceeds
// 10/45. Crossing over sends a release and a press, with no moved event for either button.
TEST_F(DPadTest, UpSlidingRightOverTheDiagonal) {
    auto p = pad();
    touch("began", 240, 130);
    touch("moved", 242, 128);
    touch("moved", 275, 150);
    touch("ended", 275, 150);
    EXPECT_EQ(sent, (std::vector<std::string>{"pressed kDPadUp", "moved kDPadUp", "released kDPadUp",
                                              "pressed kDPadRight", "released kDPadRight"}));
    EXPECT_FALSE(p->pressedButton);
}

TEST_F(DPadTest, OutOfThePadReleasesAndComingBackPressesAgain) {
    auto p = pad();
    touch("began", 240, 130);
    touch("moved", 400, 160);
    // A second move outside sends nothing, as the button was already released by the first.
    touch("moved", 410, 160);
    touch("moved", 240, 130);
    EXPECT_EQ(sent, (std::vector<std::string>{"pressed kDPadUp", "released kDPadUp", "pressed kDPadUp"}));
    EXPECT_TRUE(p->buttons.at("kDPadUp")->pressed);
}

// The diagonals of the 110 x 90 area divide it into four triangles. The point (27.5, 22.5) from
// the centre lies exactly on one, because 22.5/27.5 equals 45/55, and the tie goes to the right
// button.
TEST_F(DPadTest, TrianglesEdgesIncluded) {
    auto p = pad();
    EXPECT_EQ(p->buttonAt(240 + 27.5, 160 + 22.5)->id, "kDPadRight") << "the diagonal of right and down";
    EXPECT_EQ(p->buttonAt(240, 160)->id, "kDPadUp") << "the centre";
    EXPECT_EQ(p->buttonAt(240 - 50, 160 + 5)->id, "kDPadLeft");
    EXPECT_EQ(p->buttonAt(240, 200)->id, "kDPadDown");
}

TEST_F(DPadTest, PaddingWidensTheTouchArea) {
    auto plain = pad();
    const double w = plain->touchArea->width(), h = plain->touchArea->height();
    EXPECT_EQ(w, 110);
    EXPECT_EQ(h, 90);
    // The first pad leaves the stage so that the touch below meets one pad.
    plain->removeSelf();
    auto padded = pad(mv::record({{"padding", 20}}));
    EXPECT_EQ(padded->touchArea->width(), w + 40);
    EXPECT_EQ(padded->touchArea->height(), h + 40);
    // The touch is 60 above the centre: the plain pad reaches 45, the padded one 45 + 20 = 65.
    touch("began", 240, 160 - 60);  // beyond the drawn pad, inside its padding
    EXPECT_EQ(sent, (std::vector<std::string>{"pressed kDPadUp"}));
}

TEST_F(DPadTest, AHeldButtonRepeatsAfterTheDelayThenEveryPeriod) {
    auto p = pad(mv::record({{"holdDelayTime", 300}}));
    touch("began", 275, 160);
    // The first repeat is due at 300 + 75 = 375 ms, so the checks fall just before and just after
    // it.
    runMs(365);
    EXPECT_EQ(repeats(), 0);
    runMs(20);  // 385 ms: the delay, then one period of 75
    EXPECT_EQ(repeats(), 1);
    runMs(75);
    EXPECT_EQ(repeats(), 2);
    EXPECT_EQ(sent.back(), "repeat pressed kDPadRight") << "repeats target the button";
    touch("ended", 275, 160);
    runMs(500);
    EXPECT_EQ(repeats(), 2);
}

TEST_F(DPadTest, WithoutADelayNothingRepeatsAndARemovedPadStopsItsTimers) {
    auto plain = pad();
    touch("began", 275, 160);
    runMs(2000);
    EXPECT_EQ(repeats(), 0);
    touch("ended", 275, 160);
    plain->removeSelf();

    auto p = pad(mv::record({{"holdDelayTime", 300}}));
    touch("began", 275, 160);
    // Removed while the delay is still running, which is when a timer left behind would fire
    // later. The test's own pointer keeps the pad alive for the timer count.
    p->removeSelf();
    runMs(1000);
    EXPECT_EQ(repeats(), 0);
    EXPECT_EQ(p->runningTimerCount(), 0u);
}

}  // namespace
