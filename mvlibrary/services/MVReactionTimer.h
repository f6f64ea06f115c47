#pragma once
// The reaction timer: started, it strikes a goal after a set delay (the moment the player should
// react) and is stopped by the reaction; the reaction time runs from the goal to the stop with
// paused time left out (negative for a reaction before the goal), each step posted as the runtime
// event "reactionTimer". A state machine with the object's own timers.

#include "mvlibrary/core/MVStateMachine.h"
#include "mvlibrary/objects/MVTimer.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct ReactionTimerOptions {
    double timegoal = 0;    // ms from the start to the goal
    double timeout = 5000;  // ms after the goal at which it stops by itself
};

class ReactionTimer final : public mv::Object, public StateMachine, public TimerControls {
public:
    static constexpr std::string_view kEvent = "reactionTimer";
    static constexpr std::string_view kStopped = "kReactionTimerStateStoped";
    static constexpr std::string_view kStarted = "kReactionTimerStateStarted";
    static constexpr std::string_view kGoal = "kReactionTimerStateGoal";
    static constexpr std::string_view kStartedPaused = "kReactionTimerStateStartedPaused";
    static constexpr std::string_view kGoalPaused = "kReactionTimerStateGoalPaused";

    ReactionTimer(platform::Engine& engine, ReactionTimerOptions options);
    std::string_view typeName() const override { return "MVReactionTimer"; }

    void start();
    void strikeGoal();
    void stop();
    void pause();
    void resume();
    void reset();

    double timegoal, timeout;
    double startTime = 0, stopTime = 0, reactionTime = 0, pausedTime = 0;
    std::optional<double> pauseStartTime;

    // The actions of the machine's transitions.
    void actionStart();
    void actionGoal();
    void actionStop();
    void actionPause();
    void actionResume();
    void actionReset();

private:
    double now() const;
    void post(std::string_view phase);
    platform::Engine& engine_;
};

namespace MVReactionTimer {
// A new timer, already reset (stopped, every time 0).
std::shared_ptr<ReactionTimer> newTimer(platform::Engine& engine, ReactionTimerOptions options = {});
}  // namespace MVReactionTimer

}  // namespace mvlibrary
