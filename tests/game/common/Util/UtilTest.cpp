/*
 * Checks the Util helpers one by one against a bare engine, without the game's entry sequence.
 * Layout helpers are judged by the positions, scales and paints of the objects they build. The
 * tween and timer helpers work on a scope object that carries the engine's controls, and running a
 * set number of frames stands in for time. Failures are compared by message, so rewording an error
 * in Util breaks tests here.
 */
#include "game/common/Util/Util.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"
#include "support/Printed.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Util = game::Util;

namespace {

// Only mv::Error is caught; any other exception goes on to fail the test. A call that does not
// throw gives an empty string, which matches none of the expected messages.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const mv::Error& e) {
        return e.what();
    }
    return {};
}

// Carries what the skippable helpers need of a scope: the timer and transition controls, bound to
// one engine on construction, and the store of pending callbacks.
struct Scope : mv::Object,
               mvlibrary::TimerControls,
               mvlibrary::TransitionControls,
               Util::SkippableTimerScope {
    explicit Scope(platform::Engine& engine) {
        addTimerControlsToTable(mvlibrary::timersOf(engine));
        addTransitionControlsToTable(mvlibrary::transitionsOf(engine));
    }
};

class UtilTest : public ::testing::Test {
protected:
    // Declared first because the two members below are built from it; it is also destroyed after
    // them.
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    std::shared_ptr<Scope> scope = std::make_shared<Scope>(engine);
};

TEST_F(UtilTest, FixScaleMultipliesBothScalesByTheArtScale) {
    auto image = engine.display().newRect(0, 0, 10, 10);
    Util::fixScale(*image);
    // The second call tells multiplying from assigning: the factor is 1.25, and 1.25 * 1.25 =
    // 1.5625, where assigning would leave 1.25.
    Util::fixScale(*image);
    EXPECT_DOUBLE_EQ(image->xScale, 1.5625);
    EXPECT_DOUBLE_EQ(image->yScale, 1.5625);
}

struct Hud final : mv::Object, Util::MethodObserver {
    std::vector<double> scores;
    // Returning false says that there is no such method, which the listener turns into its error;
    // true means handled, with the answer in `result`.
    bool callMethod(std::string_view name, mv::Args args, mv::Value& result) override {
        if (name != "onScore") return false;
        scores.push_back(mv::arg(args, 0).number());
        result = "shown";
        return true;
    }
};

