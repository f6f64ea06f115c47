/*
 * Tests how touches, taps, keys and window events travel from the input object to listeners on
 * display objects and on the runtime. Most tests place shapes around a point, inject touches by
 * phase and position, and compare the order in which listeners answered. A listener returning true
 * takes the event and stops it going further, while focus bypasses the hit test altogether. Shapes
 * are positioned by their centre, and later ones lie in front unless reordered, which the expected
 * orders depend on.
 */
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {
// Records touches reaching objects by name; `takes` names the objects that answer true.
struct Recorder {
    std::vector<std::string> log;
    // Matched by substring: an object takes the event when its name occurs in this text. With
    // "inGroup" here, "group" does not match because of the capital G. While it is empty, no named
    // object takes anything.
    std::string takes;
    void listen(const std::shared_ptr<DisplayObject>& o, const std::string& name,
                const char* event = "touch") {
        // The listener holds a pointer to this recorder, so the recorder must stay at the same
        // address while events are being sent.
        o->addEventListener(event, [this, name](mv::Args a) {
            log.push_back(name + ":" + mv::arg(a, 0).table()->string("phase", "tap"));
            return takes.find(name) != std::string::npos;
        });
    }
    std::string joined() const {
        std::string s;
        for (const auto& l : log)
            s += (s.empty() ? "" : " ") + l;
        return s;
    }
};
}  // namespace

class Touch : public ::testing::Test {
protected:
    Engine engine;
    Recorder rec;
    // Refers into the engine, which therefore has to be declared above it.
    DisplayFactory& d = engine.display();
};

TEST_F(Touch, FrontToBackThenGroupsAfterTheirChildrenUntilOneTakesIt) {
    auto back = d.newRect(100, 100, 100, 100);
    auto group = d.newGroup();
    // The last argument is the parent; without it the shape is not part of the group.
    auto inGroup = d.newRect(100, 100, 20, 20, group.get());
    auto front = d.newRect(100, 100, 50, 50);
    d.newRect(300, 300, 10, 10);  // elsewhere: never reached
    rec.listen(back, "back");
    rec.listen(group, "group");
    rec.listen(inGroup, "inGroup");
    rec.listen(front, "front");
    // The point lies in all three rectangles. The front one is asked first, then the group's
    // child, then the group itself, and the oldest rectangle last; nobody takes the touch, so it
    // passes through all of them.
    engine.input().touch("began", 100, 100);
    EXPECT_EQ(rec.joined(), "front:began inGroup:began group:began back:began");

    rec.log.clear();
    // The front rectangle still answers first and declines; the child then takes the event, so
    // neither its group nor the back rectangle hears of it.
    rec.takes = "inGroup";
    engine.input().touch("ended", 100, 100);
    EXPECT_EQ(rec.joined(), "front:ended inGroup:ended");
}

TEST_F(Touch, InvisibleAndTransparentObjectsOnlyWhenHitTestable) {
    struct Case {
        bool visible;
        double alpha;
        // Overrides both other fields: when set, a hidden or fully transparent object can still be
        // touched. When clear, either state is enough to keep touches away.
        bool hitTestable;
        bool reached;
    };
    const Case cases[] = {
        {true, 1, false, true}, {false, 1, false, false}, {true, 0, false, false},
        {false, 1, true, true}, {true, 0, true, true},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps the rectangles of earlier cases from covering this one
        // at the same spot.
        Engine e;
        auto r = e.display().newRect(50, 50, 20, 20);
        r->isVisible = c.visible;
        r->alpha = c.alpha;
        r->isHitTestable = c.hitTestable;
        bool reached = false;
        r->addEventListener("touch", [&](mv::Args) { reached = true; });
        e.input().touch("began", 50, 50);
        EXPECT_EQ(reached, c.reached)
            << "visible " << c.visible << " alpha " << c.alpha << " hitTestable " << c.hitTestable;
    }
}

