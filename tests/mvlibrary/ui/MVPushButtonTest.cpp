/*
 * Drives push buttons through the ButtonRig fixture and compares what comes out with tables of
 * expected values. A test builds an options table, makes a button with newButton or onStage, sends
 * touches at stage coordinates, and then reads recorded callbacks, the pressed state and the
 * geometry of the view, label or pieces. Most numbers follow from the two-frame button, whose
 * default frame is 40 × 20 and whose over frame is wider. Loops that touch several buttons in turn
 * remove each one before the next, because they all stand at the same place. Callbacks capture
 * locals by reference, so those locals have to outlive the touches.
 */
#include "mvlibrary/ui/ButtonRig.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using mvlibrary::PushButton;
using Look = PushButton::Look;

// Gives the tests their own suite name over the shared rig. GoogleTest constructs a new fixture
// object for each test.
class PushButtons : public ButtonRig {};

// ------------------------------------------------------------------------------------------ touches

struct Step {
    // Passed to touch() as it stands and also printed when an expectation of this step fails.
    const char* phase;
    double x, y;
    // The callbacks seen by this step and the look afterwards.
    std::vector<std::string> calls;
    // Compared twice: with the button's pressedState() and with the sequence name of its sprite,
    // so logic and picture cannot drift apart unnoticed.
    const char* state;
};
// Selects which callbacks the button gets. EventWithRelease installs both onEvent and onRelease,
// and its row in the table expects neither of them to be called, though the look still changes.
enum class Callbacks { PressReleaseDrag, EventOnly, EventWithRelease };
struct TouchCase {
    const char* name;
    Callbacks callbacks;
    // The steps run in order on one button, so a step starts from the state the one before it
    // left.
    std::vector<Step> steps;
};

// The button is 40 × 20 centred at (100, 100): inside is (100, 100), outside (200, 200).
const std::vector<TouchCase> kTouchCases = {
    {"release inside",
     Callbacks::PressReleaseDrag,
     {{"began", 100, 100, {"press"}, "over"}, {"ended", 100, 100, {"release"}, "default"}}},
    {"out and back",
     Callbacks::PressReleaseDrag,
     {{"began", 100, 100, {"press"}, "over"},
      {"moved", 200, 200, {"drag false"}, "default"},
      {"moved", 101, 101, {"drag true"}, "over"},
      {"ended", 101, 101, {"release"}, "default"}}},
    {"ended outside",
     Callbacks::PressReleaseDrag,
     {{"began", 100, 100, {"press"}, "over"}, {"ended", 200, 200, {}, "default"}}},
    {"cancelled inside",
     Callbacks::PressReleaseDrag,
     {{"began", 100, 100, {"press"}, "over"}, {"cancelled", 100, 100, {"release"}, "default"}}},
    {"event: every phase",
     Callbacks::EventOnly,
     {{"began", 100, 100, {"event began"}, "over"},
      {"moved", 200, 200, {"event moved"}, "default"},
      {"moved", 100, 100, {"event moved"}, "over"},
      {"ended", 100, 100, {"event ended"}, "default"}}},
    {"event: ended outside arrives cancelled",
     Callbacks::EventOnly,
     {{"began", 100, 100, {"event began"}, "over"}, {"ended", 200, 200, {"event cancelled"}, "default"}}},
    {"event with release: nothing",
     Callbacks::EventWithRelease,
     {{"began", 100, 100, {}, "over"},
      {"moved", 200, 200, {}, "default"},
      {"ended", 100, 100, {}, "default"}}},
};

