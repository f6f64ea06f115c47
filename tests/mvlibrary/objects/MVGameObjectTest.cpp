/*
 * Drives game objects through start, pause, resume and stop, both by direct calls and by signals
 * posted to a notification centre. addFeaturesTo must equip an object before its first gameObject_
 * call; from then on its callbacks write to a log that the tests compare as a whole, so order and
 * arguments are checked together. The fixture shares one hand-moved clock, one centre and one log
 * among the objects of a test. The tests at the end use a real engine and advance it by frames
 * instead.
 */
#include "mvlibrary/objects/MVGameObject.h"

#include "mvlibrary/TimerRig.h"
#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "support/JoinArgs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::GameObject;
using mvlibrary::GameObjectCallbacks;
using mvlibrary::GameObjectNotifications;
using mvlibrary::MVGameObject;
using mvlibrary::NotificationCentre;
using Calls = std::vector<std::string>;

namespace {

// The smallest object that can take the features. Its name tells in the log which object a
// callback was for.
struct Thing : mv::Object, GameObject {
    explicit Thing(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Tween target that answers to whatever property name it is given with x, so a test can read the
// progress of a tween directly.
struct Box : platform::PropertyTarget {
    double x = 0;
    bool getProperty(std::string_view, double& out) const override {
        out = x;
        return true;
    }
    bool setProperty(std::string_view, double value) override {
        x = value;
        return true;
    }
};

// The null in the first place leaves the object on the centre from its services, which is the one
// the tests post to.
const GameObjectNotifications kSignals{nullptr, "kPauseObjects", "kResumeObjects", "kStopObjects", ""};

class GameObjectTest : public ::testing::Test {
protected:
    // Must stay the first member: transitions and services are built from it, and members are
    // constructed in the order they are declared.
    TimerRig rig;
    std::shared_ptr<mvlibrary::Transitions> transitions =
        std::make_shared<mvlibrary::Transitions>(rig.tweenService);
    std::shared_ptr<NotificationCentre> centre = NotificationCentre::newCentre();
    mvlibrary::GameObjectServices services{centre, rig.timers, transitions};
    Calls log;

    // Callbacks that log "name.onX(args)".
    GameObjectCallbacks logging() {
        // The tag is copied into the inner function because that outlives this call. The cast
        // throws if the object is not a Thing, so these callbacks suit no other type.
        auto make = [this](std::string what) {
            return [this, what](GameObject& o, mv::Args a) {
                log.push_back(dynamic_cast<Thing&>(o).name + "." + what + "(" + joinArgs(a) + ")");
            };
        };
        return {make("onStart"), make("onStop"), make("onPause"), make("onResume")};
    }
    std::shared_ptr<Thing> make(std::string name, GameObjectCallbacks callbacks,
                                GameObjectNotifications signals = kSignals) {
        return MVGameObject::addFeaturesTo(services, std::make_shared<Thing>(std::move(name)),
                                           std::move(callbacks), std::move(signals));
    }
    // Counts the centre's entries for each signal. A running object shows "p1 r0 s1": it listens
    // for pause and stop, but not for resume.
    std::string followed() const {
        return "p" + std::to_string(centre->entryCount("kPauseObjects")) + " r" +
               std::to_string(centre->entryCount("kResumeObjects")) + " s" +
               std::to_string(centre->entryCount("kStopObjects"));
    }
};

TEST_F(GameObjectTest, RoutinesRunTheirStepsInOrder) {
    // Declared ahead of the callbacks, which capture it by reference and read it when they run; it
    // is filled before the first of them can be called.
    std::shared_ptr<Thing> thing;
    auto box = std::make_shared<Box>();
    int ticks = 0;
    // Each callback reports what is followed and whether the timer and the tween run at that moment.
    auto snapshot = [&](std::string what) {
        return [&, what](GameObject&, mv::Args a) {
            const bool timerRuns = thing->runningTimer("tick") != nullptr;
            const auto tween = thing->transition("slide");
            const bool tweenRuns = tween && tween->active() && !tween->paused();
            log.push_back(what + "(" + joinArgs(a) + ") " + followed() + (timerRuns ? " timer" : "") +
                          (tweenRuns ? " tween" : ""));
        };
    };
    thing = make("t", {snapshot("onStart"), snapshot("onStop"), snapshot("onPause"), snapshot("onResume")});
    EXPECT_EQ(thing->gameObject_state(), mv::Value("kStateDead"));

    thing->gameObject_start("stack");
    // The last argument, 0, makes the timer endless. Timer and tween begin at clock 0 and are
    // paused at 0, so both still have their full time left after the resume.
    thing->startTimer("tick", 100, mv::Value([&](mv::Args) { ++ticks; }), 0);
    platform::TweenParams p;
    p.time = 1000;
    p.set("x", 100);
    thing->transitionTo(box, p, "slide");
    log.push_back("after start " + followed());

    // The clock has not moved since the start, so whatever shows after runTo(500) must have run
    // during the pause.
    thing->gameObject_pause();
    log.push_back("after pause " + followed());
    rig.runTo(500);
    EXPECT_EQ(ticks, 0) << "timers ran while paused";
    EXPECT_DOUBLE_EQ(box->x, 0) << "tweens ran while paused";

    thing->gameObject_resume(1, 2);
    log.push_back("after resume " + followed());
    // run moves the clock on by 250, while runTo above goes to a fixed time. That allows ticks at
    // 100 and 200 after the resume, and takes x to 250 / 1000 of 100.
    rig.run(250);
    EXPECT_EQ(ticks, 2);
    EXPECT_DOUBLE_EQ(box->x, 25);

    thing->gameObject_stop();
    log.push_back("after stop " + followed());
    rig.run(2000);
    EXPECT_EQ(ticks, 2) << "a timer ran after the stop";
    EXPECT_DOUBLE_EQ(box->x, 25) << "a tween ran after the stop";
    EXPECT_EQ(thing->gameObject_state(), mv::Value("kStateDead"));

    // The log fixes the order inside each routine. A callback sees the new signal already followed
    // and the old one not yet dropped, as in "p1 r1 s1" for pause and resume. Timers and tweens
    // still run in onPause and onStop, so they are halted after those callbacks, and they run
    // again before onResume is called. A callback can therefore still inspect or change them.
    EXPECT_EQ(log, (Calls{
                       "onStart(stack) p1 r0 s1",
                       "after start p1 r0 s1",
                       "onPause(false) p1 r1 s1 timer tween",
                       "after pause p0 r1 s1",
                       "onResume(1,2) p1 r1 s1 timer tween",
                       "after resume p1 r0 s1",
                       "onStop(false) p1 r0 s1 timer tween",
                       "after stop p0 r0 s0",
                   }));
}

TEST_F(GameObjectTest, SignalsDriveTheObjectWithTheirArguments) {
    auto thing = make("t", logging());
    thing->gameObject_start();
    thing->gameObject_start();  // already alive: nothing
    EXPECT_EQ(followed(), "p1 r0 s1");
    centre->notify("kPauseObjects", 5, "x");
    // The pause signal was dropped when the object paused, so the 6 must not turn up in the log.
    centre->notify("kPauseObjects", 6);  // paused: not followed any more
    centre->notify("kResumeObjects");
    // An explicit nil arrives as nil, whereas a signal or call with no arguments at all hands the
    // callback false.
    centre->notify("kStopObjects", mv::kNil, 7);
    EXPECT_EQ(log, (Calls{"t.onStart(false)", "t.onPause(5,x)", "t.onResume(false)", "t.onStop(nil,7)"}));
    EXPECT_EQ(followed(), "p0 r0 s0");
}

TEST_F(GameObjectTest, StopWhilePausedResumesThenStopsWithTheStopArguments) {
    auto thing = make("t", logging());
    thing->gameObject_start();
    thing->startTimer("t", 100, mv::Value([&](mv::Args) { log.push_back("tick"); }));
    thing->gameObject_pause();
    // A paused object is first resumed, and onResume gets the stop's own argument. The timer comes
    // back for a moment with its 100 ms left and is cancelled before the clock moves, so no "tick"
    // is logged.
    centre->notify("kStopObjects", "why");
    rig.run(1000);
    EXPECT_EQ(log, (Calls{"t.onStart(false)", "t.onPause(false)", "t.onResume(why)", "t.onStop(why)"}));
    EXPECT_EQ(followed(), "p0 r0 s0");
    EXPECT_EQ(thing->pausedTimerCount() + thing->runningTimerCount(), 0u);
}

TEST_F(GameObjectTest, OperationsOutOfStateDoNothing) {
    auto thing = make("t", logging());
    // Before the start, pause, resume and stop are all ignored. After it, the resume of a running
    // object and the second pause are ignored too, which leaves two log lines.
    thing->gameObject_pause();
    thing->gameObject_resume();
    thing->gameObject_stop();
    thing->gameObject_start();
    thing->gameObject_resume();
    thing->gameObject_pause();
    thing->gameObject_pause();
    EXPECT_EQ(log, (Calls{"t.onStart(false)", "t.onPause(false)"}));
    EXPECT_TRUE(thing->gameObject_isPaused());
}

TEST_F(GameObjectTest, InputsRaisedInACallbackRunAfterTheMove) {
    std::shared_ptr<Thing> thing;
    auto callbacks = logging();
    // Copied out first, so that the replacement can still call the logging version.
    auto logStart = callbacks.onStart;
    callbacks.onStart = [&, logStart](GameObject& o, mv::Args a) {
        logStart(o, a);
        // The pause is held back until the start is complete: the state is still dead on the next
        // line, and onPause comes after this callback has returned.
        o.gameObject_pause("late");
        log.push_back("still " + o.gameObject_state().toString());
    };
    thing = make("t", callbacks);
    thing->gameObject_start();
    EXPECT_EQ(log, (Calls{"t.onStart(false)", "still kStateDead", "t.onPause(late)"}));
    EXPECT_TRUE(thing->gameObject_isPaused());
}

TEST_F(GameObjectTest, StoppedObjectIgnoresItsSignalsUntilStartedAgain) {
    auto thing = make("t", logging());
    thing->gameObject_start();
    thing->gameObject_stop();
    centre->notify("kPauseObjects");
    centre->notify("kStopObjects");
    EXPECT_EQ(log, (Calls{"t.onStart(false)", "t.onStop(false)"}));
    // Starting again must follow the signals anew, since the stop dropped them.
    thing->gameObject_start();
    centre->notify("kPauseObjects");
    EXPECT_EQ(log.back(), "t.onPause(false)");
}

TEST_F(GameObjectTest, AStopSignalStopsEachFollowerOnceEvenWhenOneStopsAnother) {
    // Filled after the callback is made, hence captured by reference. It must be set before the
    // stop signal is posted.
    std::shared_ptr<Thing> b;
    auto first = logging();
    auto logStop = first.onStop;
    // Stops b while the centre is still delivering the same signal. b must then be skipped, not
    // stopped a second time with "all", and its leaving must not make the delivery miss c.
    first.onStop = [&, logStop](GameObject& o, mv::Args a) {
        logStop(o, a);
        b->gameObject_stop("by a");
    };
    auto a = make("a", first);
    b = make("b", logging());
    auto c = make("c", logging());
    for (auto& o : {a, b, c})
        o->gameObject_start();
    // Drops the three start lines, so the comparison covers the stop alone.
    log.clear();
    centre->notify("kStopObjects", "all");
    EXPECT_EQ(log, (Calls{"a.onStop(all)", "b.onStop(by a)", "c.onStop(all)"}));
    EXPECT_EQ(followed(), "p0 r0 s0");
}

TEST_F(GameObjectTest, TeardownServesAsTheStopSignalUnlessStopIsGiven) {
    struct Case {
        std::string stop, teardown, expected;
    };
    // When both names are given the stop name wins, and the teardown name is then not followed at
    // all.
    const Case cases[] = {{"", "kTeardown", "kTeardown"}, {"kStop", "kTeardown", "kStop"}, {"", "", ""}};
    for (const auto& c : cases) {
        auto thing = make("t", logging(), {nullptr, "", "", c.stop, c.teardown});
        EXPECT_EQ(thing->gameObject_stopNotification(), c.expected);
        thing->gameObject_start();
        EXPECT_EQ(centre->entryCount("kTeardown"), c.expected == "kTeardown" ? 1u : 0u);
        EXPECT_EQ(centre->entryCount("kStop"), c.expected == "kStop" ? 1u : 0u);
        // Ends the following, so the next case starts counting from zero.
        thing->gameObject_stop();
    }
}

TEST_F(GameObjectTest, StopCancelsEveryOwnedTimerAndTweenIncludingOnesStartedInOnStop) {
    int calls = 0;
    auto box = std::make_shared<Box>();
    mv::Value count = mv::Value([&](mv::Args) { ++calls; });
    // This timer starts while the stop is already under way. It is cancelled as well, so the
    // clean-up has to come after the callback.
    auto thing = make("t", {nullptr, [&](GameObject& o, mv::Args) { o.startTimer("late", 10, count); }});
    thing->gameObject_start();
    // From here on the object gets one of each kind: named, anonymous and paused timers, then an
    // anonymous and a paused tween. A stop that forgot one set would leave calls or movement
    // behind.
    thing->startTimer("named", 100, count, 0);
    thing->startTimer(100, count, 0);
    thing->startTimer("paused", 100, count);
    thing->pauseTimer("paused");
    platform::TweenParams p;
    p.time = 1000;
    p.set("x", 100);
    thing->transitionTo(box, p);
    thing->transitionTo(box, p, "paused");
    thing->pauseTransition("paused");
    thing->gameObject_stop();
    // Neither call may bring anything back: the object is stopped, and its paused timers were
    // cancelled rather than kept.
    thing->gameObject_resume();
    thing->resumeAllTimers();
    rig.run(2000);
    EXPECT_EQ(calls, 0);
    EXPECT_DOUBLE_EQ(box->x, 0);
    // Checks the engine's own lists too, since a timer that merely stayed silent would still be
    // counted there.
    EXPECT_EQ(rig.engineTimers.activeCount(), 0u);
    EXPECT_EQ(rig.engineTweens.activeCount(), 0u);
}

TEST_F(GameObjectTest, TheCentreNeverKeepsAnObjectAlive) {
    auto thing = make("t", logging());
    thing->gameObject_start();
    std::weak_ptr<Thing> watch = thing;
    // The object is released while started and still following its signals. It goes at once, so
    // the centre cannot be holding a strong reference, and the later signals must pass over what
    // is left.
    thing.reset();
    EXPECT_TRUE(watch.expired());
    centre->notify("kPauseObjects");
    centre->notify("kStopObjects");
    EXPECT_EQ(log, (Calls{"t.onStart(false)"}));
}

TEST_F(GameObjectTest, ObjectReleasedByItsOwnCallbackFinishesTheMove) {
    auto holder = make("t", {});
    // A plain pointer, so that holder stays the only reference the test has and the reset in
    // onStop really releases the object.
    Thing* raw = holder.get();
    GameObjectCallbacks callbacks;
    callbacks.onStop = [&](GameObject&, mv::Args) { holder.reset(); };
    // Adding the features a second time replaces the empty callbacks given above; the test relies
    // on the new onStop being the one called.
    mvlibrary::MVGameObject::addFeaturesTo(services, holder, callbacks, kSignals);
    raw->gameObject_start();
    raw->gameObject_stop();  // the last reference goes inside onStop; the routine still completes
    EXPECT_FALSE(holder);
    EXPECT_EQ(followed(), "p0 r0 s0");
}

TEST_F(GameObjectTest, MisuseIsReported) {
    try {
        MVGameObject::addFeaturesTo(services, std::shared_ptr<Thing>());
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(),
                     "ERROR : MVGameObject : addFeaturesTo - trying to extend non-table object nil");
    }
    // Made without addFeaturesTo, so the first operation throws instead of doing nothing.
    Thing bare("bare");
    EXPECT_THROW(bare.gameObject_start(), mv::Error);
}

// A display group that is a game object, fading itself in from its start.
struct Panel : platform::Group, GameObject {};

TEST(GameObjectInEngine, ADisplayGroupGetsTheFeaturesAndAnimatesItself) {
    platform::Engine engine;
    auto panel = MVGameObject::addFeaturesTo(
        engine, std::make_shared<Panel>(), {[](GameObject& o, mv::Args) {
            auto& self = dynamic_cast<Panel&>(o);
            platform::TweenParams p;
            p.time = 100;
            p.set("alpha", 0);
            // The parameters are starting values: alpha drops to 0 at once and then rises to what
            // it was. The object owns this tween and is also its target.
            self.transitionFrom(std::static_pointer_cast<Panel>(self.shared_from_this()), p, "fadeIn");
        }});
    engine.stage()->insert(panel);
    panel->gameObject_start();
    EXPECT_DOUBLE_EQ(panel->alpha, 0);
    engine.runFrames(3);  // 50 ms
    EXPECT_NEAR(panel->alpha, 0.5, 1e-9);
    panel->gameObject_stop();
    // Six frames are 100 ms, enough to finish the fade, so alpha staying at 0.5 shows that the
    // stop cancelled it.
    engine.runFrames(6);
    EXPECT_NEAR(panel->alpha, 0.5, 1e-9) << "the tween outlived its object's stop";
}

TEST(GameObjectInEngine, DefaultCentreAndEngineTimersAreUsed) {
    platform::Engine engine;
    int ticks = 0;
    std::vector<std::string> log;
    auto thing = MVGameObject::addFeaturesTo(
        engine, std::make_shared<Thing>("t"), {[&](GameObject& o, mv::Args) {
            o.startTimer("tick", 50, mv::Value([&](mv::Args) { ++ticks; }), 0);
        }},
        {nullptr, "kPauseGameObjects", "kResumeGameObjects", "kStopGameObjects", ""});
    thing->gameObject_start();
    // With a period of 50 ms, the calls due at 50 and 100 have been made by now.
    engine.runFrames(7);  // 116 ms
    EXPECT_EQ(ticks, 2);
    // No centre was handed over above, so the object must be listening on the engine's default
    // one.
    auto centre = NotificationCentre::defaultCentre(engine);
    centre->notify("kPauseGameObjects");
    engine.runFrames(30);
    EXPECT_EQ(ticks, 2);
    centre->notify("kResumeGameObjects");
    engine.runFrames(4);  // 67 ms: what was left of the period (at most 50 ms) passes once
    EXPECT_EQ(ticks, 3);
    centre->notify("kStopGameObjects");
    EXPECT_FALSE(thing->gameObject_isAlive());
}

}  // namespace
