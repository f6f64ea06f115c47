#pragma once
// Chronometers: time counted up or down, in seconds, between a lower and an upper bound, taken from
// the engine's clock. A repeating timer of the chronometer's own only decides how often the time is
// brought up to date; every change is posted on the engine's runtime bus as the event "chronometer":
//   {name = "chronometer", phase = "timeChanged" | "timeUp", target = the chronometer, tick, tickCount,
//    time, elapsedTime (timeChanged only)}
// "timeUp" is posted whenever a change reaches the bound the chronometer counts towards; the
// chronometer keeps ticking until it is stopped.
//
// Loading the module sets the global kChronometerEvent to "chronometer".

#include "mvlibrary/objects/MVTimer.h"
#include "platform/core/Value.h"

#include <limits>
#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kChronometerEvent = "chronometer";

struct ChronometerOptions {
    double tick = 1000;  // ms between two updates; only its magnitude is used
    bool countdown = false;
    double initialTime = 0;                                    // s, the time after a reset
    double minTime = 0;                                        // s
    double maxTime = std::numeric_limits<double>::infinity();  // s
};

class Chronometer final : public mv::Object, public TimerControls {
public:
    std::string_view typeName() const override { return "MVChronometer"; }
    static constexpr std::string_view kTimerId = "kChronometerTimer";

    // Made reset, not ticking: posts one event at once.
    static std::shared_ptr<Chronometer> create(platform::Engine& engine, TimersPtr timers,
                                               const ChronometerOptions& options = {});

    const ChronometerOptions& options() const { return options_; }
    double tick() const { return options_.tick; }
    bool countdown() const { return options_.countdown; }
    double initialTime() const { return options_.initialTime; }
    double minTime() const { return options_.minTime; }
    double maxTime() const { return options_.maxTime; }
    // Always within [minTime, maxTime].
    double time() const { return time_; }
    int tickCount() const { return tickCount_; }
    // The magnitudes of every change made since the last reset, before clamping; setTime adds nothing.
    double elapsedTime() const { return elapsedTime_; }
    // The clock (s) up to which the time has been brought.
    double referenceTime() const { return referenceTime_; }
    bool paused() const { return paused_; }
    bool stoped() const { return stoped_; }

    // Sets the time, clamped to the bounds, and posts the event: "timeUp" when `value` (before
    // clamping) reaches the bound the chronometer counts towards, else "timeChanged".
    void setTime(double value);
    // Adds |value| to the elapsed time, then sets the time to time + value.
    void incrementTime(double value);
    void increaseTime(double value) { incrementTime(value); }
    void decreaseTime(double value) { incrementTime(-value); }

    // Stops first, then ticks every |tick| ms, counting from now.
    void start();
    void stop();
    // Counts and posts the time up to the pause; ignored when paused or stopped.
    void pause();
    // The paused span is not counted; ignored unless paused, and when stopped.
    void resume();
    // Tick count and elapsed time 0, the time back to initialTime (posted); the timer is left alone.
    void reset();
    // Brings the time up to the clock: one event.
    void update();
    // One tick: the tick count grows and the time is brought up to date.
    void tickEvent();

    struct Key {};
    Chronometer(Key, platform::Engine& engine, const ChronometerOptions& options);

private:
    double nowSeconds() const;
    void post(bool timeUp);

    platform::Engine& engine_;
    ChronometerOptions options_;
    double time_ = 0, elapsedTime_ = 0, referenceTime_ = 0;
    int tickCount_ = 0;
    bool paused_ = false, stoped_ = false;
    mv::Value tickEventClosure_;
};

using ChronometerPtr = std::shared_ptr<Chronometer>;

// The module MVChronometer.
class Chronometers final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVChronometer"; }
    Chronometers(platform::Engine& engine, TimersPtr timers) : engine_(engine), timers_(std::move(timers)) {}
    ChronometerPtr newChronometer(const ChronometerOptions& options = {}) const {
        return Chronometer::create(engine_, timers_, options);
    }

private:
    platform::Engine& engine_;
    TimersPtr timers_;
};

// The engine's MVChronometer module.
std::shared_ptr<Chronometers> chronometersOf(platform::Engine& engine);

}  // namespace mvlibrary