// Runs each row on a new button with a listening rectangle beneath it. Every step has to report
// the touch as handled, even where no callback runs, and the rectangle must hear nothing.
TEST_F(PushButtons, TouchesCallTheCallbacksOfTheirSetAndNeverReachWhatLiesBelow) {
    for (const TouchCase& c : kTouchCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        bool belowReached = false;
        // Centred at (100, 100), the rectangle spans -100 to 300 both ways, so it also covers the
        // outside point (200, 200). It is made before the button and therefore lies below it.
        auto below = engine.display().newRect(100, 100, 400, 400);
        below->addEventListener("touch", mv::Value([&](mv::Args) -> mv::Value {
                                    belowReached = true;
                                    return true;
                                }));
        // Declared ahead of the callbacks because they capture it by reference: the options must
        // be complete before onStage can return the button that the callbacks compare with the
        // event's target.
        std::shared_ptr<PushButton> button;
        auto record = [&](const char* what) {
            // The text pointer is captured by value, since the parameter of the outer lambda is
            // gone by the time a touch calls the inner one.
            return mv::Value([&calls, &button, what](mv::Args a) -> mv::Value {
                const mv::TablePtr e = mv::arg(a, 0).table();
                EXPECT_EQ(e->get("target"), mv::Value(button));
                std::string s = what;
                // Turns an event into one comparable string: a drag to (200, 200) becomes "drag
                // false", and a general event carries its phase, as in "event moved".
                if (s == "drag") s += e->boolean("withinBounds") ? " true" : " false";
                if (s == "event") s += " " + e->string("phase");
                calls.push_back(s);
                return false;  // what a callback answers is ignored
            });
        };
        auto options = twoFrame();
        if (c.callbacks == Callbacks::PressReleaseDrag) {
            options->set("onPress", record("press"));
            options->set("onRelease", record("release"));
            options->set("onDrag", record("drag"));
        } else {
            options->set("onEvent", record("event"));
            if (c.callbacks == Callbacks::EventWithRelease) options->set("onRelease", record("release"));
        }
        button = onStage(options);
        for (const Step& s : c.steps) {
            // Emptied before the touch so that the comparison covers this step alone, including
            // steps that expect no call.
            calls.clear();
            EXPECT_TRUE(touch(s.phase, s.x, s.y)) << s.phase;
            EXPECT_EQ(calls, s.calls) << s.phase;
            EXPECT_EQ(button->pressedState(), s.state) << s.phase;
            // The unchecked cast relies on the two-frame look, whose view is a sprite. Another
            // look in this table would need a different check.
            const auto sprite = std::static_pointer_cast<platform::Sprite>(button->view());
            EXPECT_EQ(sprite->sequenceName(), s.state) << s.phase;
        }
        // Each row finishes with an ended or cancelled touch, after which the focus must have been
        // given up, wherever the touch ended.
        EXPECT_FALSE(button->hasFocus());
        EXPECT_FALSE(belowReached);
        // Both objects go before the next row, or its touches could meet leftovers at the same
        // coordinates.
        button->removeSelf();
        below->removeSelf();
    }
}

// The touch starts at (10, 10), outside the button's 80 to 120 by 90 to 110, so "began" is not
// heard. The later phases land on the button and reach onEvent without an earlier press.
TEST_F(PushButtons, AnEventOnlyButtonHearsTouchesThatBeganElsewhere) {
    std::vector<std::string> phases;
    auto options = twoFrame({{"onEvent", [&](mv::Args a) -> mv::Value {
                                  phases.push_back(mv::arg(a, 0).table()->string("phase"));
                                  return {};
                              }}});
    onStage(options);
    touch("began", 10, 10);
    touch("moved", 100, 100);
    touch("ended", 100, 100);
    EXPECT_EQ(phases, (std::vector<std::string>{"moved", "ended"}));
}

TEST_F(PushButtons, ADisabledButtonCallsNothingChangesNothingAndStillTakesTheTouch) {
    bool belowReached = false;
    auto below = engine.display().newRect(100, 100, 400, 400);
    below->addEventListener("touch", mv::Value([&](mv::Args) -> mv::Value {
                                belowReached = true;
                                return true;
                            }));
    // One counter serves press and release, so a single zero at the end rules out both.
    int calls = 0;
    auto count = [&](mv::Args) -> mv::Value {
        ++calls;
        return {};
    };
    // Disabling stops callbacks and the change of look but not the claim on the touch: touch()
    // still returns true and the rectangle below stays unreached.
    auto button = onStage(twoFrame({{"onPress", count}, {"onRelease", count}, {"isEnabled", false}}));
    EXPECT_TRUE(touch("began", 100, 100));
    EXPECT_EQ(button->pressedState(), "default");
    EXPECT_TRUE(touch("ended", 100, 100));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(belowReached);
}

// The button takes on its pressed look and then ignores the end of the touch, because its own
// onPress has disabled it in between. The "over" look therefore outlasts the touch, and
// loseFocus() has to work on a disabled button to clear it.
TEST_F(PushButtons, DisabledInsideOnPressTheButtonStaysPressedUntilItLosesFocus) {
    std::shared_ptr<PushButton> button;
    bool released = false;
    button = onStage(twoFrame({{"onPress",
                                [&](mv::Args) -> mv::Value {
                                    button->setEnabled(false);
                                    return {};
                                }},
                               {"onRelease", [&](mv::Args) -> mv::Value {
                                    released = true;
                                    return {};
                                }}}));
    touch("began", 100, 100);
    touch("ended", 100, 100);
    EXPECT_FALSE(released);
    EXPECT_EQ(button->pressedState(), "over");
    // Resets the look without calling onRelease, and leaves no focus entry in the input.
    button->loseFocus();
    EXPECT_EQ(button->pressedState(), "default");
    EXPECT_FALSE(engine.input().focus(1));
}

