/*
 * Checks buttons that show one of several members, buttons built from named styles, level
 * indicators, and the forced release of a pressed button. The suites share a common rig for the
 * engine, configuration and touches, and add small builders for the records each widget takes.
 * State buttons are followed through selection, stepping and touch; styles are followed from the
 * configuration into frame numbers and then into finished buttons. Styles are read by name, so
 * they must be in the configuration before a button asks for them.
 */
#include "mvlibrary/ui/MVStateButton.h"

#include "mvlibrary/ui/ButtonRig.h"
#include "mvlibrary/ui/MVLevelIndicator.h"

#include <string>
#include <vector>

namespace {

using mvlibrary::StateButton;

class StateButtons : public ButtonRig {
protected:
    // A state button of one two-frame member per value (nil: a member without a state).
    std::shared_ptr<StateButton> make(std::vector<mv::Value> values, mv::Value initial = 1) {
        // A nil value leaves the "state" key out altogether, which gives a member that can be
        // reached by index only. The default initial value 1 is a number and so selects the first
        // member.
        auto states = mv::table();
        for (const mv::Value& v : values) {
            auto o = twoFrame();
            if (!v.isNil()) o->set("state", v);
            states->append(o);
        }
        return mvlibrary::MVStateButton::of(engine)->newButton(
            mv::record({{"states", states}, {"initialState", initial}}));
    }
    // Lists visibility in member order, so a comparison shows both which member appears and that
    // the others are hidden.
    static std::vector<bool> shown(const StateButton& s) {
        std::vector<bool> out;
        for (const auto& b : s.buttons)
            out.push_back(b->isVisible);
        return out;
    }
};

// A number is never looked up as a state: with states 2, "two" and 1, setting 2 shows the second
// member, whose state is "two". Indexes outside 1 to the member count, here 0 and 3 of two, are
// ignored, as are unknown values. When a state occurs twice, as "a" does at 1 and 3, the later one
// is chosen.
TEST_F(StateButtons, SetStateTakesNumbersAsIndexesAndOtherValuesAsStates) {
    struct Case {
        const char* name;
        std::vector<mv::Value> values;
        mv::Value initial;
        std::vector<mv::Value> calls;
        std::vector<bool> shown;
        // The current state can be nil although an index is selected, when the shown member has no
        // state. The index is therefore the field that tells whether anything is selected.
        mv::Value current;
        std::optional<std::size_t> index;
    };
    const std::vector<Case> cases = {
        {"true and false", {true, false}, 1, {false}, {false, true}, false, 2},
        {"back to true", {true, false}, 2, {true}, {true, false}, true, 1},
        {"a number is an index", {2, "two", 1}, 1, {2}, {false, true, false}, "two", 2},
        {"zero changes nothing", {true, false}, 2, {0}, {false, true}, false, 2},
        {"one past the end changes nothing", {true, false}, 1, {3}, {true, false}, true, 1},
        {"unknown value changes nothing", {true, false}, 1, {"maybe"}, {true, false}, true, 1},
        {"a value given twice selects the later index",
         {"a", "b", "a"},
         2,
         {"a"},
         {false, false, true},
         "a",
         3},
        {"a member without a state", {true, mv::Value()}, 1, {2}, {false, true}, mv::Value(), 2},
        {"initial state by value", {true, false}, false, {}, {false, true}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make(c.values, c.initial);
        // The calls run in order on a finished button, so cases with none check the initial
        // selection alone.
        for (const mv::Value& v : c.calls)
            s->setState(v);
        EXPECT_EQ(shown(*s), c.shown);
        EXPECT_EQ(s->currentState, c.current);
        EXPECT_EQ(s->currentStateIndex, c.index);
    }
}

// From 3 of 3, next leads to 1 and previous leads back to 3 and then 2. With one member, both
// directions must come round to that same member.
TEST_F(StateButtons, NextAndPreviousWrapAround) {
    auto s = make({"a", "b", "c"}, 3);
    s->goToNextState();
    EXPECT_EQ(s->currentStateIndex, 1u);
    s->goToPreviousState();
    EXPECT_EQ(s->currentStateIndex, 3u);
    s->goToPreviousState();
    EXPECT_EQ(s->currentStateIndex, 2u);
    auto one = make({"only"});
    one->goToNextState();
    EXPECT_EQ(one->currentStateIndex, 1u);
    one->goToPreviousState();
    EXPECT_EQ(one->currentStateIndex, 1u);
    // A member refers back to its state button through a weak pointer, so the two do not keep each
    // other alive.
    EXPECT_EQ(one->buttons[0]->stateButton.lock(), one);
}

// With nothing selected, no member has been hidden yet. Stepping still works from there: next goes
// to the first and previous to the last. An index that is too high, such as 9, is treated like an
// unknown value.
TEST_F(StateButtons, AnInitialStateThatSelectsNoneLeavesEveryMemberVisible) {
    auto s = make({true, false}, "neither");
    EXPECT_EQ(shown(*s), (std::vector<bool>{true, true}));
    EXPECT_TRUE(s->currentState.isNil());
    EXPECT_FALSE(s->currentStateIndex);
    EXPECT_FALSE(s->currentStateButton());
    s->goToNextState();
    EXPECT_EQ(s->currentStateIndex, 1u);
    auto t = make({true, false}, 9);
    t->goToPreviousState();
    EXPECT_EQ(t->currentStateIndex, 2u);
    // Looking a member up follows the same rule as setting a state: true is matched by value, 2 is
    // taken as an index, and an unknown value gives nothing.
    EXPECT_EQ(t->getButtonForState(true), t->buttons[0]);
    EXPECT_EQ(t->getButtonForState(2), t->buttons[1]);
    EXPECT_FALSE(t->getButtonForState("x"));
}

TEST_F(StateButtons, OnlyTheShownMemberTakesTouchesAndRemovingListenersKeepsOnEvent) {
    std::vector<std::string> calls;
    // The name is captured by value because the callback runs long after this function has
    // returned; the log is captured by reference so that all callbacks write to one list.
    auto log = [&](const char* what) {
        return mv::Value([&calls, what](mv::Args) -> mv::Value {
            calls.emplace_back(what);
            return {};
        });
    };
    // The three members lie on top of each other, so a touch could reach any of them if hidden
    // ones took part. The last one uses the general event callback, which survives the removal of
    // listeners, unlike the release callbacks.
    auto states = mv::list({twoFrame({{"state", true}, {"onRelease", log("first")}}),
                            twoFrame({{"state", false}, {"onRelease", log("second")}}),
                            twoFrame({{"state", 3}, {"onEvent", log("event")}})});
    auto s = mvlibrary::MVStateButton::of(engine)->newButton(
        mv::record({{"states", states}, {"initialState", false}}));
    engine.stage()->insert(s);
    s->x = s->y = 100;
    touch("began", 100, 100);
    touch("ended", 100, 100);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"})) << "the hidden later member takes nothing";
    s->removeTouchListeners();
    calls.clear();
    touch("began", 100, 100);
    touch("ended", 100, 100);
    EXPECT_TRUE(calls.empty());
    // Three is both this member's index and its state, but as a number it is taken as the index.
    s->setState(3);
    touch("began", 100, 100);
    touch("ended", 100, 100);
    // The event callback is called once for began and once for ended.
    EXPECT_EQ(calls, (std::vector<std::string>{"event", "event"}));
}

// ----------------------------------------------------------------------------------- styled buttons

class StyledButtons : public ButtonRig {
protected:
    // "Green" states a width of 10 although its frame is 40 by 20, so a test can tell which of the
    // two was used. "Same" names one image for both conditions, and "Box" has a size of its own.
    StyledButtons() {
        config->table("buttons")->set("Green", mv::record({{"imageSheet", "buttons.png"},
                                                           {"sheetInfo", "assets.Test.Buttons-sheet"},
                                                           {"defaultImage", "up"},
                                                           {"overImage", "down"},
                                                           {"width", 10},
                                                           {"labelAlign", "left"},
                                                           {"labelWidth", 100}}));
        auto nine = mv::record({{"imageSheet", "buttons.png"},
                                {"sheetInfo", "assets.Test.Buttons-sheet"},
                                {"width", 40},
                                {"height", 30}});
        // Each of the nine pieces gets a normal and an over image, eighteen keys in all, for
        // example "topLeftImage" and "topLeftOverImage". All name the same frame, so any of them
        // must resolve to the same number.
        for (const char* piece : {"middle", "topLeft", "topMiddle", "topRight", "middleRight", "bottomRight",
                                  "bottomMiddle", "bottomLeft", "middleLeft"}) {
            nine->set(std::string(piece) + "Image", "corner");
            nine->set(std::string(piece) + "OverImage", "corner");
        }
        config->table("buttons")->set("Box", nine);
        config->table("buttons")->set("Same", mv::record({{"imageSheet", "buttons.png"},
                                                          {"sheetInfo", "assets.Test.Buttons-sheet"},
                                                          {"defaultImage", "up"},
                                                          {"overImage", "up"}}));
    }
    // Hands out the table held in the configuration and not a copy, so tests can see whether the
    // code under test has written to it.
    mv::TablePtr styleOf(const char* name) { return config->table("buttons")->table(name); }
};

// Image names become frame numbers, and the sheet's name becomes a loaded sheet. The frame's 40 by
// 20 replaces the style's width in the result, but the style itself must keep 10, or later buttons
// would start from changed values.
TEST_F(StyledButtons, TwoFrameParamsAreACopySizedByTheDefaultFrame) {
    auto params = style->getButtonParamsForStyle("Green");
    EXPECT_EQ(params->get("defaultFrame"), mv::Value(1));
    EXPECT_EQ(params->get("overFrame"), mv::Value(2));
    EXPECT_EQ(params->get("width"), mv::Value(40));
    EXPECT_EQ(params->get("height"), mv::Value(20));
    EXPECT_TRUE(mvlibrary::style::imageSheetOf(params->get("sheet")));
    params->set("labelWidth", 7);
    EXPECT_EQ(styleOf("Green")->get("labelWidth"), mv::Value(100)) << "the style is not written";
    EXPECT_EQ(styleOf("Green")->get("width"), mv::Value(10));
}

// Unlike a two-frame style, a nine-slice one keeps its stated width of 40 and gets no default
// frame.
TEST_F(StyledButtons, NineSliceParamsNameEveryFrameAndAMissingNameStops) {
    auto params = style->getButtonParamsForStyle("Box");
    EXPECT_EQ(params->get("middleFrame"), mv::Value(3));
    EXPECT_EQ(params->get("bottomLeftOverFrame"), mv::Value(3));
    EXPECT_EQ(params->get("width"), mv::Value(40));
    EXPECT_TRUE(params->get("defaultFrame").isNil());

    // Works on a copy, since setting nil on the style itself would change the shared
    // configuration. The missing name then appears as "nil" in the message, while an unknown name
    // appears as written.
    auto onlyDefault = mvlibrary::table::copy(styleOf("Green"));
    onlyDefault->set("overImage", mv::Value());
    EXPECT_EQ(failure([&] { style->getButtonParamsForStyle(onlyDefault); }),
              "ERROR : MVStyle : Cant find button image frame\nnil");
    auto unknown = mvlibrary::table::copy(styleOf("Green"));
    unknown->set("overImage", "nope");
    EXPECT_EQ(failure([&] { style->getButtonParamsForStyle(unknown); }),
              "ERROR : MVStyle : Cant find button image frame\nnope");
    // Without sheet information there are no frames to look up, so the sheet value passes through
    // unchanged and no error is raised.
    auto noSheetInfo = mv::record({{"imageSheet", "whatever"}, {"label", "x"}});
    EXPECT_EQ(style->getButtonParamsForStyle(noSheetInfo)->get("sheet"), mv::Value("whatever"));
}

// The defaults for id and position are written into the caller's own table, so reusing it carries
// them along. The label width of 50 from the call beats the style's 100, but a width of 60 does
// not stretch the 40-wide frame.
TEST_F(StyledButtons, NewButtonWritesItsDefaultsAndTheCallWinsOverTheStyle) {
    auto options = mv::record({{"style", "Green"}, {"width", 60}, {"labelWidth", 50}, {"label", "GO"}});
    auto b = style->newButton(options);
    EXPECT_EQ(options->get("id"), mv::Value("bt"));
    EXPECT_EQ(options->get("x"), mv::Value(0));
    EXPECT_EQ(b->id, mv::Value("bt"));
    EXPECT_EQ(b->getLabel(), "GO");
    EXPECT_EQ(b->view()->width(), 40) << "frames keep their own size";
    EXPECT_DOUBLE_EQ(b->label()->width(), 50);
    EXPECT_DOUBLE_EQ(b->label()->x, 20) << "the style's left alignment is not the call's";
    EXPECT_EQ(b->x, 0);

    // With the same image for both conditions, a press must still leave the sprite on frame 1.
    auto same = style->newButton(mv::record({{"style", "Same"}, {"x", 100}, {"y", 100}}));
    engine.stage()->insert(same);
    touch("began", 100, 100);
    EXPECT_EQ(std::static_pointer_cast<platform::Sprite>(same->view())->frameNumber(), 1u);
}

// Here the order of precedence is the reverse of a single button's: the style's label width of 100
// beats the member's 50. The label's centre is then half of 100 plus 10 = 60. The member's width
// of 99 has no effect on the 40-wide frame.
TEST_F(StyledButtons, NewStateButtonTakesLabelBoxAndAlignmentFromTheStyleFirst) {
    auto entry = [](bool state) {
        return mv::record(
            {{"style", "Green"}, {"state", state}, {"labelWidth", 50}, {"width", 99}, {"label", "L"}});
    };
    // The value false and the index 2 name the same member, so both rounds expect identical
    // results.
    for (const mv::Value& initial : {mv::Value(false), mv::Value(2)}) {
        auto s = style->newStateButton(mv::record(
            {{"states", mv::list({entry(true), entry(false)})}, {"initialState", initial}, {"x", 7}}));
        EXPECT_EQ(s->currentStateIndex, 2u);
        EXPECT_EQ(s->x, 7);
        const auto member = s->buttons[1];
        EXPECT_DOUBLE_EQ(member->label()->width(), 100);
        EXPECT_DOUBLE_EQ(member->label()->x, 60) << "left: 50 + 10";
        EXPECT_EQ(member->view()->width(), 40);
        EXPECT_EQ(member->state, mv::Value(false));
    }
}

// ---------------------------------------------------------------------------------- level indicator

class LevelIndicators : public ButtonRig {
protected:
    mv::TablePtr marker() {
        auto ref = [](const char* name) {
            return mv::record(
                {{"name", name}, {"imageSheet", "buttons.png"}, {"sheetInfo", "assets.Test.Buttons-sheet"}});
        };
        return mv::record({{"emptyImage", ref("up")}, {"fullImage", ref("down")}});
    }
    // One marker description is appended n times on purpose: the indicator has to create separate
    // images from it for each marker. A null offset leaves the key out, so the indicator falls
    // back on its own spacing.
    std::shared_ptr<mvlibrary::LevelIndicator> make(int n, const mv::TablePtr& offset, double level) {
        auto levels = mv::table();
        const auto same = marker();
        for (int i = 0; i < n; ++i)
            levels->append(same);
        auto params = mv::record({{"levels", levels}, {"initialLevel", level}});
        if (offset) params->set("offset", offset);
        return mvlibrary::MVLevelIndicator::of(engine)->newDiscreteIndicator(params);
    }
    static std::vector<bool> full(const mvlibrary::LevelIndicator& li) {
        std::vector<bool> out;
        for (const auto& m : li.markers) {
            // Exactly one of a marker's two images may be visible at any level; this is checked on
            // each call, whatever the test itself looks at.
            EXPECT_NE(m->fullImage->isVisible, m->emptyImage->isVisible);
            out.push_back(m->fullImage->isVisible);
        }
        return out;
    }
};

// Levels are held between 0 and the number of markers: 7 fills all three and −1 fills none. Each
// case starts at level 1, so emptying the indicator has to switch a filled marker off again.
TEST_F(LevelIndicators, LevelsAreClampedAndFillTheFirstMarkers) {
    struct Case {
        double level;
        std::vector<bool> full;
    };
    for (const Case& c : std::vector<Case>{{2, {true, true, false}},
                                           {7, {true, true, true}},
                                           {-1, {false, false, false}},
                                           {0, {false, false, false}}}) {
        SCOPED_TRACE(c.level);
        auto li = make(3, nullptr, 1);
        li->setLevel(c.level);
        EXPECT_EQ(full(*li), c.full);
    }
    EXPECT_EQ(full(*make(3, nullptr, 1)), (std::vector<bool>{true, false, false})) << "initial level";
}

// A total width is shared over the gaps between markers: 30 over four markers gives 30 / 3 = 10. A
// single marker has no gap and stays at 0. An x or y offset is used as the step itself, but a
// total wins where both are given: height 10 over three markers gives 5, not 2.
TEST_F(LevelIndicators, StepsComeFromTheOffsetOrTheWholeWidth) {
    struct Case {
        int n;
        mv::TablePtr offset;
        std::vector<double> xs, ys;
    };
    const std::vector<Case> cases = {
        {4, mv::record({{"width", 30}}), {0, 10, 20, 30}, {0, 0, 0, 0}},
        {1, mv::record({{"width", 30}}), {0}, {0}},
        {3, mv::record({{"x", 7.5}}), {0, 7.5, 15}, {0, 0, 0}},
        {3, mv::record({{"y", 2}, {"height", 10}}), {0, 0, 0}, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        auto li = make(c.n, c.offset, 0);
        std::vector<double> xs, ys;
        for (const auto& m : li->markers) {
            xs.push_back(m->x);
            ys.push_back(m->y);
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
    }
    auto li = make(2, nullptr, 2);
    EXPECT_NE(li->markers[0]->fullImage, li->markers[1]->fullImage) << "separate images per marker";
    EXPECT_EQ(li->markers[0]->indexOf(li->markers[0]->fullImage.get()), 1) << "full above empty";
    // No parameters at all still gives a usable indicator. With zero markers the upper limit is 0,
    // so a level of 3 becomes 0.
    auto empty = mvlibrary::MVLevelIndicator::of(engine)->newDiscreteIndicator(nullptr);
    EXPECT_EQ(empty->numChildren(), 0u);
    empty->setLevel(3);
    EXPECT_EQ(empty->level(), 0);
}

}  // namespace

namespace {

class DepressedButtons : public ButtonRig {};

// Releasing by this call must undo the pressed look and free touch 1 without counting as a tap. It
// is tried once through the global, with an explicit phase and a button, and once directly on a
// state button with the phase left to its default.
TEST_F(DepressedButtons, APressedButtonIsReleasedWithoutItsReleaseCallback) {
    int released = 0;
    auto count = [&](mv::Args) -> mv::Value {
        ++released;
        return {};
    };
    auto b = onStage(twoFrame({{"onRelease", count}}));
    touch("began", 100, 100);
    ASSERT_EQ(b->pressedState(), "over");
    engine.globals().get("depressButton")(mv::Value(b), "ended");
    EXPECT_EQ(b->pressedState(), "default");
    EXPECT_FALSE(b->hasFocus());
    EXPECT_FALSE(engine.input().focus(1));
    EXPECT_EQ(released, 0) << "the touch lands far below the button";
    // The global warns that it is deprecated, and the count shows that one call prints the message
    // once.
    EXPECT_EQ(
        printedCount("WARNING : MVUtil : depressButton - depressButton is deprecated, use button:loseFocus() "
                     "instead"),
        1u);

    // A state button: each member gets the touch; the default phase only moves it away.
    auto states = mv::list({twoFrame({{"state", true}}), twoFrame({{"state", false}})});
    // No initial state is given, yet the first member is the one that reacts to the touch.
    auto s = mvlibrary::MVStateButton::of(engine)->newButton(mv::record({{"states", states}}));
    engine.stage()->insert(s);
    s->x = s->y = 200;
    touch("began", 200, 200);
    ASSERT_EQ(s->buttons[0]->pressedState(), "over");
    mvlibrary::depressButton(engine, *s);
    EXPECT_EQ(s->buttons[0]->pressedState(), "default");
    EXPECT_FALSE(engine.input().focus(1)) << "the stage's focus is released";
}

}  // namespace
