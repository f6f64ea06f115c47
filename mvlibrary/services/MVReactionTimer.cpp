/*
 * The public methods do no work themselves: each feeds an input to the state machine, whose table
 * picks the next state and the action to run. The actions keep the times, run the timers and post
 * the events. Two timers feed inputs back: the one set at the start strikes the goal, and the one
 * set at the goal stops the run when no reaction comes. All times are in milliseconds of the
 * engine's clock.
 */
#include "mvlibrary/services/MVReactionTimer.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <string>

namespace mvlibrary {

namespace {

// The public methods send these inputs and states() uses them as keys, so both must share the same
// constants.
constexpr const char* kInputStart = "kReactionTimerInputStart";
constexpr const char* kInputReachGoal = "kReactionTimerInputReachGoal";
constexpr const char* kInputPause = "kReactionTimerInputPause";
constexpr const char* kInputResume = "kReactionTimerInputResumeStart";
constexpr const char* kInputStop = "kReactionTimerInputStop";
constexpr const char* kInputReset = "kReactionTimerInputReset";

// Wraps a member function as a transition. The machine arrives as its base class, and the cast by
// reference throws std::bad_cast if the table is used with another kind of machine.
Transition to(std::string_view state, void (ReactionTimer::*action)()) {
    return Transition(mv::Value(state),
                      [action](StateMachine& m, const mv::Value&, const mv::Value&, const mv::Value&) {
                          (dynamic_cast<ReactionTimer&>(m).*action)();
                      });
}

std::shared_ptr<const StateMap> states() {
    using T = ReactionTimer;
    auto map = std::make_shared<StateMap>();
    // The first use of a state creates its entry. The explicit reference return makes the emplace
    // calls below change the map and not a copy.
    auto table = [&](std::string_view state) -> auto& {
        return (*map)[mv::Value(state)].transitionTable;
    };
    table(T::kStopped).emplace(kInputStart, to(T::kStarted, &T::actionStart));
    table(T::kStopped).emplace(kInputReset, to(T::kStopped, &T::actionReset));
    table(T::kStarted).emplace(kInputPause, to(T::kStartedPaused, &T::actionPause));
    table(T::kStarted).emplace(kInputReachGoal, to(T::kGoal, &T::actionGoal));
    table(T::kStarted).emplace(kInputStop, to(T::kStopped, &T::actionStop));
    table(T::kStarted).emplace(kInputReset, to(T::kStopped, &T::actionReset));
    table(T::kGoal).emplace(kInputPause, to(T::kGoalPaused, &T::actionPause));
    table(T::kGoal).emplace(kInputStop, to(T::kStopped, &T::actionStop));
    table(T::kGoal).emplace(kInputReset, to(T::kStopped, &T::actionReset));
    // There are two paused states so that resume returns to the phase that was interrupted. While
    // paused, the table lists resume and reset but neither stop nor the goal.
    table(T::kStartedPaused).emplace(kInputResume, to(T::kStarted, &T::actionResume));
    table(T::kStartedPaused).emplace(kInputReset, to(T::kStopped, &T::actionReset));
    table(T::kGoalPaused).emplace(kInputResume, to(T::kGoal, &T::actionResume));
    table(T::kGoalPaused).emplace(kInputReset, to(T::kStopped, &T::actionReset));
    return map;
}

}  // namespace

ReactionTimer::ReactionTimer(platform::Engine& engine, ReactionTimerOptions options)
    : timegoal(options.timegoal), timeout(options.timeout), engine_(engine) {
    addStateMachine({.initialState = mv::Value(kStopped), .states = states()});
    addTimerControlsToTable(timersOf(engine));
}

double ReactionTimer::now() const {
    return engine_.clock().nowMs();
}

// At "start" and "goal" the event carries the stopTime and reactionTime of the last stop, or 0
// after a reset, because starting does not clear them.
void ReactionTimer::post(std::string_view phase) {
    auto event = platform::makeEvent(kEvent);
    event->set("target", mv::Value(std::static_pointer_cast<ReactionTimer>(shared_from_this())));
    event->set("phase", phase);
    event->set("startTime", startTime);
    event->set("stopTime", stopTime);
    event->set("reactionTime", reactionTime);
    engine_.runtime().dispatchEvent(event);
}

void ReactionTimer::start() {
    transitionWithInput(kInputStart);
}
void ReactionTimer::strikeGoal() {
    transitionWithInput(kInputReachGoal);
}
void ReactionTimer::stop() {
    transitionWithInput(kInputStop);
}
void ReactionTimer::pause() {
    transitionWithInput(kInputPause);
}
void ReactionTimer::resume() {
    transitionWithInput(kInputResume);
}
void ReactionTimer::reset() {
    transitionWithInput(kInputReset);
}

void ReactionTimer::actionStart() {
    startTime = now();
    pausedTime = 0;
    // The timer's callback holds a weak pointer, so a pending timer does not keep the object
    // alive.
    std::weak_ptr<ReactionTimer> weak = std::static_pointer_cast<ReactionTimer>(shared_from_this());
    startTimer(timegoal, mv::Value([weak](mv::Args) {
                   if (const auto self = weak.lock()) self->strikeGoal();
               }));
    post("start");
}

void ReactionTimer::actionGoal() {
    post("goal");
    std::weak_ptr<ReactionTimer> weak = std::static_pointer_cast<ReactionTimer>(shared_from_this());
    // Without a reaction this ends the run like any stop, with a reactionTime of about `timeout`.
    startTimer(timeout, mv::Value([weak](mv::Args) {
                   if (const auto self = weak.lock()) self->stop();
               }));
}

void ReactionTimer::actionStop() {
    // Drops the pending goal or timeout timer, which could otherwise send its input into a later
    // run.
    stopAllTimers();
    stopTime = now();
    // With a start at 1000, a timegoal of 2000 and 300 of pauses, a stop at 3650 gives 350.
    // Without pauses, a stop at 2600 gives -400, a reaction before the goal.
    reactionTime = stopTime - (startTime + timegoal + pausedTime);
    post("stop");
}

void ReactionTimer::actionPause() {
    pauseStartTime = now();
    pauseAllTimers();
}

void ReactionTimer::actionResume() {
    // Pauses add up over a run: 200 and then 100 make 300. The timers are held for the same
    // stretch, so the goal moves by as much as actionStop subtracts.
    pausedTime += now() - pauseStartTime.value_or(now());
    pauseStartTime.reset();
    resumeAllTimers();
}

// Posts no event, and leaves timegoal and timeout as they were, so the timer can be started again
// with the same options.
void ReactionTimer::actionReset() {
    startTime = stopTime = reactionTime = pausedTime = 0;
    pauseStartTime.reset();
    stopAllTimers();
}

namespace MVReactionTimer {
std::shared_ptr<ReactionTimer> newTimer(platform::Engine& engine, ReactionTimerOptions options) {
    auto timer = std::make_shared<ReactionTimer>(engine, options);
    // Goes through the state machine, which works because the stopped state accepts the reset
    // input.
    timer->reset();
    return timer;
}
}  // namespace MVReactionTimer

namespace {
// The module's value is nil; timers are made through newTimer.
const platform::RegisterModule registration("mvlibrary.MVReactionTimer",
                                            [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary
