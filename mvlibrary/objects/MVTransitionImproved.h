#pragma once
// The library's own tween engine, beside the engine's tweens: each tween eases numeric properties of
// one object from their present values to given ones, frame by frame, or moves the object (or a
// joint's target point) along a parametric curve. A tween can wait a delay, run several times in a
// row (restarting, or bouncing back with a mirrored easing), run faster or slower by its own time
// factor and call listeners on start, loop, stop, cancel, completion and at given fractions of a run.
//
// The easings here take Penner's argument order (t, b, c, d): elapsed ms, start value, change,
// duration. The engine's easings (platform/Easing.h) take (t, tMax, start, delta).
//
// Properties are reached by name through platform::PropertyTarget: "x", "y", "width", "height",
// "xScale", "yScale", "alpha", "rotation"; the mask's "maskX", "maskY", "maskScaleX", "maskScaleY",
// "maskRotation"; a physics body's linear velocity "vx", "vy" (a target without a body answers no such
// property, and velocity is then left out of the tween); a touch joint's target point "targetX",
// "targetY" (writing one coordinate keeps the other). A target whose alive() turns false is gone: its
// tween prints a warning and is cancelled. A joint's target stays alive while the joint exists.
//
// Listeners are mv::Value functions called with the tweened object (as a value when it is an
// mv::Object, else nil); a fraction listener is called with the object and the fraction. A listener
// may start, pause or cancel tweens, its own included. A tween lets go of its listeners when it ends.

#include "mvlibrary/objects/MVWeakBook.h"
#include "platform/core/Geometry.h"
#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"
#include "platform/core/WalkSafeList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// ------------------------------------------------------------------------------------------ easings

namespace easings {

using Function = double (*)(double t, double b, double c, double d);

double linear(double t, double b, double c, double d);
double inQuad(double t, double b, double c, double d);
double outQuad(double t, double b, double c, double d);
double inOutQuad(double t, double b, double c, double d);
double inCubic(double t, double b, double c, double d);
double outCubic(double t, double b, double c, double d);
double inOutCubic(double t, double b, double c, double d);
double inQuart(double t, double b, double c, double d);
double outQuart(double t, double b, double c, double d);
double inOutQuart(double t, double b, double c, double d);
double inQuint(double t, double b, double c, double d);
double outQuint(double t, double b, double c, double d);
double inOutQuint(double t, double b, double c, double d);
double inExpo(double t, double b, double c, double d);
double outExpo(double t, double b, double c, double d);
double inOutExpo(double t, double b, double c, double d);
double inSine(double t, double b, double c, double d);
double outSine(double t, double b, double c, double d);
double inOutSine(double t, double b, double c, double d);
double inCirc(double t, double b, double c, double d);
double outCirc(double t, double b, double c, double d);
double inOutCirc(double t, double b, double c, double d);
double inElastic(double t, double b, double c, double d);
double outElastic(double t, double b, double c, double d);
double inOutElastic(double t, double b, double c, double d);
double inBack(double t, double b, double c, double d);
double outBack(double t, double b, double c, double d);
double inOutBack(double t, double b, double c, double d);
double outBounce(double t, double b, double c, double d);
double inBounce(double t, double b, double c, double d);
double inOutBounce(double t, double b, double c, double d);

struct Entry {
    std::string_view name;
    Function function;
    std::string_view mirror;  // the easing of the way back of a bounce loop
};
// The 31 easings, in the order declared above.
std::span<const Entry> all();
// The easing of a name; null for a name that is not in the table.
Function byName(std::string_view name);
// The mirror of a name (an in-easing and its out-easing mirror each other; linear and the in-out
// easings mirror themselves); empty for a name that is not in the table.
std::string_view mirror(std::string_view name);

}  // namespace easings

// ------------------------------------------------------------------------------------------- tweens

enum class TweenProperty : std::uint8_t {
    x,
    y,
    width,
    height,
    xScale,
    yScale,
    alpha,
    rotation,
    maskX,
    maskY,
    maskScaleX,
    maskScaleY,
    maskRotation,
    vx,
    vy,
    targetX,
    targetY,
};
inline constexpr std::size_t kTweenPropertyCount = 17;
// The property's name on a PropertyTarget (the option key).
std::string_view propertyName(TweenProperty property);

enum class LoopDirection : std::uint8_t {
    forward,  // every run goes from the start values to the end values
    bounce,   // every further run goes back the way the previous one came
};

// A parametric curve: at clock `startT + r` (r: run time in ms) the point to move to.
struct TweenCurve {
    double startT = 0;
    std::function<platform::Point(double)> curve;
};

struct FractionListener {
    double fraction = 0;  // a share of the run, 0 to 1
    mv::Value listener;   // called with (object, fraction)
};