TEST_F(UtilTest, AMethodListenerCallsTheMethodOfEachCallsObserverByName) {
    auto centre = mvlibrary::NotificationCentre::newCentre();
    // The observer bound here is a mere string without methods, so a call that works must have
    // used the observer passed with it.
    const mv::Value listener = Util::makeMethodListener(mv::Value("unused"), "onScore");
    auto hud = std::make_shared<Hud>();
    std::vector<std::string> calls;
    auto record = mv::table();
    record->set("onScore", [&calls, record](mv::Args a) {
        EXPECT_EQ(mv::arg(a, 0), mv::Value(record)) << "the record comes first";
        calls.push_back("first " + mv::arg(a, 1).toString());
    });
    centre->registerListener("kScore", mv::Value(hud), listener);
    centre->registerListener("kScore", mv::Value(record), listener);

    const mv::Value five = 5;
    auto results = centre->notify("kScore", mv::Args(&five, 1));
    EXPECT_EQ(hud->scores, (std::vector<double>{5}));
    // Results come in order of registration, so the Hud's answer is first. The record's method
    // returns nothing, hence only one result is required.
    ASSERT_GE(results->length(), 1u);
    EXPECT_EQ(results->items()[0], mv::Value("shown"));

    // Looked up on each call: a replaced method is the one that runs.
    record->set("onScore", [&calls](mv::Args a) { calls.push_back("second " + mv::arg(a, 1).toString()); });
    // The Hud is still registered and hears this one too, so from here on its scores hold two
    // fives.
    centre->notify("kScore", mv::Args(&five, 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 5", "second 5"}));

    const mv::Value missing = Util::makeMethodListener({}, "onLevel");
    // Called by hand with the arguments a centre would give: observer, centre, then the
    // notification's values. The Hud refuses the name and the record below has no such entry; both
    // must end in the same error.
    EXPECT_EQ(failure([&] { missing(mv::Value(hud), mv::Value(centre), 1); }),
              "ERROR : Util : makeMethodListener - the observer has no method \"onLevel\"");
    EXPECT_EQ(failure([&] { missing(mv::Value(record), mv::Value(centre), 1); }),
              "ERROR : Util : makeMethodListener - the observer has no method \"onLevel\"");
    record->set("onScore", mv::Value());  // breaks the record's cycle through its method
}

TEST_F(UtilTest, AVerticalGradientStacksItsRowsAboutItsOrigin) {
    auto sky = mv::list({0.2, 0.4, 1, 1});
    auto config = mv::record(
        {{"width", 100},
         {"heights", mv::list({10, 30})},
         {"colors",
          mv::list({mv::record({{"top", mv::list({1, 1, 1, 1})}, {"bottom", mv::list({1, 1, 1, 1})}}),
                    mv::record({{"top", sky}, {"bottom", mv::list({0, 0, 0, 1})}})})}});
    auto gradient = Util::newVerticalGradient(engine, config);
    EXPECT_EQ(gradient->config, config);
    ASSERT_EQ(gradient->numChildren(), 2u);
    auto first = std::dynamic_pointer_cast<platform::Rect>(gradient->child(0));
    auto second = std::dynamic_pointer_cast<platform::Rect>(gradient->child(1));
    // The rows take 10 + 30 = 40 units, from -20 to 20. Each y is a row's middle: -20 + 5 = -15
    // for the first and -10 + 15 = 5 for the second.
    EXPECT_EQ(first->y, -15);
    EXPECT_EQ(second->y, 5);
    EXPECT_EQ(first->width(), 100);
    EXPECT_EQ(first->paint, nullptr) << "equal colours in separate lists fill solid";
    EXPECT_EQ(first->fillColor, (platform::Color{1, 1, 1, 1}));
    auto paint = std::dynamic_pointer_cast<platform::GradientPaint>(second->paint);
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->direction, platform::GradientDirection::Down);
    EXPECT_EQ(paint->to, (platform::Color{0, 0, 0, 1}));

    // Each config breaks the format in its own way: no width, two heights for one colour entry,
    // and no heights with an empty colour list.
    for (const mv::TablePtr& bad :
         {mv::record({{"heights", mv::list({1})}, {"colors", mv::list({mv::table()})}}),
          mv::record({{"width", 1}, {"heights", mv::list({1, 2})}, {"colors", mv::list({mv::table()})}}),
          mv::record({{"width", 1}, {"colors", mv::list({})}})}) {
        EXPECT_EQ(failure([&] { Util::newVerticalGradient(engine, bad); }),
                  "Warning : malformed config for newVerticalGradient");
    }
}

TEST_F(UtilTest, MultiLineTextsAreFormattedSpacedAboutTheOriginAndOnlyNarrowed) {
    auto style = mv::record({{"color", mv::list({1, 1, 1})}, {"size", 10}});
    // Each label takes the list at its own index in labelVars. The third has none and needs none,
    // as %% is only an escaped percent sign.
    auto three = Util::newMultiLineText(
        engine, mv::record({{"style", style},
                            {"labels", mv::list({"LEVEL %02d", "%s/%s", "100%%"})},
                            {"labelVars", mv::list({mv::list({3}), mv::list({4, 10})})},
                            {"lineSpacing", 20}}));
    ASSERT_EQ(three->numChildren(), 3u);
    std::vector<std::string> texts;
    std::vector<double> ys;
    for (const auto& child : three->children()) {
        auto line = std::dynamic_pointer_cast<mvlibrary::ShadowText>(child);
        texts.push_back(line->text());
        ys.push_back(line->y);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"LEVEL 03", "4/10", "100%"}));
    EXPECT_EQ(ys, (std::vector<double>{-20, 0, 20}));

    auto one = Util::newMultiLineText(
        engine, mv::record({{"style", style}, {"labels", mv::list({"a wide line"})}, {"lineSpacing", 20}}));
    // The unscaled width depends on the font, so the limits below are fractions of it instead of
    // fixed numbers.
    const double natural = one->child(0)->width();
    EXPECT_EQ(one->child(0)->y, 0) << "a single line is not moved";
    struct Case {
        // A limit of three quarters of the width scales x to 0.75; one of twice the width leaves
        // it at 1, as text is never stretched to fill.
        double maxWidth, scale;
    } cases[] = {{natural * 0.75, 0.75}, {natural * 2, 1}};
    for (const Case& c : cases) {
        auto fitted = Util::newMultiLineText(
            engine,
            mv::record({{"style", style}, {"labels", mv::list({"a wide line"})}, {"maxWidth", c.maxWidth}}));
        EXPECT_DOUBLE_EQ(fitted->child(0)->xScale, c.scale);
    }
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(
        failure([&] {
            Util::newMultiLineText(engine, mv::record({{"style", style}, {"labels", mv::list({"%d"})}}));
        }).find("no value for conversion 1"),
        std::string::npos);
}