// Covers removal in the middle of dispatch, once during the press and once during the release. The
// code that calls the callback goes on running after the callback returns, so it must cope with a
// button that has left the stage.
TEST_F(PushButtons, ACallbackMayRemoveItsButton) {
    std::shared_ptr<PushButton> button;
    button = onStage(twoFrame({{"onPress", [&](mv::Args) -> mv::Value {
                                    button->removeSelf();
                                    // Drops the test's own reference too, so from here on the test
                                    // no longer keeps the button alive.
                                    button.reset();
                                    return {};
                                }}}));
    EXPECT_TRUE(touch("began", 100, 100));
    EXPECT_FALSE(engine.input().focus(1)) << "no focus for a button that is gone";
    // With the button gone and no focus kept, nothing is left to take the end of the touch, hence
    // false.
    EXPECT_FALSE(touch("ended", 100, 100));

    std::shared_ptr<PushButton> second;
    second = onStage(twoFrame({{"onRelease", [&](mv::Args) -> mv::Value {
                                    second->removeSelf();
                                    second.reset();
                                    return {};
                                }}}));
    touch("began", 100, 100);
    // Here the removal happens while this very touch is being handled, so it still counts as
    // taken. The empty pointer checked next shows that the callback ran.
    EXPECT_TRUE(touch("ended", 100, 100));
    EXPECT_FALSE(second);
}

TEST_F(PushButtons, AnInvisibleTouchAreaInTheExtraContentWidensTheButton) {
    // Around the button's centre at 100 the area spans 60 to 140, while the sprite spans 80 to
    // 120. A touch at x 135 can thus be caught only through the area.
    auto area = engine.display().newRect(0, 0, 80, 80);
    area->isVisible = false;
    // An invisible object takes part in hit testing only with this flag, so the widening depends
    // on it.
    area->isHitTestable = true;
    auto group = engine.display().newGroup();
    group->insert(area);
    int released = 0;
    auto button =
        onStage(twoFrame({{"extraContent", mv::record({{"default", mv::record({{"group", group}})}})},
                          {"onRelease", [&](mv::Args) -> mv::Value {
                               ++released;
                               return {};
                           }}}));
    // 30 units right of the sprite's edge (120), inside the 80 × 80 area around the centre.
    EXPECT_TRUE(touch("began", 135, 100));
    EXPECT_EQ(button->pressedState(), "over");
    EXPECT_TRUE(touch("ended", 135, 100));
    // The release counts although the sprite itself was missed, so the area decides what is inside
    // at the end of a touch as well as at its start.
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(group->isVisible) << "without an over group the default one shows in both states";
}

TEST_F(PushButtons, ExtraContentSwitchesGroupsWhenAnOverGroupIsGiven) {
    auto d = engine.display().newGroup(), o = engine.display().newGroup();
    d->insert(engine.display().newRect(0, 0, 4, 4));
    o->insert(engine.display().newRect(0, 0, 4, 4));
    auto button = onStage(
        twoFrame({{"extraContent", mv::record({{"default", mv::record({{"group", d}, {"xOffset", 3}})},
                                               {"over", mv::record({{"group", o}})}})}}));
    // The offset is applied to the group itself, which moves from 0 to 3.
    EXPECT_EQ(d->x, 3);
    EXPECT_TRUE(d->isVisible);
    EXPECT_FALSE(o->isVisible);
    touch("began", 100, 100);
    EXPECT_FALSE(d->isVisible);
    EXPECT_TRUE(o->isVisible);
    // Both groups share one child of the button, so giving an over group does not raise the count.
    EXPECT_EQ(button->numChildren(), 3u) << "sprite, label, extra content";
}

