// The loading bar, animated label, popup, radio buttons, timed button and tab view.

#include "mvlibrary/ui/ButtonRig.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/widgets/MVAnimatedLabel.h"
#include "mvlibrary/widgets/MVLoadingBar.h"
#include "mvlibrary/widgets/MVPopUp.h"
#include "mvlibrary/widgets/MVRadioButtons.h"
#include "mvlibrary/widgets/MVTabView.h"
#include "mvlibrary/widgets/MVTimedButton.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::LoadingBar;
namespace fs = std::filesystem;

// Adds a "Green" button style to the sheet before any test body runs, so controls can name it as a
// string. The helpers build option tables for the controls, and time passes through frames.
class OlderControls : public ButtonRig {
protected:
    OlderControls() {
        config->table("buttons")->set("Green", mv::record({{"imageSheet", "buttons.png"},
                                                           {"sheetInfo", "assets.Test.Buttons-sheet"},
                                                           {"defaultImage", "up"},
                                                           {"overImage", "down"}}));
    }
    // An ImageRef that makes a w × h rectangle.
    static mv::Value rect(double w, double h) {
        return mv::Value(
            [w, h](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(w, h)); });
    }
    // Fills in one 100 x 10 fill when the options bring none. If the caller supplies fillImages,
    // fillSpeed and animation have no effect. The table passed in is changed and must not be null.
    std::shared_ptr<LoadingBar> bar(mv::TablePtr o, double fillSpeed = 0.1, mv::Value animation = {}) {
        auto entry = mv::record({{"image", rect(100, 10)}, {"speed", fillSpeed}});
        // Left unset when no animation is given, so that one set for the whole bar can apply to
        // the fill.
        if (!animation.isNil()) entry->set("animation", animation);
        if (!o->has("fillImages")) o->set("fillImages", mv::list({entry}));
        return mvlibrary::MVLoadingBar::of(engine)->newBar(o);
    }
    void frames(int n) { engine.runFrames(n); }
    // With a log, releasing the button appends its label. The log is held by pointer and must live
    // as long as the button can be released; the label is copied into the callback.
    mv::TablePtr state(const char* label, std::vector<std::string>* log = nullptr) {
        auto s = mv::record({{"style", "Green"}, {"label", label}});
        if (log)
            s->set("onRelease", mv::Value([log, l = std::string(label)](mv::Args) -> mv::Value {
                       log->push_back(l);
                       return mv::Value();
                   }));
        return s;
    }
};

// ------------------------------------------------------------------------------ loading bar

TEST_F(OlderControls, LoadingBarFractionsOfValues) {
    struct Case {
        double value, percent, x;
    };
    // The range runs from 0 to 100. The fraction is the size of the value over the range, so -50
    // fills half, and it is not capped: 150 gives 1.5 and pushes the fill to -100 + 1.5 * 100 =
    // 50. The value itself is kept as given, sign included.
    const std::vector<Case> cases = {
        {0, 0, -100}, {50, 0.5, -50}, {100, 1, 0}, {-50, 0.5, -50}, {150, 1.5, 50},
    };
    auto b = bar(mv::table());
    for (const Case& c : cases) {
        bool done = false;
        // Without animation the completion runs before setValue returns, so no frames are needed.
        b->setValue(c.value, false, [&] { done = true; });
        EXPECT_TRUE(done) << c.value;
        EXPECT_DOUBLE_EQ(b->percent, c.percent) << c.value;
        EXPECT_DOUBLE_EQ(b->fills[0].image->x, c.x) << c.value;
        EXPECT_DOUBLE_EQ(b->value, c.value);
    }
}

// With equal limits there is no range to divide by, so any value counts as empty. The value is
// stored as 0 and not as the 80 passed in.
TEST_F(OlderControls, LoadingBarWithAnEmptyRangeEmptiesAtOnceAndCallsNoCompletion) {
    auto b = bar(mv::record({{"minValue", 5}, {"maxValue", 5}}));
    // Fills the bar first, so that the emptying can be seen in the position.
    b->setPercent(1);
    ASSERT_DOUBLE_EQ(b->fills[0].image->x, 0);
    for (const bool animated : {true, false}) {
        int done = 0;
        b->setValue(80, animated, [&] { ++done; });
        engine.runFrames(40);
        EXPECT_EQ(done, 0) << "the completion is not used, animated " << animated;
        EXPECT_DOUBLE_EQ(b->value, 0);
        EXPECT_DOUBLE_EQ(b->percent, 0);
        EXPECT_DOUBLE_EQ(b->fills[0].image->x, -100) << "empty at once";
    }
}