TEST_F(Touch, AnInvisibleHitTestableChildWidensItsGroup) {
    auto button = d.newGroup();
    d.newRect(100, 100, 10, 10, button.get());
    // Covers 80 to 120 on both axes, while the visible square covers only 95 to 105. The touch at
    // 115 therefore hits the pad alone, which has no listener, and moves up to the group.
    auto pad = d.newRect(100, 100, 40, 40, button.get());
    pad->isVisible = false;
    pad->isHitTestable = true;
    rec.takes = "button";
    rec.listen(button, "button");
    // Centred on the origin and 1000 wide, it reaches 500 and so lies under the touch too. It
    // would show up in the log if the group did not take the event.
    auto below = d.newRect(0, 0, 1000, 1000);
    below->toBack();
    rec.listen(below, "below");
    engine.input().touch("began", 115, 115);  // outside the visible square, inside the pad
    EXPECT_EQ(rec.joined(), "button:began");
}

TEST_F(Touch, HitTestsFollowRotationAndShape) {
    auto bar = d.newRect(100, 100, 60, 10);
    // Turned by 90 degrees, the bar covers 95 to 105 across and 70 to 130 down. That includes
    // (100, 125) but not (125, 100), which only the unrotated bar would contain.
    bar->rotation = 90;
    auto circle = d.newCircle(300, 100, 20);
    rec.listen(bar, "bar");
    rec.listen(circle, "circle");
    engine.input().touch("began", 100, 125);  // along the rotated bar
    engine.input().touch("ended", 100, 125);
    engine.input().touch("began", 125, 100);  // where the bar would be unrotated
    engine.input().touch("ended", 125, 100);
    // The offset of 18 on both axes gives a distance of about 25.5, beyond the radius of 20. The
    // later touch, at an offset of 12, is about 17 away and hits.
    engine.input().touch("began", 318, 118);  // inside the circle's box, outside the circle
    engine.input().touch("ended", 318, 118);
    engine.input().touch("began", 312, 112);
    EXPECT_EQ(rec.joined(), "bar:began bar:ended circle:began");
}

TEST_F(Touch, FocusSendsEveryLaterEventOfThatTouchToOneObject) {
    auto button = d.newRect(100, 100, 20, 20);
    auto other = d.newRect(300, 100, 20, 20);
    rec.listen(other, "other");
    button->addEventListener("touch", [&](mv::Args a) {
        auto e = mv::arg(a, 0).table();
        rec.log.push_back("button:" + e->string("phase"));
        // Focus is bound to this touch's id, so the move and the end at x 300 come back here
        // without a hit test. Passing null with the same id on "ended" releases it.
        if (e->string("phase") == "began") engine.input().setFocus(button, e->number("id"));
        if (e->string("phase") == "ended") engine.input().setFocus(nullptr, e->number("id"));
        return true;
    });
    engine.input().touch("began", 100, 100, 7);
    engine.input().touch("moved", 300, 100, 7);  // over the other object: still the button's
    engine.input().touch("ended", 300, 100, 7);
    // Reuses id 7 on purpose: a focus left over from the finished touch would send this one to the
    // button instead.
    engine.input().touch("began", 300, 100, 7);  // focus released
    EXPECT_EQ(rec.joined(), "button:began button:moved button:ended other:began");
}

TEST_F(Touch, FocusForAllTouchesAndOnARemovedObject) {
    // Without this the touch with id 2 would be ignored while the first is down, and the second
    // "a:began" would be missing.
    engine.input().multitouch = true;
    auto a = d.newRect(100, 100, 20, 20);
    auto b = d.newRect(300, 100, 20, 20);
    rec.listen(a, "a");
    rec.listen(b, "b");
    // With no id given, focus covers all touches: both land on b's area yet are delivered to a.
    engine.input().setFocus(a);
    engine.input().touch("began", 300, 100, 1);
    engine.input().touch("began", 300, 100, 2);
    a->removeSelf();  // a removed object loses the focus
    // With the focus holder gone, touch 1 is hit-tested again in the middle of its course and
    // reaches b, although b never saw it begin.
    engine.input().touch("moved", 300, 100, 1);
    EXPECT_EQ(rec.joined(), "a:began a:began b:moved");
}

TEST_F(Touch, WithoutMultitouchASecondFingerIsIgnored) {
    auto r = d.newRect(100, 100, 50, 50);
    rec.listen(r, "r");
    engine.input().touch("began", 100, 100, 1);
    // Touch 1 is still down, so id 2 is dropped for its start and its move alike, while the end of
    // touch 1 still arrives.
    engine.input().touch("began", 100, 100, 2);
    engine.input().touch("moved", 101, 100, 2);
    engine.input().touch("ended", 100, 100, 1);
    EXPECT_EQ(rec.joined(), "r:began r:ended");
}