// Options of a tween. Members initialised here are the defaults; an absent property is not tweened.
struct TweenOptions {
    // End values, or with `delta` changes relative to the present values.
    std::optional<double> x, y, width, height, xScale, yScale, alpha, rotation;
    std::optional<double> maskX, maskY, maskScaleX, maskScaleY, maskRotation;
    std::optional<double> vx, vy;
    std::optional<double> targetX, targetY;
    bool delta = false;
    // Honoured only without `delta`; written after the properties, so a curve wins over x and y.
    std::optional<TweenCurve> parametrizedCurve;        // moves the object's x and y
    std::optional<TweenCurve> parametrizedCurveTarget;  // moves the target point
    // An easing name; a name the table lacks eases linearly.
    std::string transition = "linear";
    // The easing of the way back of a bounce loop; absent: the mirror of `transition`.
    std::optional<std::string> transitionBounce;
    double time = 500;  // ms of one run
    double delay = 0;   // ms before the first run
    int loopCount = 0;  // further runs after the first; negative: without end
    LoopDirection loopDirection = LoopDirection::forward;
    mv::Value onStart, onLoop, onStop, onCancel, onComplete;
    std::vector<FractionListener> onFrac;

    std::optional<double>& operator[](TweenProperty p);
    const std::optional<double>& operator[](TweenProperty p) const;
};

class ImprovedTransitions;

// A running tween: the handle that to() and from() answer.
class ImprovedTween final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVTransitionImproved.tween"; }

    const std::shared_ptr<platform::PropertyTarget>& obj() const { return obj_; }

    // Per property: whether it is tweened, and its start value, end value and change (end − start).
    // A bounce loop swaps start and end.
    bool tweens(TweenProperty p) const { return values_[index(p)].on; }
    double start(TweenProperty p) const { return values_[index(p)].start; }
    double end(TweenProperty p) const { return values_[index(p)].end; }
    double change(TweenProperty p) const { return values_[index(p)].change; }
    const std::optional<TweenCurve>& curve() const { return curve_; }
    const std::optional<TweenCurve>& curveTarget() const { return curveTarget_; }

    // The easing name of the present run and of the next way back; the easing in use.
    const std::string& transitionEasing() const { return transitionEasing_; }
    const std::string& transitionEasingBounce() const { return transitionEasingBounce_; }
    easings::Function transition() const { return transition_; }

    double time() const { return time_; }
    double delay() const { return delay_; }
    // Further runs left (negative: without end).
    int loopCount() const { return loopCount_; }
    LoopDirection loopDirection() const { return loopDirection_; }
    // The elapsed frame time is multiplied by it: 2 runs twice as fast.
    double timeScale = 1;
    // The clock time of the last frame seen (at the start: the clock when the tween was made).
    double prevTime() const { return prevTime_; }
    // Active time counted so far, the delay included.
    double timePassed() const { return timePassed_; }

    struct Fraction {
        double fraction;
        mv::Value listener;
        bool used = false;
    };
    // The tween's own copy of the fraction listeners (a bounce loop turns each fraction f into 1 − f).
    const std::vector<Fraction>& onFrac() const { return onFrac_; }

    // False while paused.
    bool isActive() const { return isActive_; }
    // Set once the tween has been cancelled or has completed.
    bool canceled() const { return canceled_; }

private:
    friend class ImprovedTransitions;
    struct Slot {
        double start = 0, end = 0, change = 0;
        bool on = false;
    };
    static std::size_t index(TweenProperty p) { return static_cast<std::size_t>(p); }

    std::shared_ptr<platform::PropertyTarget> obj_;
    mv::Value objValue_;
    std::array<Slot, kTweenPropertyCount> values_{};
    std::optional<TweenCurve> curve_, curveTarget_;
    std::string transitionEasing_, transitionEasingBounce_;
    easings::Function transition_ = easings::linear;
    double time_ = 500, delay_ = 0;
    int loopCount_ = 0;
    LoopDirection loopDirection_ = LoopDirection::forward;
    double prevTime_ = 0, timePassed_ = 0;
    mv::Value onStart_, onLoop_, onStop_, onCancel_, onComplete_;
    std::vector<Fraction> onFrac_;
    bool isActive_ = true, canceled_ = false;
};

using ImprovedTweenPtr = std::shared_ptr<ImprovedTween>;