TEST_F(OlderControls, LoadingBarFillAnimationsInBothOrientations) {
    struct Case {
        const char* animation;
        double ox, oy;
        double percent;
        double x, y, xScale, yScale;
    };
    // Moving shifts the fill against its orientation by the part still missing: for (0, -1) at 0.5
    // that is 10 * 0.5 = 5 downwards. Scaling changes just the oriented axis and stops at 0.001
    // instead of 0. A negative orientation scales by the remainder, so the full bar has the
    // smallest scale.
    const std::vector<Case> cases = {
        {"kLoadingBarAnimationMove", 1, 0, 0, -100, 0, 1, 1},
        {"kLoadingBarAnimationMove", 1, 0, 1, 0, 0, 1, 1},
        {"kLoadingBarAnimationMove", -1, 0, 0, 100, 0, 1, 1},
        {"kLoadingBarAnimationMove", 0, 1, 0, 0, -10, 1, 1},
        {"kLoadingBarAnimationMove", 0, -1, 0.5, 0, 5, 1, 1},
        {"kLoadingBarAnimationScale", 1, 0, 0, 0, 0, 0.001, 1},
        {"kLoadingBarAnimationScale", 1, 0, 1, 0, 0, 1, 1},
        {"kLoadingBarAnimationScale", -1, 0, 0, 0, 0, 1, 1},
        {"kLoadingBarAnimationScale", -1, 0, 1, 0, 0, 0.001, 1},
        {"kLoadingBarAnimationScale", 0, 1, 0, 0, 0, 1, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " " + std::to_string(c.ox) + "," + std::to_string(c.oy) +
                     " " + std::to_string(c.percent));
        auto b = bar(mv::record(
            {{"orientation", mv::record({{"x", c.ox}, {"y", c.oy}})}, {"animation", c.animation}}));
        b->setPercent(c.percent);
        const auto& image = *b->fills[0].image;
        EXPECT_NEAR(image.x, c.x, 1e-9);
        EXPECT_NEAR(image.y, c.y, 1e-9);
        EXPECT_NEAR(image.xScale, c.xScale, 1e-9);
        EXPECT_NEAR(image.yScale, c.yScale, 1e-9);
        b->removeSelf();
    }
}

// Two fills with different speeds share one completion. It must wait for the slower and run once,
// not once for each fill.
TEST_F(OlderControls, LoadingBarAnimatesAtItsSpeedAndCompletesOnceAfterTheSlowestFill) {
    auto slow = mv::record({{"image", rect(100, 10)}, {"speed", 0.1}});  // 100 units in 1000 ms
    auto scaling = mv::record({{"image", rect(100, 10)},
                               {"speed", 0.2},
                               {"animation", std::string(mvlibrary::kLoadingBarAnimationScale)}});
    auto b = bar(mv::record({{"fillImages", mv::list({slow, scaling})}}));
    int done = 0;
    b->setValue(100, true, [&] { ++done; });
    frames(30);  // 500 ms
    EXPECT_NEAR(b->fills[0].image->x, -50, 2);
    EXPECT_EQ(done, 0);
    // Together 62 frames, a little over the 1000 ms of the slow fill, so a rounding of the last
    // frame does not matter.
    frames(32);
    EXPECT_DOUBLE_EQ(b->fills[0].image->x, 0);
    EXPECT_DOUBLE_EQ(b->fills[1].image->xScale, 1);
    EXPECT_EQ(done, 1);
    frames(10);
    EXPECT_EQ(done, 1);
}

