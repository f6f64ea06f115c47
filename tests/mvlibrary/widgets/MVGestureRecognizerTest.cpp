/*
 * Checks how finger movements become named gestures, how quick swipes over one object become swipe
 * events, and how a fill colour spreads through a group. Gestures sets up a recogniser with a
 * start area and collects its callbacks as text, while Card does the same for swipe events under a
 * clock set by hand. Touches enter through the engine's input, except where classifySwipe is
 * called directly with distances.
 */
#include "mvlibrary/widgets/MVGestureRecognizer.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "platform/time/Clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::GestureRecognizer;

namespace {

// A parent covering the screen; the start area a 40 x 40 box at (240, 160), so touches must begin
// within 40 units of its centre on each axis.
struct Gestures {
    // Members are built in this order: the recogniser needs the engine and both rectangles, and
    // its callback writes to calls.
    platform::Engine engine;
    std::shared_ptr<platform::Rect> parent = engine.display().newRect(240, 160, 480, 320);
    std::shared_ptr<platform::Rect> area = engine.display().newRect(240, 160, 40, 40);
    std::vector<std::string> calls;  // "gesture count"
    std::shared_ptr<GestureRecognizer> recogniser = std::make_shared<GestureRecognizer>(
        engine, parent, area,
        [this](const std::string& g, int n, const auto&) { calls.push_back(g + " " + std::to_string(n)); });
    Gestures() {
        // The area marks where touches may begin without being drawn; being hidden does not stop
        // it from working.
        area->isVisible = false;
        recogniser->start();
    }
    void touch(const char* phase, double x, double y, std::int64_t id = 1) {
        engine.input().touch(phase, x, y, id);
    }
};

TEST(Gestures, RowsInOrder) {
    struct Case {
        double dx, dy;
        const char* gesture;  // nullptr: none
    };
    // y grows downwards, so a negative dy is an upward swipe. Straight and diagonal gestures leave
    // a gap between them: with 40 to the right, 5 down is still a right swipe and 30 down is a
    // diagonal, but 25 down is neither.
    const std::vector<Case> cases = {{40, 5, "kSwipeRight"},        {40, 25, nullptr},
                                     {40, 30, "kSwipeBottomRight"}, {40, -30, "kSwipeUpperRight"},
                                     {-40, 30, "kSwipeBottomLeft"}, {-40, -35, "kSwipeUpperLeft"},
                                     {-30, 0, "kSwipeLeft"},        {0, 30, "kSwipeDown"},
                                     {20, -30, "kSwipeUp"},         {25, -30, nullptr}};
    for (const Case& c : cases) {
        const auto g = mvlibrary::classifySwipe(c.dx, c.dy);
        if (c.gesture) {
            ASSERT_TRUE(g) << c.dx << "," << c.dy;
            EXPECT_EQ(*g, c.gesture);
        } else {
            EXPECT_FALSE(g) << c.dx << "," << c.dy;
        }
    }
}

TEST(Gestures, ASwipeIsReportedDuringTheMoveOnceItFits) {
    Gestures g;
    g.touch("began", 240, 160);
    g.touch("moved", 280, 185);  // 40 right, 25 down: no row
    EXPECT_TRUE(g.calls.empty());
    g.touch("moved", 280, 190);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"kSwipeBottomRight 1"}));
    // Lifting the finger after a reported swipe adds neither a second report nor a tap.
    g.touch("ended", 280, 190);
    EXPECT_EQ(g.calls.size(), 1u);
}

// Starting the recogniser turns multitouch on and stopping it turns it off. The ids keep the
// fingers apart, and the count passed to the callback is the number of fingers that made the
// gesture.
TEST(Gestures, TwoFingersReportOnceBothAgree) {
    Gestures g;
    EXPECT_TRUE(g.engine.input().multitouch);
    g.touch("began", 230, 160, 1);
    g.touch("began", 250, 160, 2);
    g.touch("moved", 230, 120, 1);
    EXPECT_TRUE(g.calls.empty()) << "only one finger has moved";
    g.touch("moved", 250, 120, 2);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"kSwipeUp 2"}));
    g.recogniser->stop();
    EXPECT_FALSE(g.engine.input().multitouch);
}

TEST(Gestures, TapsWithinTenUnitsAndResetsBeyond) {
    Gestures g;
    g.touch("began", 240, 160);
    g.touch("ended", 249, 160);
    // Nine units between the start and the end still count as a tap.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"kTap 1"}));
    g.touch("began", 240, 160);
    g.touch("moved", 252, 160);
    g.touch("ended", 255, 160);  // 15 units away, after a move fitting no row
    EXPECT_EQ(g.calls.size(), 1u);
    // An attempt that ends without a gesture must still clear the state, or old touches would
    // count in the next one.
    EXPECT_FALSE(g.recogniser->startRecognizing);
    EXPECT_TRUE(g.recogniser->touches.empty());
}