TEST_F(PushButtons, ALargerOverFrameGrowsRightAndDownFromTheSameCorner) {
    // Made without onStage so that the first checks read positions inside the button before any
    // placement.
    auto button = controls->newButton(twoFrame({{"label", "A"}}));
    const auto sprite = button->view();
    const double labelX = button->label()->x;
    // Half of the 40 × 20 default frame, which puts the sprite's top left corner at (0, 0).
    EXPECT_EQ(sprite->x, 20);
    EXPECT_EQ(sprite->y, 10);
    // A single component is read as grey: 0.5 fills red, green and blue, and alpha becomes 1.
    button->setFillColor({0.5});
    EXPECT_EQ(sprite->fillColor, (platform::Color{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(button->label()->fillColor, (platform::Color{0, 0, 0, 1})) << "the label is not tinted";
    engine.stage()->insert(button);
    button->x = button->y = 100;
    touch("began", 100, 100);
    EXPECT_EQ(sprite->width(), 50);
    // The sprite is anchored at its centre, so a width of 50 needs x 25 to keep the left edge at
    // 0. In the same way y goes from 10 to 15. The label keeps its place from the default frame.
    EXPECT_EQ(sprite->x, 25);
    EXPECT_EQ(sprite->y, 15);
    EXPECT_EQ(button->label()->x, labelX);
    EXPECT_EQ(button->label()->fillColor, (platform::Color{1, 1, 1, 1})) << "over: white";
}

TEST_F(PushButtons, LabelFadesInTheFlatStyle) {
    // Set before the button is made, so that the button is built under this style.
    controls->ios7Style = true;
    auto button = onStage(twoFrame({{"label", "A"}}));
    touch("began", 100, 100);
    // The fade advances with the frames, so alpha is read after six of them, not straight after
    // the touch.
    engine.runFrames(6);
    EXPECT_DOUBLE_EQ(button->label()->alpha, 0.5);
    touch("ended", 100, 100);
    engine.runFrames(6);
    EXPECT_DOUBLE_EQ(button->label()->alpha, 1);
}

// ------------------------------------------------------------------------------- choice of look

TEST_F(PushButtons, TheLookFollowsTheOptionsInItsOrder) {
    struct Case {
        const char* name;
        // A function, not a finished table, so each row builds its options only when its turn
        // comes.
        std::function<mv::TablePtr()> options;
        Look look;
    };
    // The mixed rows fix the precedence: frames win over files, a shape wins over files, and
    // textOnly wins over a shape. Changing the order of the checks in the button would break these
    // rows first.
    const std::vector<Case> cases = {
        {"two frames", [&] { return twoFrame(); }, Look::TwoFrame},
        {"default frame alone",
         [&] {
             return twoFrame({{"overFrame", mv::Value()}});
         },
         Look::TwoFrame},
        {"frames with files stay two-frame",
         [&] {
             return twoFrame({{"defaultFile", "x.png"}});
         },
         Look::TwoFrame},
        {"nine slices",
         [&] {
             auto o = mv::record({{"width", 40}, {"height", 24}, {"sheet", sheetValue()}});
             nineFrames(o);
             return o;
         },
         Look::NineSlice},
        {"files",
         [&] {
             return mv::record({{"defaultFile", "x.png"}});
         },
         Look::ImageFile},
        {"shape",
         [&] {
             return mv::record({{"shape", "rect"}});
         },
         Look::Shape},
        {"shape over files",
         [&] {
             return mv::record({{"shape", "rect"}, {"defaultFile", "x.png"}});
         },
         Look::Shape},
        {"label only",
         [&] {
             return mv::record({{"textOnly", true}});
         },
         Look::LabelOnly},
        {"shape with text only",
         [&] {
             return mv::record({{"shape", "rect"}, {"textOnly", true}});
         },
         Look::LabelOnly},
        {"nothing",
         [&] {
             return mv::record({{"label", "x"}});
         },
         Look::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = controls->newButton(c.options());
        EXPECT_EQ(b->look(), c.look);
        // Options that name no look do not fail. They give an empty button without children or
        // touch listener, which still has its id and control type.
        if (c.look == Look::None) {
            EXPECT_EQ(b->numChildren(), 0u);
            EXPECT_FALSE(b->hasEventListener("touch"));
        }
        EXPECT_EQ(b->id, mv::Value("pushButton"));
        EXPECT_EQ(b->controlType, "button");
    }
}

TEST_F(PushButtons, SixWaysToAskForALookThatCannotBeBuiltStop) {
    // Starts from the given fields and adds the nine frames, so that each nine-slice row lacks
    // just the one field its message names.
    auto nine = [&](std::initializer_list<std::pair<mv::Value, mv::Value>> fields) {
        auto o = mv::record(fields);
        nineFrames(o);
        return o;
    };
    const std::vector<std::pair<mv::TablePtr, std::string>> cases = {
        {nine({{"height", 20}, {"sheet", sheetValue()}}), ": width expected, got nil"},
        {nine({{"width", 20}, {"sheet", sheetValue()}}), ": height expected, got nil"},
        {nine({{"width", 20}, {"height", 20}}),
         ": 9 piece frame or default/over frame definition expected, got nil"},
        {mv::record({{"defaultFrame", 1}}), ": sheet definition expected, got nil"},
        {mv::record({{"overFrame", 1}, {"sheet", sheetValue()}}),
         ": defaultFrame definition expected, got nil"},
        {mv::record({{"overFile", "x.png"}}), ": defaultFile definition expected, got nil"},
    };
    // The rows hold only the tail of the message, since the prefix is common to them. The whole
    // text is compared, so a change of wording shows up here.
    for (const auto& [options, tail] : cases) {
        EXPECT_EQ(failure([&] { controls->newButton(options); }), "ERROR: PushButton" + tail);
    }
    // Calls the option check directly with a number, because the message must print the value it
    // got when that value is not a table.
    EXPECT_EQ(failure([&] { mvlibrary::Controls::requireOptions(mv::Value(3), "PushButton"); }),
              "ERROR: PushButton: options expected, got 3");
}

TEST_F(PushButtons, TheThemeNamesFramesAndTheSheetOfANineSliceButton) {
    auto button = mv::record({{"sheet", "buttons.png"}, {"data", "assets.Test.Buttons-sheet"}});
    // Each entry holds two frame keys, and all of them name the same "corner" frame. The width of
    // 12 expected below is therefore the width of that frame.
    for (const auto& keys : mvlibrary::kNineSliceKeys) {
        button->set(mv::Value(keys[0]), "corner");
        button->set(mv::Value(keys[1]), "corner");
    }
    controls->theme = mv::record({{"button", button}});
    // The options give only a size. Frames and sheet have to come from the theme, which must be in
    // place before this call.
    auto b = controls->newButton(mv::record({{"width", 30}, {"height", 30}}));
    EXPECT_EQ(b->look(), Look::NineSlice);
    // Fatal on failure, because the next line indexes the pieces.
    ASSERT_EQ(b->pieces().size(), 9u);
    EXPECT_EQ(b->pieces()[0]->width(), 12);
    EXPECT_TRUE(b->imageSheet());
    b->removeSelf();
}

TEST_F(PushButtons, FieldsThatAreNoOptionsOfTheButtonAreIgnored) {
    // Four fields with values or names the button cannot use. It has to build its usual two-frame
    // look and still take touches, not stop with an error.
    auto o =
        twoFrame({{"labelAlign", 7}, {"onPress", "not a function"}, {"overImage", "up"}, {"state", true}});
    auto b = onStage(o);
    EXPECT_EQ(b->look(), Look::TwoFrame);
    EXPECT_TRUE(touch("began", 100, 100));  // a text callback is no callback
    EXPECT_EQ(b->label()->x, 20) << "a label alignment of another kind keeps the centre";
}

// -------------------------------------------------------------------------------------- label places

TEST_F(PushButtons, LabelsArePlacedByTheirAlignmentBeforeAndAfterSetLabel) {
    struct Case {
        const char* align;
        // Takes the label's width because side alignment depends on it, and the width changes when
        // the text does.
        std::function<double(double labelWidth)> x;
    };
    const double off = 3;
    // With an offset of 3, a left label starts at 10 + 3 = 13 and a right one ends at 40 - 10 + 3
    // = 33, whatever its width. The misspelt row gets x 0 without the offset, though its y is
    // still 10 + 2 = 12.
    const std::vector<Case> cases = {
        {"center", [&](double) { return 20 + off; }},
        {"left", [&](double w) { return w / 2 + 10 + off; }},
        {"right", [&](double w) { return 40 - w / 2 - 10 + off; }},
        {"centre", [&](double) { return 0; }},  // misspelt: the label stays at the look's left edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        auto b = controls->newButton(
            twoFrame({{"label", "AB"}, {"labelAlign", c.align}, {"labelXOffset", off}, {"labelYOffset", 2}}));
        const auto label = b->label();
        EXPECT_DOUBLE_EQ(label->x, c.x(label->width()));
        EXPECT_DOUBLE_EQ(label->y, 12);
        // A longer text changes the width, so the same formula holds afterwards only if setLabel
        // places the label again.
        b->setLabel("ABCDEFGH");
        EXPECT_EQ(b->getLabel(), "ABCDEFGH");
        // Keeps the next check meaningful: with a width of zero the formula would not depend on
        // the text.
        EXPECT_GT(label->width(), 0);
        EXPECT_DOUBLE_EQ(label->x, c.x(label->width()));
        EXPECT_DOUBLE_EQ(label->y, 12);
        // A number is accepted and comes back as its text.
        b->setLabel(5);
        EXPECT_EQ(b->getLabel(), "5");
    }
}

TEST_F(PushButtons, ALabelOnlyButtonMovesItsLabelOnlyAtTheNextStateChange) {
    auto b = onStage(mv::record({{"textOnly", true}, {"label", "AB"}}), 100, 100);
    const auto label = b->label();
    EXPECT_EQ(b->view(), label);
    // Half the width, so the text starts at the button's left edge.
    EXPECT_DOUBLE_EQ(label->x, label->width() / 2);
    const double before = label->x;
    b->setLabel("ABCDEFGHIJ");
    EXPECT_DOUBLE_EQ(label->x, before);
    // For the other looks tested here the fill colour leaves the label alone. Here view and label
    // are one object, so the label takes the colour.
    b->setFillColor({0, 1, 0});
    EXPECT_EQ(label->fillColor, (platform::Color{0, 1, 0, 1})) << "its look is its label";
    // No press came before it. The call alone is enough to run the state change that places the
    // longer label.
    b->loseFocus();
    EXPECT_DOUBLE_EQ(label->x, label->width() / 2);
}

// ------------------------------------------------------------------------------------------- shapes

TEST_F(PushButtons, ShapesByNameInAnyCase) {
    struct Case {
        const char* shape;
        std::string_view type;
        double w, h;
    };
    // Only the rectangle and rounded rectangle rows follow the given 60 × 30. Circle and polygon
    // have sizes of their own here, and a name that is not known, such as "hexagon", becomes a 150
    // × 50 rectangle.
    const std::vector<Case> cases = {
        {"rect", "Rect", 60, 30},
        {"Rectangle", "Rect", 60, 30},
        {"roundedRect", "RoundedRect", 60, 30},
        {"ROUNDEDRECTANGLE", "RoundedRect", 60, 30},
        {"circle", "Circle", 100, 100},
        {"polygon", "Polygon", 40, 50},
        {"hexagon", "Rect", 150, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        auto b = controls->newButton(mv::record({{"shape", c.shape}, {"width", 60}, {"height", 30}}));
        EXPECT_EQ(b->view()->typeName(), c.type);
        EXPECT_DOUBLE_EQ(b->view()->width(), c.w);
        EXPECT_DOUBLE_EQ(b->view()->height(), c.h);
        // Holds for every shape: the centre sits at half the actual width, so the left edge is at
        // 0.
        EXPECT_DOUBLE_EQ(b->view()->x, c.w / 2);
    }
}

TEST_F(PushButtons, AStrokeNeedsAColourAndAWidthAboveZero) {
    const auto colours = mv::record({{"default", mv::list({1, 0, 0})}, {"over", mv::list({0, 0, 1})}});
    struct Case {
        mv::Value colour, width;
        bool stroked;
    };
    for (const Case& c :
         std::vector<Case>{{colours, 2, true}, {colours, 0, false}, {mv::Value(), 2, false}}) {
        auto b = onStage(mv::record({{"shape", "rect"},
                                     {"strokeColor", c.colour},
                                     {"strokeWidth", c.width},
                                     {"fillColor", mv::record({{"default", mv::list({0, 1, 0})}})}}));
        EXPECT_EQ(b->view()->strokeWidth, c.stroked ? 2 : 0);
        // Read before the touch: without a stroke, this colour must come through press and release
        // unchanged even when the options name stroke colours.
        const platform::Color before = b->view()->strokeColor;
        touch("began", 100, 100);
        EXPECT_EQ(b->view()->fillColor, (platform::Color{0, 1, 0, 1}))
            << "a missing over fill is the default";
        const platform::Color pressed = c.stroked ? platform::Color{0, 0, 1, 1} : before;
        EXPECT_EQ(b->view()->strokeColor, pressed);
        EXPECT_TRUE(b->view()->isVisible) << "without an over image the shape stays";
        touch("ended", 100, 100);
        const platform::Color released = c.stroked ? platform::Color{1, 0, 0, 1} : before;
        EXPECT_EQ(b->view()->strokeColor, released);
        b->removeSelf();
    }
}

TEST_F(PushButtons, AShapeTouchOnTheLabelOutsideTheShapeIsNoRelease) {
    int released = 0;
    auto b = onStage(mv::record({{"shape", "rect"},
                                 {"width", 20},
                                 {"height", 20},
                                 {"label", "A LONG LABEL"},
                                 {"onRelease", [&](mv::Args) -> mv::Value {
                                      ++released;
                                      return {};
                                  }}}));
    // The label is wider than the shape, which ends at x 110. Requiring an edge beyond 112 makes
    // sure that the point one unit inside the label is outside the shape.
    const double labelEdge = b->label()->contentBounds().xMax;
    ASSERT_GT(labelEdge, 112);
    touch("began", 100, 100);
    touch("ended", labelEdge - 1, 100);
    EXPECT_EQ(released, 0);
    // A second touch that ends at 105, within the shape, brings the count to one. It shows that
    // the missed release left the button usable.
    touch("began", 100, 100);
    touch("ended", 105, 100);
    EXPECT_EQ(released, 1);
}

TEST_F(PushButtons, ImageFilesShowAtTheGivenSizeOnlyWhenBothSidesAreGiven) {
    // The two files differ in width, 10 and 14, so the checks can tell which image is measured and
    // whether it kept its own size.
    fixtures::writePng(resources / "a.png", 10, 6, [](int, int) { return fixtures::kBlue; });
    fixtures::writePng(resources / "b.png", 14, 8, [](int, int) { return fixtures::kGreen; });
    struct Case {
        mv::Value width, height;
        double defaultW, overW;
    };
    // With both sides given, both images are 30 wide. With the height missing, the width of 30 is
    // ignored too and the images stay at 10 and 14.
    for (const Case& c : std::vector<Case>{{30, 20, 30, 30}, {30, mv::Value(), 10, 14}}) {
        auto b = onStage(mv::record({{"defaultFile", "a.png"},
                                     {"overFile", "b.png"},
                                     {"width", c.width},
                                     {"height", c.height},
                                     {"label", "A"}}));
        ASSERT_EQ(b->look(), Look::ImageFile);
        EXPECT_DOUBLE_EQ(b->view()->width(), c.defaultW);
        EXPECT_DOUBLE_EQ(b->overImage()->width(), c.overW);
        EXPECT_DOUBLE_EQ(b->label()->x, c.defaultW / 2);
        touch("began", 100, 100);
        // The press swaps two separate objects by visibility, unlike the sprite looks, which
        // change the frame of one object.
        EXPECT_FALSE(b->view()->isVisible);
        EXPECT_TRUE(b->overImage()->isVisible);
        touch("ended", 100, 100);
        EXPECT_TRUE(b->view()->isVisible);
        EXPECT_FALSE(b->overImage()->isVisible);
        b->removeSelf();
    }
    // A shape with only a default file shows that file while pressed.
    auto shape = onStage(mv::record({{"shape", "circle"}, {"radius", 10}, {"defaultFile", "a.png"}}));
    ASSERT_EQ(shape->look(), Look::Shape);
    ASSERT_TRUE(shape->overImage());
    // The image keeps its file's width and does not take the circle's diameter of 20.
    EXPECT_DOUBLE_EQ(shape->overImage()->width(), 10);
    touch("began", 100, 100);
    EXPECT_FALSE(shape->view()->isVisible);
    EXPECT_TRUE(shape->overImage()->isVisible);
}

// --------------------------------------------------------------------------------------- nine slices

TEST_F(PushButtons, NineSliceGeometryHidesTheMiddleColumnOfANarrowButtonAndCentresALowLabel) {
    auto o = mv::record(
        {{"width", 20}, {"height", 24}, {"sheet", sheetValue()}, {"label", "A"}, {"labelYOffset", 1}});
    nineFrames(o);
    auto b = onStage(o);
    // A reference into the button, so the checks after each touch see the current pieces. It is
    // valid only while b is alive.
    const auto& p = b->pieces();
    ASSERT_EQ(p.size(), 9u);
    // Order: TL, ML, BL, TR, MR, BR, TM, C, BM. Columns 0..12 and 12..24 (right follows left),
    // rows 0..8, 8..16, 16..24.
    struct Expect {
        double x, y, w, h;
        bool visible;
    };
    // The two side columns need 12 + 12 = 24, more than the width of 20, so the middle column is
    // hidden and the right column is centred at 12 + 6 = 18. The height leaves 24 - 8 - 8 = 8 for
    // the middle row.
    const Expect expected[9] = {{6, 4, 12, 8, true},  {6, 12, 12, 8, true},  {6, 20, 12, 8, true},
                                {18, 4, 12, 8, true}, {18, 12, 12, 8, true}, {18, 20, 12, 8, true},
                                {0, 4, 6, 8, false},  {0, 12, 6, 8, false},  {0, 20, 6, 8, false}};
    auto check = [&](const char* when) {
        for (std::size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(std::string(when) + " piece " + std::to_string(i));
            EXPECT_EQ(p[i]->isVisible, expected[i].visible);
            // Only the visibility of a hidden piece is compared, so the sizes listed for the
            // middle column are not checked.
            if (!expected[i].visible) continue;
            EXPECT_DOUBLE_EQ(p[i]->x, expected[i].x);
            EXPECT_DOUBLE_EQ(p[i]->y, expected[i].y);
            EXPECT_DOUBLE_EQ(p[i]->width(), expected[i].w);
            EXPECT_DOUBLE_EQ(p[i]->height(), expected[i].h);
        }
        // Half the height is 12, which is raised to 15 before the offset of 1 is added. The x of
        // 10 comes from the given width of 20, not from the 24 the columns take.
        EXPECT_DOUBLE_EQ(b->label()->y, 16) << "at least 15, plus the offset";
        EXPECT_DOUBLE_EQ(b->label()->x, 10);
    };
    check("at rest");
    // Kept to show that the frame change on a press does not shift the whole button.
    const double x = b->x, y = b->y;
    touch("began", 100, 100);
    EXPECT_EQ(p[1]->sequenceName(), "over");
    check("pressed");
    EXPECT_EQ(b->x, x);
    EXPECT_EQ(b->y, y);
    touch("ended", 100, 100);
    check("released");
}

TEST_F(PushButtons, NineSliceEdgesStretchAndSideLabelsKeepTheirDistanceAfterSetLabel) {
    auto o = mv::record({{"width", 40},
                         {"height", 40},
                         {"sheet", sheetValue()},
                         {"label", "AB"},
                         {"labelAlign", "right"},
                         {"labelXOffset", 4}});
    nineFrames(o);
    auto b = onStage(o);
    const auto& p = b->pieces();
    EXPECT_DOUBLE_EQ(p[6]->width(), 16);   // top edge: 40 − 12 − 12
    EXPECT_DOUBLE_EQ(p[1]->height(), 24);  // left edge: 40 − 8 − 8
    EXPECT_DOUBLE_EQ(p[7]->width(), 16);
    EXPECT_DOUBLE_EQ(p[7]->height(), 24);
    EXPECT_DOUBLE_EQ(p[3]->x, 34);
    EXPECT_DOUBLE_EQ(b->label()->y, 20);
    // Distance from the centre of the top right piece to the label's right edge. With that centre
    // at 34 and an offset of 4 the label ends at 38, so the gap is -4 and must stay so for a
    // longer text.
    auto gap = [&] { return p[3]->x - (b->label()->x + b->label()->width() / 2); };
    EXPECT_DOUBLE_EQ(gap(), -4);
    b->setLabel("ABCDEFG");
    EXPECT_DOUBLE_EQ(gap(), -4);
    touch("began", 100, 100);
    EXPECT_DOUBLE_EQ(p[7]->width(), 16) << "stretched again after the frame change";
    // The touch has not ended, so the label is still in its white over colour. The tint reaches
    // the pieces only.
    b->setFillColor({0.25});
    EXPECT_EQ(p[4]->fillColor, (platform::Color{0.25, 0.25, 0.25, 1}));
    EXPECT_EQ(b->label()->fillColor, (platform::Color{1, 1, 1, 1}));
    b->removeSelf();
    // The test still holds the button after its removal, so the dropped sheet can be observed.
    EXPECT_FALSE(b->imageSheet()) << "the finaliser drops the sheet";
}

TEST_F(PushButtons, ALeftNineSliceLabelStartsAtTheMiddleOfTheLeftColumn) {
    auto o = mv::record(
        {{"width", 60}, {"height", 30}, {"sheet", sheetValue()}, {"label", "AB"}, {"labelAlign", "left"}});
    nineFrames(o);
    auto b = controls->newButton(o);
    // Taking off half the width gives the label's left edge, which is half of the 12 wide left
    // column.
    EXPECT_DOUBLE_EQ(b->label()->x - b->label()->width() / 2, 6);
}

// ------------------------------------------------------------------------------------------ position

TEST_F(PushButtons, ThePositionIsXAndYOrTheEdgesPlusHalfTheSize) {
    auto atEdges = controls->newButton(twoFrame({{"left", 10}, {"top", 20}}));
    // The left edge plus half the frame width, 10 + 20. For y it is the top edge plus half the
    // height, 20 + 10.
    EXPECT_DOUBLE_EQ(atEdges->x, 30);
    EXPECT_DOUBLE_EQ(atEdges->y, 30);
    // A two-frame look keeps its frames' size; a size in the options counts for the place alone.
    auto sized = controls->newButton(twoFrame({{"left", 10}, {"top", 20}, {"width", 60}}));
    // Here half of the given width counts, 10 + 30, while the sprite stays 40 wide.
    EXPECT_DOUBLE_EQ(sized->x, 40);
    EXPECT_DOUBLE_EQ(sized->y, 30);
    EXPECT_DOUBLE_EQ(sized->view()->width(), 40);
    // With both kinds of position given, x and y win and the edges are ignored.
    auto centred = controls->newButton(twoFrame({{"left", 10}, {"top", 20}, {"x", 5}, {"y", 6}}));
    EXPECT_DOUBLE_EQ(centred->x, 5);
    EXPECT_DOUBLE_EQ(centred->y, 6);
    engine.stage()->insert(centred);
    const platform::Bounds bounds = centred->contentBounds();
    // 5 - 20 = -15 and, for the top, 6 - 10 = -4: half the frame size on either side of the given
    // point.
    EXPECT_DOUBLE_EQ(bounds.xMin, -15) << "anchored as one at its centre";
    EXPECT_DOUBLE_EQ(bounds.yMin, -4);
}

}  // namespace