// Speed 0 means no travel time: although an animation is asked for, the fill is in place and the
// completion has run before any frame. At 75 the position is -100 + 75 = -25.
TEST_F(OlderControls, LoadingBarFillWithoutSpeedArrivesAtOnce) {
    auto b = bar(mv::table(), 0);
    int done = 0;
    b->setValue(75, true, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(b->fills[0].image->x, -25);
}

// Stopping drops the completion as well as the movement; the fill stays between empty and full.
TEST_F(OlderControls, LoadingBarStopLeavesTheFillsWhereTheyAre) {
    auto b = bar(mv::table());
    int done = 0;
    b->setValue(100, true, [&] { ++done; });
    frames(30);
    b->stop();
    const double x = b->fills[0].image->x;
    frames(60);
    EXPECT_DOUBLE_EQ(b->fills[0].image->x, x);
    EXPECT_GT(x, -100);
    EXPECT_LT(x, 0);
    EXPECT_EQ(done, 0);
}

TEST_F(OlderControls, LoadingBarFunctionAnimationReportsThroughDone) {
    mv::Value done;
    auto b = bar(mv::table(), 0.1, mv::Value([&done](mv::Args a) -> mv::Value {
                     // The fifth argument is the function that the custom animation must call when
                     // it has finished. The test keeps it, so it can show that the completion
                     // waits for that call.
                     done = mv::arg(a, 4);
                     return mv::Value();
                 }));
    int completed = 0;
    b->setPercent(0.3, true, [&] { ++completed; });
    EXPECT_EQ(completed, 0);
    ASSERT_TRUE(done.isFunction());
    done();
    EXPECT_EQ(completed, 1);
}

// --------------------------------------------------------------------------- animated label

TEST_F(OlderControls, AnimatedLabelRisesGrowsFadesAndCallsBackOnce) {
    auto plain = mv::record({{"color", mv::list({1, 1, 1, 1})}, {"size", 14}});
    auto label = mvlibrary::MVAnimatedLabel::of(engine)->newLabel(mv::record(
        {{"label", "+100"}, {"defaultStyle", plain}, {"shadowStyle", plain}, {"x", 100}, {"y", 100}}));
    ASSERT_TRUE(label->shadow);
    // The shadow is the first child and so is drawn beneath the text, one unit to the left and one
    // down.
    EXPECT_EQ(label->child(0), label->shadow);
    EXPECT_DOUBLE_EQ(label->shadow->x, -1);
    EXPECT_DOUBLE_EQ(label->shadow->y, 1);
    int first = 0, second = 0;
    label->play(mv::Value([&first](mv::Args) -> mv::Value { return ++first, mv::Value(); }));
    frames(15);
    // A second play cancels the first animation and starts from where the label stands.
    label->play(mv::Value([&second](mv::Args) -> mv::Value { return ++second, mv::Value(); }));
    const double startY = label->y;
    EXPECT_LT(startY, 100);
    frames(40);
    // Replacing a running animation drops its callback for good, unlike stop, which calls it.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The rise of 20 is measured from where the second play began, not from the original 100.
    EXPECT_DOUBLE_EQ(label->y, startY - 20);
    EXPECT_DOUBLE_EQ(label->alpha, 0);
    EXPECT_DOUBLE_EQ(label->xScale, 1.2);
    // The animation has already ended, so stopping now must not call back a second time.
    label->stop();
    EXPECT_EQ(second, 1);
}

// Stopping freezes the label as it stands and calls back at once; further frames neither fade it
// nor call again.
TEST_F(OlderControls, AnimatedLabelStoppedHalfwayStaysHalfFaded) {
    auto label = mvlibrary::MVAnimatedLabel::of(engine)->newLabel(mv::record(
        {{"label", "x"}, {"defaultStyle", mv::record({{"size", 14}, {"color", mv::list({1, 1, 1})}})}}));
    int called = 0;
    label->play(mv::Value([&called](mv::Args) -> mv::Value { return ++called, mv::Value(); }));
    frames(15);
    label->stop();
    EXPECT_EQ(called, 1);
    const double alpha = label->alpha;
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 1);
    frames(40);
    EXPECT_DOUBLE_EQ(label->alpha, alpha);
    EXPECT_EQ(called, 1);
}

// ------------------------------------------------------------------------------------- popup