TEST_F(Touch, EventFields) {
    auto r = d.newRect(100, 100, 50, 50);
    mv::TablePtr last;
    r->addEventListener("touch", [&](mv::Args a) { last = mv::arg(a, 0).table(); });
    // Moves the engine's clock before the touch: two frames at 60 per second give the 33.3
    // milliseconds expected in "time".
    engine.runFrames(2);
    engine.input().touch("began", 90, 95, 3);
    engine.input().touch("moved", 110, 105, 3);
    // Each event replaces the one before, so the checks see the "moved" event. Its position is the
    // current one, while xStart and yStart still hold the 90 and 95 of the "began".
    ASSERT_TRUE(last);
    EXPECT_EQ(last->string("name"), "touch");
    EXPECT_EQ(last->string("phase"), "moved");
    EXPECT_EQ(last->number("id"), 3);
    EXPECT_EQ(last->number("x"), 110);
    EXPECT_EQ(last->number("xStart"), 90);
    EXPECT_EQ(last->number("yStart"), 95);
    EXPECT_DOUBLE_EQ(last->number("time"), 2000.0 / 60);
    EXPECT_EQ(last->get("target").as<Rect>(), r);
}

TEST_F(Touch, TapsOnlyWhenTheTouchStaysNearItsStart) {
    auto r = d.newRect(100, 100, 100, 100);
    int taps = 0;
    r->addEventListener("tap", [&](mv::Args) { ++taps; });
    engine.input().touch("began", 100, 100);
    // Ends 4 across and 3 down from the start, a distance of 5, which still counts as a tap.
    engine.input().touch("ended", 104, 103);
    engine.input().touch("began", 100, 100);
    // The whole path matters, not just its ends: one move 30 units away rules out the tap even
    // though the touch ends exactly where it began.
    engine.input().touch("moved", 130, 100);  // wandered off and came back: a drag, not a tap
    engine.input().touch("ended", 100, 100);
    EXPECT_EQ(taps, 1);
}

TEST_F(Touch, NobodyTakingItTheRuntimeGetsIt) {
    d.newRect(100, 100, 10, 10)->addEventListener("touch", [](mv::Args) { return true; });
    int runtimeTouches = 0;
    engine.runtime().addEventListener("touch", [&](mv::Args) { ++runtimeTouches; });
    // This touch and its end are taken by the rectangle, so the runtime does not see them. The one
    // at (300, 300) hits nothing and accounts for the single count.
    engine.input().touch("began", 100, 100);
    engine.input().touch("ended", 100, 100);
    engine.input().touch("began", 300, 300);
    EXPECT_EQ(runtimeTouches, 1);
}

TEST_F(Touch, ListenersMayChangeTheTreeAndListenersDuringDispatch) {
    auto top = d.newRect(100, 100, 50, 50);
    // Both later rectangles are sent to the back in turn, so the order from front to back is top,
    // middle, bottom.
    auto middle = d.newRect(100, 100, 50, 50);
    middle->toBack();
    auto bottom = d.newRect(100, 100, 50, 50);
    bottom->toBack();
    // Held in a named value so that the same function can be given to both the adding and the
    // removing call.
    mv::Value second = [&](mv::Args) { rec.log.push_back("top-second"); };
    top->addEventListener("touch", [&](mv::Args) {
        rec.log.push_back("top");
        top->removeEventListener("touch", second);  // not yet called: it is not called now
        top->addEventListener("touch", [&](mv::Args) { rec.log.push_back("top-added"); });
        middle->removeSelf();                    // removed before its turn: skipped
        d.newRect(100, 100, 50, 50)->toFront();  // added during the dispatch: not reached now
    });
    top->addEventListener("touch", second);
    rec.listen(middle, "middle");
    rec.listen(bottom, "bottom");
    engine.input().touch("began", 100, 100);
    EXPECT_EQ(rec.joined(), "top bottom:began");
    rec.log.clear();
    // Only the listener added in the first dispatch runs here; the one that "top" adds during this
    // dispatch has to wait for another. The new rectangles in front have no listeners and let the
    // event through.
    engine.input().touch("ended", 100, 100);
    EXPECT_EQ(rec.joined(), "top top-added bottom:ended");
}

