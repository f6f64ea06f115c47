/*
 * Feeds touches to a TouchControl through the engine's input and compares the touchControl events
 * that come out. The Field constructor turns multitouch on, subscribes to the runtime event and
 * then activates the control, so later touches reach a control that is already listened to.
 * Touches go in through touch(), events pile up as text in sent, and at() reads the position the
 * control holds. Position and events are checked apart because a second finger changes the first
 * without sending the second.
 */
#include "mvlibrary/widgets/MVTouchControl.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::TouchControl;

namespace {

struct Field {
    // Declared first because the initializers of area and control use it, and members are built in
    // the order they are declared.
    platform::Engine engine;
    std::shared_ptr<platform::Rect> area = engine.display().newRect(240, 160, 480, 320);
    std::shared_ptr<TouchControl> control = std::make_shared<TouchControl>(engine, area);
    std::vector<std::string> sent;  // "phase id x,y"
    Field() {
        engine.input().multitouch = true;
        // The listener holds this, so a Field must stay where it was built; a copy would leave the
        // listener writing to the first one's list.
        engine.runtime().addEventListener("touchControl", [this](mv::Args a) {
            const auto e = mv::arg(a, 0).table();
            sent.push_back(e->string("phase") + " " + e->get("id").toString() + " " + e->get("x").toString() +
                           "," + e->get("y").toString());
        });
        control->activate();
    }
    void touch(const char* phase, double x, double y, std::int64_t id) {
        engine.input().touch(phase, x, y, id);
    }
    // A control without a position reads as (-1, -1), a point that no test touches.
    std::pair<double, double> at() const { return {control->x.value_or(-1), control->y.value_or(-1)}; }
};

TEST(TouchControl, OneFingerIsSentInOrderAndFollowed) {
    Field f;
    EXPECT_FALSE(f.control->x.has_value());
    f.touch("began", 10, 20, 1);
    f.touch("moved", 30, 40, 1);
    f.touch("ended", 35, 45, 1);
    EXPECT_EQ(f.sent, (std::vector<std::string>{"began 1 10,20", "moved 1 30,40", "ended 1 35,45"}));
    EXPECT_EQ(f.at(), std::make_pair(35.0, 45.0));
}

TEST(TouchControl, ASecondFingerTakesOverSilentlyAndLiftingItReturnsToWhereTheFirstBegan) {
    Field f;
    f.touch("began", 10, 20, 1);
    f.touch("moved", 12, 22, 1);
    f.touch("began", 100, 100, 2);
    EXPECT_EQ(f.at(), std::make_pair(100.0, 100.0));
    f.touch("moved", 13, 23, 1);  // ignored: not the active finger
    f.touch("moved", 110, 105, 2);
    f.touch("ended", 110, 105, 2);
    EXPECT_EQ(f.at(), std::make_pair(10.0, 20.0)) << "where the first finger began";
    f.touch("moved", 14, 24, 1);
    f.touch("ended", 14, 24, 1);
    // Finger 2's began and ended are both absent, as is finger 1's move to 13,23; its move to
    // 14,24 counts again because finger 2 is up by then.
    EXPECT_EQ(f.sent, (std::vector<std::string>{"began 1 10,20", "moved 1 12,22", "moved 2 110,105",
                                                "moved 1 14,24", "ended 1 14,24"}));
}

TEST(TouchControl, LiftingTheFirstFingerWhileTheSecondStaysSendsNothing) {
    Field f;
    f.touch("began", 10, 20, 1);
    f.touch("began", 100, 100, 2);
    f.touch("ended", 11, 21, 1);
    EXPECT_EQ(f.at(), std::make_pair(100.0, 100.0));
    f.touch("moved", 120, 100, 2);
    EXPECT_EQ(f.sent, (std::vector<std::string>{"began 1 10,20", "moved 2 120,100"}));
}

// A window may lose a release, so a finger can begin again while it is still down: it counts once,
// as the newest touch, and its one release ends it.
TEST(TouchControl, AFingerThatBeginsAgainIsDownOnce) {
    Field f;
    f.touch("began", 130, 130, 0);
    f.touch("began", 140, 150, 0);
    EXPECT_EQ(f.control->touchIds, std::vector<std::int64_t>{0});
    f.touch("ended", 140, 150, 0);
    EXPECT_TRUE(f.control->touchIds.empty());
    EXPECT_EQ(f.sent, (std::vector<std::string>{"began 0 130,130", "ended 0 140,150"}));

    // Under a second finger: the finger that began again is the active one, and lifting it goes back
    // to where the other began.
    f.sent.clear();
    f.touch("began", 10, 20, 1);
    f.touch("began", 100, 100, 2);
    f.touch("began", 30, 40, 1);
    EXPECT_EQ(f.at(), std::make_pair(30.0, 40.0));
    f.touch("ended", 31, 41, 1);
    EXPECT_EQ(f.at(), std::make_pair(100.0, 100.0));
    // The last finger down sends the ended even though its own began at 100,100 was silent, so the
    // began and ended in the list carry different ids.
    f.touch("ended", 101, 101, 2);
    EXPECT_EQ(f.sent, (std::vector<std::string>{"began 1 10,20", "ended 2 101,101"}));
}

TEST(TouchControl, DeactivatingMidTouchSendsOneEndedAndForgetsEveryTouch) {
    Field f;
    f.touch("began", 10, 20, 1);
    f.touch("moved", 50, 60, 1);
    f.control->deactivate();
    EXPECT_TRUE(f.control->touchIds.empty());
    f.touch("moved", 70, 80, 1);
    f.touch("ended", 70, 80, 1);
    // The ended sent by deactivate has a nil id and the last position, 50,60; the two touches at
    // 70,80 come later and add nothing.
    EXPECT_EQ(f.sent, (std::vector<std::string>{"began 1 10,20", "moved 1 50,60", "ended nil 50,60"}));
}

}  // namespace