// The module MVTransitionImproved: makes tweens and runs them once per frame.
class ImprovedTransitions final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVTransitionImproved"; }
    // The clock is the engine's; warnings are printed through the engine. Loading the module
    // registers update() on the frame loop; a module made directly is run by calling update().
    explicit ImprovedTransitions(platform::Engine& engine);

    // Starts a tween of `obj` from its present values. Throws mv::Error when the object lacks a
    // property that the options give (other than the velocity of an object without a body).
    ImprovedTweenPtr to(std::shared_ptr<platform::PropertyTarget> obj, TweenOptions params);
    // Sets `obj` to the values of `params` (with `delta`: moves it by them) and tweens it back to the
    // values it had. Rewrites `params` in place: each option becomes the value to go back to (with
    // `delta`: its negative).
    ImprovedTweenPtr from(std::shared_ptr<platform::PropertyTarget> obj, TweenOptions& params);
    ImprovedTweenPtr from(std::shared_ptr<platform::PropertyTarget> obj, TweenOptions&& params) {
        return from(std::move(obj), params);
    }

    // Stops a tween: onStop, then (unless `completed`) onCancel. A tween that has ended, or a null
    // handle, is ignored.
    void cancel(const ImprovedTweenPtr& tween, bool completed = false);
    // A paused tween counts no time and writes nothing; resuming goes on from where it stood.
    static void pause(const ImprovedTweenPtr& tween);
    static void resume(const ImprovedTweenPtr& tween);
    // Over the running list, last started first. cancelAll calls onStop and onCancel of each.
    void pauseAll();
    void resumeAll();
    void cancelAll();
    // Ends a tween without calling any listener: for owners that are being destroyed.
    void discard(const ImprovedTweenPtr& tween);

    // One frame at clock time `nowMs`: every tween started before it counts the time since its last
    // frame. Tweens started during the frame are first counted on the next one; a call from inside a
    // listener of the frame does nothing.
    void update(double nowMs);

    // Tweens started that have neither completed nor been cancelled, first started first.
    std::vector<ImprovedTweenPtr> running() const;
    std::size_t runningCount() const;

private:
    void frame(ImprovedTween& t, double now);
    void step(ImprovedTween& t, double r);
    void complete(ImprovedTween& t);
    void loop(ImprovedTween& t);
    static void revert(ImprovedTween& t);
    static void write(ImprovedTween& t, double r, bool atEnd);
    // Calls the unused fraction listeners whose fraction is at most `upTo`; false when one of them
    // ended the tween.
    static bool fireFractions(ImprovedTween& t, double upTo);
    void end(ImprovedTween& t, bool completed, bool quietly);

    // A tween leaves the running list once it has been cancelled or has completed.
    struct Ended {
        static bool removed(const ImprovedTweenPtr& t) { return t->canceled(); }
    };

    platform::Engine& engine_;
    platform::WalkSafeList<ImprovedTweenPtr, Ended> running_;
    bool inFrame_ = false;
};

using ImprovedTransitionsPtr = std::shared_ptr<ImprovedTransitions>;

// Mixin: an object's own book of tweens of this engine (the field `mvtransitions`). The caller starts
// a tween with to() or from() and hands it over; the book holds it weakly, so a tween that ended and
// that nothing else holds drops out. A key is a string id or, for an anonymous tween, a number no
// entry of the book has (1, 2, ... in a fresh book). The method names differ from those of the
// engine-tween controls (TransitionControls), so an object can have both books.
// Destroying the object ends the tweens of its book without calling their listeners.
class ImprovedTransitionControls {
public:
    // Gives the object an empty book; again: the book starts empty.
    void addImprovedTransitionControlsToTable(ImprovedTransitionsPtr transitions);

    // A tween already under `id` is cancelled (onStop and onCancel) and taken out first. Answers `id`.
    mv::Value startImprovedTransition(const std::string& id, const ImprovedTweenPtr& tween);
    // An anonymous tween; answers its number.
    mv::Value startImprovedTransition(const ImprovedTweenPtr& tween);
    void pauseImprovedTransition(const mv::Value& key);
    void resumeImprovedTransition(const mv::Value& key);
    // Not as completed. The entry stays in the book until nothing else holds the tween.
    void cancelImprovedTransition(const mv::Value& key);
    void pauseAllImprovedTransitions();
    void resumeAllImprovedTransitions();
    void cancelAllImprovedTransitions();

    // The tween under a key, while it exists; null otherwise.
    ImprovedTweenPtr improvedTransition(const mv::Value& key) const;
    // The keys whose tweens still exist.
    std::vector<mv::Value> mvtransitions() const;

protected:
    ImprovedTransitionControls() = default;
    ~ImprovedTransitionControls();
    ImprovedTransitionControls(const ImprovedTransitionControls&) = delete;
    ImprovedTransitionControls& operator=(const ImprovedTransitionControls&) = delete;

private:
    mv::Value store(mv::Value key, const ImprovedTweenPtr& tween);

    std::weak_ptr<ImprovedTransitions> transitions_;  // weak: objects never keep the module alive
    WeakBook<ImprovedTween> mvtransitions_;
    double nextAnonymous_ = 1;
};

// The engine's MVTransitionImproved module.
ImprovedTransitionsPtr improvedTransitionsOf(platform::Engine& engine);

}  // namespace mvlibrary