TEST(Gestures, TheStartAreaReachesAFullWidthAndHeightFromItsOrigin) {
    Gestures g;
    // The point is 39 units from the centre on both axes, outside the visible 40 x 40 box, which
    // ends at 20, but within the reach of 40. The touch at 281 is 41 away and starts nothing, so
    // the later move of 40 is ignored.
    g.touch("began", 279, 199);
    EXPECT_TRUE(g.recogniser->startRecognizing);
    g.touch("ended", 279, 199);
    g.touch("began", 281, 160);
    EXPECT_FALSE(g.recogniser->startRecognizing);
    g.touch("moved", 321, 160);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"kTap 1"}));
}

// ------------------------------------------------------------------------------------------- swipe

struct Card {
    platform::Engine engine;
    std::shared_ptr<platform::Rect> card = engine.display().newRect(240, 160, 200, 200);
    std::vector<std::string> swipes;
    explicit Card(mvlibrary::SwipeOptions options = {}) {
        mvlibrary::MVSwipe::of(engine)->addSwipeEventListener(card, options);
        card->addEventListener(
            "swipe", [this](mv::Args a) { swipes.push_back(mv::arg(a, 0).table()->string("direction")); });
    }
    // Sets the time in milliseconds; the speed of a swipe depends on the time between touches, so
    // it must be set before each one.
    void at(double ms) { engine.manualClock()->set(ms); }
};

TEST(Swipe, TheSpeedAtReleaseAndTheLimitsOfMoves) {
    struct Case {
        const char* what;
        mvlibrary::SwipeOptions options;
        double dx, dy, ms;
        std::vector<std::string> expected;
    };
    // Speed is distance over time: 100 units in 500 ms is 200 a second and counts, 40 units is 80
    // a second and does not. The last case is far too slow at 12 a second, so its one report must
    // come from passing the limit of 50.
    const std::vector<Case> cases = {
        {"200 units a second", {}, 100, 0, 500, {"right"}},
        {"leftwards", {}, -100, 0, 500, {"left"}},
        {"80 units a second", {}, 40, 0, 500, {}},
        {"a diagonal flick, horizontal first", {}, 100, -100, 200, {"right", "up"}},
        {"past the limit during the move", {.xLimit = 50}, 60, 0, 5000, {"right"}},
    };
    for (const Case& c : cases) {
        Card card(c.options);
        card.at(1000);
        card.engine.input().touch("began", 240, 160, 0);
        card.at(1000 + c.ms / 2);
        // Moves half way normally. A limit below 1e9 counts as set, and the move then covers the
        // full distance: 30 + 30 = 60, beyond 50.
        card.engine.input().touch("moved", 240 + c.dx / 2 + (c.options.xLimit < 1e9 ? c.dx / 2 : 0),
                                  160 + c.dy / 2, 0);
        card.at(1000 + c.ms);
        card.engine.input().touch("ended", 240 + c.dx, 160 + c.dy, 0);
        EXPECT_EQ(card.swipes, c.expected) << c.what;
    }
}

TEST(Swipe, ItNeverConsumesTheTouch) {
    Card card;
    int below = 0;
    // The runtime listener gets a touch that the objects on the stage have not consumed.
    card.engine.runtime().addEventListener("touch", [&](mv::Args) { ++below; });
    card.engine.input().touch("began", 240, 160, 0);
    EXPECT_EQ(below, 1);
}

TEST(GraphicsUtils, AGroupsFillColourReachesNestedObjects) {
    platform::Engine engine;
    auto group = engine.display().newGroup();
    auto text = engine.display().newText({.text = "a", .parent = group.get()});
    auto nested = engine.display().newGroup(group.get());
    auto r1 = engine.display().newRect(0, 0, 5, 5, nested.get());
    auto r2 = engine.display().newRect(0, 0, 5, 5, nested.get());
    mvlibrary::setGroupFillColor(*group, 1, 0, 0);
    // The casts give the text and the rectangles one common pointer type, which the braced list
    // needs. The text is a direct child and both rectangles sit one group deeper.
    for (auto* o :
         {static_cast<platform::DisplayObject*>(text.get()), static_cast<platform::DisplayObject*>(r1.get()),
          static_cast<platform::DisplayObject*>(r2.get())}) {
        EXPECT_EQ(o->fillColor.r, 1.0f);
        EXPECT_EQ(o->fillColor.g, 0.0f);
    }
}

}  // namespace