TEST_F(Touch, AnObjectRemovingItselfInItsOwnListener) {
    auto r = d.newRect(100, 100, 50, 50);
    int calls = 0;
    r->addEventListener("touch", [&](mv::Args a) {
        ++calls;
        // The object is reached through the event because r is already empty when this runs.
        // Removal drops the tree's reference in the middle of the call, so the dispatch itself
        // must keep the object alive until the listener returns.
        mv::arg(a, 0).table()->get("target").as<DisplayObject>()->removeSelf();
        return false;
    });
    r->addEventListener("touch", [&](mv::Args) { ++calls; });  // dropped by the removal
    r.reset();                                                 // the tree held the last reference
    engine.input().touch("began", 100, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.stage()->numChildren(), 0u);
}

TEST_F(Touch, KeysAndSystemEventsOnTheRuntimeBus) {
    std::vector<std::string> seen;
    engine.runtime().addEventListener("key", [&](mv::Args a) {
        auto e = mv::arg(a, 0).table();
        seen.push_back(e->string("phase") + ":" + e->string("keyName"));
        // The answer becomes the result of key(), which is why the press of "back" yields true and
        // the release of "a" false.
        return e->string("keyName") == "back";
    });
    engine.runtime().addEventListener(
        "system", [&](mv::Args a) { seen.push_back(mv::arg(a, 0).table()->string("type")); });
    // Escape and Android's back key share the name "back", so one listener serves both.
    EXPECT_TRUE(engine.input().key("down", Input::keyName(SDLK_ESCAPE)));
    EXPECT_FALSE(engine.input().key("up", Input::keyName(SDLK_a)));
    engine.input().system("applicationSuspend");
    EXPECT_EQ(seen, (std::vector<std::string>{"down:back", "up:a", "applicationSuspend"}));
    EXPECT_EQ(Input::keyName(SDLK_AC_BACK), "back");
}

TEST_F(Touch, WindowEventsBecomeTouchesInContentUnits) {
    // A 960 × 800 window: scale 2, the content area 80 pixels below the top.
    EngineOptions o;
    o.pixelWidth = 960;
    o.pixelHeight = 800;
    Engine e(o);
    auto r = e.display().newRect(240, 160, 20, 20);
    mv::TablePtr last;
    r->addEventListener("touch", [&](mv::Args a) { last = mv::arg(a, 0).table(); });
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    // Pixels become content units by removing the offset and dividing by the scale: 480 / 2 = 240
    // across and (400 - 80) / 2 = 160 down, the centre of the rectangle.
    ev.button.x = 480;
    ev.button.y = 400;
    e.input().handle(ev, e.screen());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->string("phase"), "began");
    EXPECT_DOUBLE_EQ(last->number("x"), 240);
    EXPECT_DOUBLE_EQ(last->number("y"), 160);
}

TEST_F(Touch, LosingTheWindowCancelsTouchesStillDown) {
    auto button = d.newRect(100, 100, 50, 50);
    rec.takes = "button";
    rec.listen(button, "button");
    std::vector<std::string> system;
    engine.runtime().addEventListener(
        "system", [&](mv::Args a) { system.push_back(mv::arg(a, 0).table()->string("type")); });
    engine.input().touch("began", 90, 95);
    engine.input().touch("moved", 110, 105);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Sends "cancelled" to the object under the open touch and then forgets the touch. The button
    // thus gets a closing event, and the later "ended" finds nothing to finish.
    engine.input().handle(ev, engine.screen());
    engine.input().handle(ev, engine.screen());  // lost twice: one suspend
    engine.input().touch("ended", 110, 105);     // already over: ignored
    EXPECT_EQ(rec.joined(), "button:began button:moved button:cancelled");
    EXPECT_EQ(system, (std::vector<std::string>{"applicationSuspend"}));
    ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    engine.input().handle(ev, engine.screen());
    EXPECT_EQ(system, (std::vector<std::string>{"applicationSuspend", "applicationResume"}));
}