TEST_F(OlderControls, PopUpTakesEveryTouchAndClosesInOrder) {
    std::vector<std::string> order;
    engine.modules().define("Popups.Test", [&order](platform::Engine& e) {
        return mv::Value(mvlibrary::PopUpModule::from([&order, &e](const mv::Value& params) {
            auto r = e.display().newRect(240, 160, 50, 50);
            EXPECT_EQ(params, mv::Value("hello"));
            // A weak pointer lets the clean callback tell whether the content is still there
            // without keeping it alive itself.
            std::weak_ptr<platform::Rect> weak = r;
            return mvlibrary::PopUp{
                r, [&order, weak] {
                    order.push_back(weak.lock() && weak.lock()->onStage() ? "clean on stage" : "clean gone");
                }};
        }));
    });
    int below = 0;
    auto under = engine.display().newRect(20, 20, 30, 30);
    under->addEventListener("touch", mv::Value([&below](mv::Args) -> mv::Value { return ++below, true; }));
    const auto popups = mvlibrary::MVPopUp::of(engine);
    popups->openPopUp("Popups.Test", "hello");
    ASSERT_TRUE(popups->popUp());
    // The point lies outside the 50 x 50 content, so it is the underlay that takes the touch
    // before the rectangle below can.
    EXPECT_TRUE(touch("began", 20, 20));
    touch("ended", 20, 20);
    EXPECT_EQ(below, 0);
    // Opening over an open popup closes it first: one underlay at a time.
    popups->openPopUp("Popups.Test", "hello");
    EXPECT_EQ(order, (std::vector<std::string>{"clean on stage"}));
    // Held weakly, because a shared pointer here would keep the underlay alive and it could not
    // expire.
    std::weak_ptr<platform::Rect> underlay = popups->underlay();
    popups->closePopUp([&] { order.push_back(underlay.expired() ? "run after underlay" : "run too early"); });
    EXPECT_EQ(order, (std::vector<std::string>{"clean on stage", "clean on stage", "run after underlay"}));
    touch("began", 20, 20);
    EXPECT_EQ(below, 1);
    int ran = 0;
    // With no popup open the callback still runs, at once, so callers can rely on it in both
    // cases.
    popups->closePopUp([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

// Covers two failures with the same outcome: a module that makes an empty popup, and a name under
// which no module is defined. Both print the message once and leave no child or underlay on the
// stage.
TEST_F(OlderControls, PopUpOfAnUnloadablePathLeavesNothing) {
    engine.modules().define("Popups.Empty", [](platform::Engine&) {
        return mv::Value(mvlibrary::PopUpModule::from([](const mv::Value&) { return mvlibrary::PopUp{}; }));
    });
    const auto popups = mvlibrary::MVPopUp::of(engine);
    const std::size_t children = engine.stage()->numChildren();
    for (const char* name : {"Popups.Empty", "Popups.Nowhere"}) {
        popups->openPopUp(name);
        EXPECT_EQ(printedCount(std::string("Module ") + name + " must return a table object"), 1u);
        EXPECT_EQ(engine.stage()->numChildren(), children);
        EXPECT_FALSE(popups->underlay());
    }
}

// ----------------------------------------------------------------------------- radio buttons

TEST_F(OlderControls, RadioButtonsSelectOneAtATime) {
    std::vector<std::string> log, own;
    auto params = mv::table();
    for (const char* n : {"1", "2", "3"})
        params->append(mv::list({state(n, &own), state(n)}));
    auto radio = mvlibrary::MVRadioButtons::of(engine)->newRadioButtons(mv::record(
        {{"buttonsParams", params},
         {"onSelectButton", mv::Value([&log](mv::Args a) -> mv::Value {
              return log.push_back("select " + std::to_string(int(mv::arg(a, 1).number()))), mv::Value();
          })},
         {"onDeselectButton", mv::Value([&log](mv::Args a) -> mv::Value {
              return log.push_back("deselect " + std::to_string(int(mv::arg(a, 1).number()))), mv::Value();
          })}}));
    ASSERT_EQ(radio->buttons.size(), 3u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(radio->selectedButtonsCount(), 1u);
    const std::vector<double> xs = {0, 100, 200};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(radio->buttons[i]->x, xs[i]);
    radio->x = 100;
    radio->y = 100;
    // A tap on the selected one: refused, its own release still runs.
    touch("began", 100, 100);
    touch("ended", 100, 100);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(own, (std::vector<std::string>{"1"}));
    // A tap on the third.
    touch("began", 300, 100);
    touch("ended", 300, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"deselect 1", "select 3"}));
    EXPECT_TRUE(mvlibrary::RadioButtons::isSelected(*radio->buttons[2]));
    EXPECT_EQ(radio->selectedButtonsCount(), 1u);
    log.clear();
    radio->selectButton(3);
    EXPECT_EQ(log, (std::vector<std::string>{"deselect 3", "select 3"}));
    // The second argument forces the deselection and is what allows the group to have no selected
    // button.
    radio->deselectButton(3, true);
    EXPECT_EQ(radio->selectedButtonsCount(), 0u);
}

TEST_F(OlderControls, RadioButtonsAreNamedByTheButtonItselfAsByItsIndex) {
    std::vector<std::string> log;
    auto params = mv::table();
    for (const char* n : {"1", "2", "3"})
        params->append(mv::list({state(n), state(n)}));
    // Both callbacks get the button first and its index, counted from 1, second. The record marks
    // any call whose first argument is not a button, so a wrong argument would fail the
    // comparison.
    auto record = [&log](const char* what) {
        return mv::Value([&log, what](mv::Args a) -> mv::Value {
            const auto button = mv::arg(a, 0).as<mvlibrary::StateButton>();
            return log.push_back(std::string(what) + " " + std::to_string(int(mv::arg(a, 1).number())) +
                                 (button ? "" : " without its button")),
                   mv::Value();
        });
    };
    auto radio = mvlibrary::MVRadioButtons::of(engine)->newRadioButtons(
        mv::record({{"buttonsParams", params},
                    {"onSelectButton", record("select")},
                    {"onDeselectButton", record("deselect")}}));
    radio->selectButton(*radio->buttons[1]);
    EXPECT_EQ(log, (std::vector<std::string>{"deselect 1", "select 2"}));
    EXPECT_TRUE(mvlibrary::RadioButtons::isSelected(*radio->buttons[1]));
    log.clear();
    radio->deselectButton(*radio->buttons[1]);
    EXPECT_TRUE(log.empty()) << "the only selected one stays without force";
    radio->deselectButton(*radio->buttons[1], true);
    EXPECT_EQ(log, (std::vector<std::string>{"deselect 2"}));
    log.clear();
    // A button of another group names no member.
    auto other = mvlibrary::MVRadioButtons::of(engine)->newRadioButtons(
        mv::record({{"buttonsParams", mv::list({mv::list({state("x"), state("x")})})}}));
    // The other group's button is also its first, so going by position alone would wrongly select
    // button 1 here. The call must change nothing and call nothing.
    radio->selectButton(*other->buttons[0]);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(radio->selectedButtonsCount(), 0u);
}

TEST_F(OlderControls, RadioButtonsWithAnInitialIndexOutOfRangeSelectNone) {
    // Valid indices are 1 to 3, so these are the values just outside each end. Starting with none
    // selected does not block a later tap.
    for (double initial : {0.0, 4.0}) {
        auto params = mv::table();
        for (const char* n : {"1", "2", "3"})
            params->append(mv::list({state(n), state(n)}));
        auto radio = mvlibrary::MVRadioButtons::of(engine)->newRadioButtons(
            mv::record({{"buttonsParams", params}, {"initialIndex", initial}}));
        EXPECT_EQ(radio->selectedButtonsCount(), 0u);
        radio->x = 100;
        radio->y = 100;
        touch("began", 200, 100);
        touch("ended", 200, 100);
        EXPECT_TRUE(mvlibrary::RadioButtons::isSelected(*radio->buttons[1]));
        // Takes the group off the stage, so that the tap of the next round meets the new one.
        radio->removeSelf();
    }
}

// ------------------------------------------------------------------------------ timed button

class TimedButtons : public OlderControls {
protected:
    // The mask has to exist in the resource folder before make names it.
    TimedButtons() {
        fixtures::writePng(fs::path(resources.path()) / "mask.png", 40, 40,
                           [](int, int) { return fixtures::kWhite; });
    }
    // Adds the buttons, a 30 x 40 fill and the mask to the table passed in, replacing entries of
    // the same names.
    std::shared_ptr<mvlibrary::TimedButton> make(mv::TablePtr extra = mv::table()) {
        extra->set("enabledButtonParams", state("on"));
        extra->set("disabledButtonParams", state("off"));
        extra->set("fillImage", rect(30, 40));
        extra->set("fillMask", "mask.png");
        return mvlibrary::MVTimedButton::of(engine)->newButton(extra);
    }
    // Both signs must agree: the button is in its first state and the fill is hidden. A button
    // caught between the two counts as not enabled.
    static bool enabled(const mvlibrary::TimedButton& b) {
        return b.button->currentStateIndex == std::optional<std::size_t>(1) && !b.fillGroup->isVisible;
    }
};

TEST_F(TimedButtons, FillStartsShiftedByItsSizePerOrientation) {
    struct Case {
        mv::TablePtr orientation;
        double x, y;
    };
    // The start is the final place moved back by the size along the orientation. The final place
    // is x 0 and y -50, so (0, 1) starts at -50 - 40 = -90 and x -1 starts at 0 + 30 = 30. A
    // missing y falls back to -1, which gives -50 + 40 = -10.
    const std::vector<Case> cases = {
        {mv::table(), 0, -10},               // 40 high: below by its height
        {mv::record({{"x", 1}}), -30, -10},  // y still -1
        {mv::record({{"x", -1}, {"y", 0}}), 30, -50},
        {mv::record({{"x", 0}, {"y", 1}}), 0, -90},
    };
    for (const Case& c : cases) {
        auto o = mv::table();
        // An empty table here means that no orientation is passed at all, which tests the default.
        if (c.orientation->has("x")) o->set("orientation", c.orientation);
        auto b = make(o);
        EXPECT_DOUBLE_EQ(b->initialX, c.x);
        EXPECT_DOUBLE_EQ(b->initialY, c.y);
        EXPECT_DOUBLE_EQ(b->finalY, -50);
        EXPECT_TRUE(enabled(*b));
        b->removeSelf();
    }
}

TEST_F(TimedButtons, DelayRisesTheFillAndEnablesAfterTheDelay) {
    auto b = make();
    b->delay();
    EXPECT_FALSE(enabled(*b));
    EXPECT_DOUBLE_EQ(b->image->y, -10);
    frames(30);
    // Half of the 1000 ms has passed, so the fill is midway between -10 and -50. The tolerance
    // covers a frame or so of movement.
    EXPECT_NEAR(b->image->y, -30, 1.5);
    // Had this call started the delay again, the button would still be disabled 32 frames later.
    b->delay();  // ignored while disabled
    frames(32);
    EXPECT_TRUE(enabled(*b));
    b->restore();  // ignored while enabled
    EXPECT_TRUE(enabled(*b));
}

TEST_F(TimedButtons, PauseHoldsStopKeepsDisabled) {
    auto b = make();
    b->delay();
    frames(30);
    b->pause();
    const double y = b->image->y;
    frames(60);
    EXPECT_DOUBLE_EQ(b->image->y, y);
    EXPECT_FALSE(enabled(*b));
    // Resuming runs the half that was left, about 30 frames, and not the whole delay.
    b->resume();
    frames(32);
    EXPECT_TRUE(enabled(*b));
    b->delay();
    frames(10);
    // A stopped delay does not finish by itself, however many frames pass; restore is needed to
    // enable the button.
    b->stop();
    frames(80);
    EXPECT_FALSE(enabled(*b));
    EXPECT_TRUE(b->fillGroup->isVisible);
    b->restore();
    EXPECT_TRUE(enabled(*b));
}

// An early restore must also cancel the running fill, or its end would enable the button in the
// middle of the next delay.
TEST_F(TimedButtons, ANewDelayAfterAnEarlyRestoreRunsItsWholeTime) {
    auto b = make();
    b->delay();
    frames(30);
    b->restore();
    EXPECT_TRUE(enabled(*b));
    frames(20);  // the first fill would end 10 frames into the next delay
    b->delay();
    // Past the 10 frames at which the first fill would have ended, yet short of the 60 that the
    // new delay takes.
    frames(40);
    EXPECT_FALSE(enabled(*b));
    frames(22);
    EXPECT_TRUE(enabled(*b));
}

// ---------------------------------------------------------------------------------- tab view

TEST_F(OlderControls, TabViewPlacesTabsAndSwapsContent) {
    std::vector<std::string> log;
    std::vector<std::shared_ptr<platform::Rect>> contents;
    auto entries = mv::table();
    for (const char* n : {"A", "B", "C"})
        entries->append(mv::record({{"label", n}, {"defaultStyle", "Green"}, {"selectedStyle", "Green"}}));
    auto view = mvlibrary::MVTabView::of(engine)->newTabView(
        mv::record({{"buttons", entries},
                    {"buttonOffset", mv::record({{"x", 4}})},
                    {"buttonViewParams", mv::record({{"y", 0}})},
                    {"contentViewParams", mv::record({{"y", 50}})},
                    {"contentCallback", mv::Value([&](mv::Args a) -> mv::Value {
                         const int i = int(mv::arg(a, 0).number());
                         log.push_back("ask " + std::to_string(i));
                         // Returning nil before the push keeps contents to the pieces really
                         // handed over, so contents[1] belongs to tab 2.
                         if (i == 3) return mv::Value();
                         auto r = std::make_shared<platform::Rect>(10, 10);
                         contents.push_back(r);
                         return mv::Value(r);
                     })},
                    {"callbacks", mv::record({{"onInsert", mv::Value([&](mv::Args) -> mv::Value {
                                                   return log.push_back("insert"), mv::Value();
                                               })},
                                              {"onRemove", mv::Value([&](mv::Args) -> mv::Value {
                                                   return log.push_back("remove"), mv::Value();
                                               })}})}}));
    ASSERT_EQ(view->buttons.size(), 3u);
    const std::vector<double> xs = {0, 44, 88};  // 40 wide, 4 apart
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(view->buttons[i]->x, xs[i]);
    EXPECT_EQ(log, (std::vector<std::string>{"ask 1", "insert"}));
    EXPECT_EQ(view->buttons[0]->currentState, mv::Value(true));
    EXPECT_EQ(view->getContent(), contents[0]);
    // The view changes the anchor of the content it is given; the callback left it untouched.
    EXPECT_DOUBLE_EQ(view->getContent()->anchorX, 0);
    log.clear();
    view->x = 100;
    view->y = 100;
    // Tab 2 spans 144 to 184, being 44 from the view's x of 100 and 40 wide, so 164 is its middle.
    touch("began", 164, 110);  // tab 2
    touch("ended", 164, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"ask 2", "remove", "insert"}));
    EXPECT_EQ(view->buttons[1]->currentState, mv::Value(true));
    EXPECT_EQ(view->buttons[0]->currentState, mv::Value(false));
    // The test still holds the old rectangle, so this checks that it was taken off the display and
    // not just released.
    EXPECT_TRUE(contents[0]->removed());
    log.clear();
    touch("began", 164, 110);  // the selected tab does nothing
    touch("ended", 164, 110);
    EXPECT_TRUE(log.empty());
    touch("began", 208, 110);  // tab 3 has no content: nothing changes
    touch("ended", 208, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"ask 3"}));
    EXPECT_EQ(view->buttons[1]->currentState, mv::Value(true));
    EXPECT_EQ(view->getContent(), contents[1]);
}

// The starting index goes to the content callback even when no tab has that number. The content is
// shown, and the one tab stays unselected.
TEST_F(OlderControls, TabViewInitialIndexOutsideTheTabsStillAsks) {
    auto entries =
        mv::list({mv::record({{"label", "A"}, {"defaultStyle", "Green"}, {"selectedStyle", "Green"}})});
    auto view = mvlibrary::MVTabView::of(engine)->newTabView(
        mv::record({{"buttons", entries},
                    {"initialContentIndex", 5},
                    {"contentCallback", mv::Value([](mv::Args) -> mv::Value {
                         return mv::Value(std::make_shared<platform::Rect>(10, 10));
                     })}}));
    EXPECT_TRUE(view->getContent());
    EXPECT_EQ(view->buttons[0]->currentState, mv::Value(false));
}

}  // namespace
