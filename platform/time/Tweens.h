#pragma once
// The engine's tweens: named numeric properties of a PropertyTarget eased from one value to
// another over time, run by the frame loop.
//
// - to(target, params) eases each listed property from the value it has when the tween starts
//   (after its delay) to the listed value; from(target, params) sets the listed values at once and
//   eases back to the values the target had at the call.
// - `delta` makes the listed values relative: to the start value for to(), to the present value
//   for from().
// - `iterations` runs the tween that many times in a row, each run restarting from the start
//   values (onRepeat between runs); less than 1 runs without end.
// - A paused tween keeps its progress; its resume goes on from there. Pausing a paused tween and
//   resuming a running one do nothing. A tween whose target is gone (alive() false) ends without
//   any listener. Cancelling a tween that has ended does nothing.
// - A tween started during update() is first stepped on the next update(); a tween's clock starts
//   when it is made, so its first step already shows the time passed since. A call of update()
//   from a listener of update() does nothing.
//
// Listeners are mv::Value: a function called with the target, or a record whose method named like
// the listener ("onComplete") is called with (record, target). The target is passed as the value
// of the target object when it is an mv::Object (display objects are), else nil.
//
// The frame loop calls update(now) once per frame, with the frame's clock time.

#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"
#include "platform/core/WalkSafeList.h"
#include "platform/time/Clock.h"
#include "platform/time/Easing.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TweenParams {
    double time = 500;  // ms of one run
    double delay = 0;   // ms before the first run
    Easing transition;  // empty: linear
    bool delta = false;
    int iterations = 1;
    // Property name -> value to reach (to) or to start from (from), in order.
    std::vector<std::pair<std::string, double>> properties;
    mv::Value onStart, onComplete, onCancel, onPause, onResume, onRepeat;

    TweenParams& set(std::string name, double value) {
        properties.emplace_back(std::move(name), value);
        return *this;
    }
    // The record form {time =, delay =, transition = easing function, delta =, iterations =,
    // onStart = ..., x = 10, alpha = 0}: every other numeric field is a property.
    static TweenParams fromTable(const mv::Table& record);
};

class Tween final : public mv::Object {
public:
    std::string_view typeName() const override { return "tween"; }
    bool paused() const { return paused_; }
    // Still running or paused: not completed, cancelled or ended with its target.
    bool active() const { return active_; }
    // Runs completed so far.
    int completedRuns() const { return runs_; }
    const std::shared_ptr<PropertyTarget>& target() const { return target_; }

private:
    friend class TweenService;
    struct Property {
        std::string name;
        double value;  // as given
        double start = 0, change = 0;
    };
    std::shared_ptr<PropertyTarget> target_;
    mv::Value targetValue_;
    TweenParams params_;
    std::vector<Property> props_;
    double runBegin_ = 0;  // clock of the current run's beginning (the delay's end for the first)
    double pausedAt_ = 0;
    int runs_ = 0;
    bool started_ = false, paused_ = false, active_ = true;
    bool startKnown_ = false;  // from(): start values fixed at the call; to() reads them at its start
};

using TweenPtr = std::shared_ptr<Tween>;

class TweenService {
public:
    explicit TweenService(const Clock& clock) : clock_(clock) {}

    TweenPtr to(std::shared_ptr<PropertyTarget> target, TweenParams params);
    TweenPtr from(std::shared_ptr<PropertyTarget> target, TweenParams params);
    // One tween that fades `source` out (from its present alpha to 0) and `destination` in (from 0
    // to 1) over `durationMs`, after `delayMs`; it ends, like any tween, when either target is gone.
    TweenPtr dissolve(std::shared_ptr<PropertyTarget> source, std::shared_ptr<PropertyTarget> destination,
                      double durationMs, double delayMs = 0);

    // By handle; a null or ended handle is ignored. Answers whether anything changed.
    bool pause(const TweenPtr& tween);
    bool resume(const TweenPtr& tween);
    bool cancel(const TweenPtr& tween);
    // Ends the tween without calling any listener (for an owner that is going away).
    bool discard(const TweenPtr& tween);
    // Every tween of a target; answers how many changed.
    int pause(const PropertyTarget* target);
    int resume(const PropertyTarget* target);
    int cancel(const PropertyTarget* target);
    // Every tween.
    int pauseAll();
    int resumeAll();
    int cancelAll();

    void update(double nowMs);

    std::size_t activeCount() const;

private:
    TweenPtr add(std::shared_ptr<PropertyTarget> target, TweenParams params, bool fromValues);
    void step(Tween& tween, double nowMs);
    void end(Tween& tween);
    template <class Op>
    int forEach(const PropertyTarget* target, Op op);

    // A tween leaves the list once it is no longer active.
    struct Ended {
        static bool removed(const TweenPtr& t) { return !t->active(); }
    };

    const Clock& clock_;
    // A tween started during update() is behind that walk's end, so the walk does not step it.
    WalkSafeList<TweenPtr, Ended> tweens_;
    bool updating_ = false;
};

}  // namespace platform