// A rectangle with one property of its own, which a plain rectangle does not have.
struct Dial final : platform::Rect {
    Dial() : Rect(4, 4) {}
    double spin = 0;
    // Names other than `spin` go on to Rect; without that, x and alpha could not be read by name.
    bool getProperty(std::string_view name, double& out) const override {
        if (name == "spin") {
            out = spin;
            return true;
        }
        return Rect::getProperty(name, out);
    }
    bool setProperty(std::string_view name, double value) override {
        if (name == "spin") {
            spin = value;
            return true;
        }
        return Rect::setProperty(name, value);
    }
};

TEST_F(UtilTest, ASkippedTweenLeavesItsTargetAtTheEndBeforeTheCallersCallback) {
    struct Case {
        bool cancel;
        const char* expected;
    } cases[] = {{true, "cancel at 100"}, {false, "complete at 100"}};
    for (const Case& c : cases) {
        auto dial = std::make_shared<Dial>();
        engine.stage()->insert(dial);
        std::vector<std::string> log;
        platform::TweenParams params;
        params.time = 200;
        params.set("x", 100).set("alpha", 0.5).set("spin", 9);
        // Both callbacks log x as it stands when they run, so "at 100" proves that the end value
        // was written before the caller heard of it.
        params.onCancel = mv::Value(
            [&log, dial](mv::Args) { log.push_back("cancel at " + mv::Value(dial->x).toString()); });
        params.onComplete = mv::Value(
            [&log, dial](mv::Args) { log.push_back("complete at " + mv::Value(dial->x).toString()); });
        // The given id comes back and is what cancelTransition() takes. The second round can use
        // it again because the first tween has ended.
        const mv::Value id = Util::skippableTransitionTo(*scope, dial, params, "count");
        EXPECT_EQ(id, mv::Value("count"));
        engine.runFrames(6);  // halfway
        EXPECT_GT(dial->x, 0);
        EXPECT_LT(dial->x, 100);
        const double spinMidway = dial->spin;
        if (c.cancel) {
            scope->cancelTransition("count");
            // `spin` is a tweened property like the others, yet a cancel leaves it where the last
            // frame put it, while x and alpha jump to their ends.
            EXPECT_EQ(dial->spin, spinMidway) << "only what a plain rectangle has is written at the end";
        } else {
            // Six frames were 100 ms of the 200; twenty more add about 333 ms and carry the tween
            // well past its end.
            engine.runFrames(20);
        }
        EXPECT_EQ(dial->x, 100);
        EXPECT_EQ(dial->alpha, 0.5);
        EXPECT_EQ(log, (std::vector<std::string>{c.expected}));
        dial->removeSelf();
    }
}

TEST_F(UtilTest, EachSkippableCallbackRunsExactlyOnce) {
    std::vector<std::string> ran;
    // `what` is captured by copy, since the parameter is gone by the time a timer fires.
    auto note = [&ran](std::string what) {
        return mv::Value([&ran, what](mv::Args) { ran.push_back(what); });
    };
    scope->skipTimer("none");  // nothing pending: nothing happens
    Util::startSkippableTimer(*scope, "coins", 100, note("first"));
    Util::startSkippableTimer(*scope, "coins", 100, note("second"));  // runs the first at once
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    // Ten frames are about 167 ms, past the 100 ms of both timers. Had the replaced timer stayed
    // alive, "first" would show up twice.
    engine.runFrames(10);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    scope->skipTimer("coins");  // already fired
    Util::startSkippableTimer(*scope, "score", 100, note("third"));
    scope->skipTimer("score");
    // Runs past the moment when the skipped timer was due, to catch a second "third".
    engine.runFrames(10);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    // Entries have to leave the store both when a timer fires and when it is skipped; one left
    // behind could run its callback again.
    EXPECT_TRUE(scope->skippableTimerCallbacks->empty());

    // Can store callbacks but has no timer controls, so starting must throw instead of keeping a
    // callback that nothing would ever fire.
    struct NoTimers : Util::SkippableTimerScope {
    } bare;
    EXPECT_EQ(failure([&] { Util::startSkippableTimer(bare, "x", 1, note("never")); }),
              "ERROR : Util : startSkippableTimer - the scope has no timer controls");
}

}  // namespace
