/*
 * Runs its own property tweens once per frame, with loops, bounces, curves and listeners at
 * fractions of a run, and lets objects book them under keys. to() reads the object's present
 * values and puts a new tween into running_, which owns it; from() prepares the options and hands
 * over to to(). Each frame, update() leads the running tweens through frame(), which chooses
 * between step(), loop() and complete(). Whatever ends a tween goes through end(). The books of
 * ImprovedTransitionControls hold tweens weakly and never prolong them.
 */
#include "mvlibrary/objects/MVTransitionImproved.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Print.h"
#include "platform/time/Clock.h"
#include "platform/time/Easing.h"

#include <algorithm>
#include <string>
#include <utility>

namespace mvlibrary {

// ------------------------------------------------------------------------------------------ easings

namespace easings {

// The engine's functions are the same equations with the arguments in another order; every one of
// them gives exactly b at t = 0 and b + c at t = d, and b throughout for a change of 0.
#define MV_PENNER(name)                                                                                      \
    double name(double t, double b, double c, double d) {                                                    \
        return platform::easing::name(t, d, b, c);                                                           \
    }
// The arguments are elapsed time, start, change and duration: linear(250, 10, 40, 1000) is passed
// on as (250, 1000, 10, 40) and gives 20, a quarter of the way from 10 to 50.
MV_PENNER(linear)
MV_PENNER(inQuad)
MV_PENNER(outQuad)
MV_PENNER(inOutQuad)
MV_PENNER(inCubic)
MV_PENNER(outCubic)
MV_PENNER(inOutCubic)
MV_PENNER(inQuart)
MV_PENNER(outQuart)
MV_PENNER(inOutQuart)
MV_PENNER(inQuint)
MV_PENNER(outQuint)
MV_PENNER(inOutQuint)
MV_PENNER(inExpo)
MV_PENNER(outExpo)
MV_PENNER(inOutExpo)
MV_PENNER(inSine)
MV_PENNER(outSine)
MV_PENNER(inOutSine)
MV_PENNER(inCirc)
MV_PENNER(outCirc)
MV_PENNER(inOutCirc)
MV_PENNER(inElastic)
MV_PENNER(outElastic)
MV_PENNER(inOutElastic)
MV_PENNER(inBack)
MV_PENNER(outBack)
MV_PENNER(inOutBack)
MV_PENNER(outBounce)
MV_PENNER(inBounce)
MV_PENNER(inOutBounce)
#undef MV_PENNER

namespace {
constexpr Entry kTable[] = {
    {"linear", linear, "linear"},
    {"inQuad", inQuad, "outQuad"},
    {"outQuad", outQuad, "inQuad"},
    {"inOutQuad", inOutQuad, "inOutQuad"},
    {"inCubic", inCubic, "outCubic"},
    {"outCubic", outCubic, "inCubic"},
    {"inOutCubic", inOutCubic, "inOutCubic"},
    {"inQuart", inQuart, "outQuart"},
    {"outQuart", outQuart, "inQuart"},
    {"inOutQuart", inOutQuart, "inOutQuart"},
    {"inQuint", inQuint, "outQuint"},
    {"outQuint", outQuint, "inQuint"},
    {"inOutQuint", inOutQuint, "inOutQuint"},
    {"inExpo", inExpo, "outExpo"},
    {"outExpo", outExpo, "inExpo"},
    {"inOutExpo", inOutExpo, "inOutExpo"},
    {"inSine", inSine, "outSine"},
    {"outSine", outSine, "inSine"},
    {"inOutSine", inOutSine, "inOutSine"},
    {"inCirc", inCirc, "outCirc"},
    {"outCirc", outCirc, "inCirc"},
    {"inOutCirc", inOutCirc, "inOutCirc"},
    {"inElastic", inElastic, "outElastic"},
    {"outElastic", outElastic, "inElastic"},
    {"inOutElastic", inOutElastic, "inOutElastic"},
    {"inBack", inBack, "outBack"},
    {"outBack", outBack, "inBack"},
    {"inOutBack", inOutBack, "inOutBack"},
    {"outBounce", outBounce, "inBounce"},
    {"inBounce", inBounce, "outBounce"},
    {"inOutBounce", inOutBounce, "inOutBounce"},
};

const Entry* find(std::string_view name) {
    for (const Entry& e : kTable) {
        if (e.name == name) return &e;
    }
    return nullptr;
}
}  // namespace

std::span<const Entry> all() {
    return kTable;
}

Function byName(std::string_view name) {
    const Entry* e = find(name);
    return e ? e->function : nullptr;
}

// An unknown name gives an empty view, which easingOrLinear later turns into linear.
std::string_view mirror(std::string_view name) {
    const Entry* e = find(name);
    return e ? e->mirror : std::string_view();
}

}  // namespace easings

// ------------------------------------------------------------------------------------------- tweens

namespace {

// Indexed by TweenProperty, in step with kOptionFields below: index 7 is "rotation" here and
// &TweenOptions::rotation there. A new property needs the same place in both tables and in the
// enum; a table left too short still compiles, with empty entries at its end.
constexpr std::string_view kPropertyNames[kTweenPropertyCount] = {
    "x",     "y",          "width",      "height",       "xScale", "yScale", "alpha",   "rotation", "maskX",
    "maskY", "maskScaleX", "maskScaleY", "maskRotation", "vx",     "vy",     "targetX", "targetY",
};

constexpr std::optional<double> TweenOptions::*kOptionFields[kTweenPropertyCount] = {
    &TweenOptions::x,
    &TweenOptions::y,
    &TweenOptions::width,
    &TweenOptions::height,
    &TweenOptions::xScale,
    &TweenOptions::yScale,
    &TweenOptions::alpha,
    &TweenOptions::rotation,
    &TweenOptions::maskX,
    &TweenOptions::maskY,
    &TweenOptions::maskScaleX,
    &TweenOptions::maskScaleY,
    &TweenOptions::maskRotation,
    &TweenOptions::vx,
    &TweenOptions::vy,
    &TweenOptions::targetX,
    &TweenOptions::targetY,
};

constexpr TweenProperty property(std::size_t i) {
    return static_cast<TweenProperty>(i);
}
bool isVelocity(TweenProperty p) {
    return p == TweenProperty::vx || p == TweenProperty::vy;
}

easings::Function easingOrLinear(std::string_view name) {
    const easings::Function f = easings::byName(name);
    return f ? f : easings::linear;
}

// The object as listeners see it: its value when it travels in values, else nil.
mv::Value valueOf(const std::shared_ptr<platform::PropertyTarget>& obj) {
    // Shares ownership with obj while pointing at its mv::Object part, so the value keeps the same
    // object alive.
    if (auto* o = dynamic_cast<mv::Object*>(obj.get())) return mv::Value(std::shared_ptr<mv::Object>(obj, o));
    return {};
}

// By value: a listener that ends its own tween clears the tween's field while it runs.
void call(mv::Value listener, const mv::Value& obj) {
    if (listener.isFunction()) listener(obj);
}

}  // namespace

std::string_view propertyName(TweenProperty p) {
    return kPropertyNames[static_cast<std::size_t>(p)];
}

std::optional<double>& TweenOptions::operator[](TweenProperty p) {
    return this->*kOptionFields[static_cast<std::size_t>(p)];
}
const std::optional<double>& TweenOptions::operator[](TweenProperty p) const {
    return this->*kOptionFields[static_cast<std::size_t>(p)];
}

ImprovedTransitions::ImprovedTransitions(platform::Engine& engine) : engine_(engine) {}

// Start values are read now, not when the delay has passed. A missing property throws before the
// tween reaches running_, so a failed call leaves no tween behind.
ImprovedTweenPtr ImprovedTransitions::to(std::shared_ptr<platform::PropertyTarget> obj, TweenOptions params) {
    mv::check(obj != nullptr, "MVTransitionImproved : to - no object to tween");
    auto t = std::make_shared<ImprovedTween>();
    for (std::size_t i = 0; i < kTweenPropertyCount; ++i) {
        const std::optional<double>& option = params[property(i)];
        if (!option) continue;
        double present = 0;
        if (!obj->getProperty(kPropertyNames[i], present)) {
            if (isVelocity(property(i))) continue;  // no physics body
            throw mv::Error("MVTransitionImproved : to - the object has no property " +
                            std::string(kPropertyNames[i]));
        }
        ImprovedTween::Slot& slot = t->values_[i];
        slot.on = true;
        slot.start = present;
        // With x at 30 and an option of 50, a delta tween runs from 30 to 80 and an absolute one
        // from 30 to 50.
        slot.end = params.delta ? present + *option : *option;
        slot.change = slot.end - present;
    }
    // Curves give absolute positions, so a delta tween goes without them.
    if (!params.delta) {
        t->curve_ = std::move(params.parametrizedCurve);
        t->curveTarget_ = std::move(params.parametrizedCurveTarget);
    }
    t->transitionEasing_ = std::move(params.transition);
    // A transitionBounce in the options wins over the table. The lookup reads the tween's own copy
    // of the name, so the move above has to come first.
    t->transitionEasingBounce_ = params.transitionBounce ? std::move(*params.transitionBounce)
                                                         : std::string(easings::mirror(t->transitionEasing_));
    t->transition_ = easingOrLinear(t->transitionEasing_);
    t->time_ = params.time;
    t->delay_ = params.delay;
    t->onStart_ = std::move(params.onStart);
    t->onLoop_ = std::move(params.onLoop);
    t->onStop_ = std::move(params.onStop);
    t->onCancel_ = std::move(params.onCancel);
    t->onComplete_ = std::move(params.onComplete);
    t->loopCount_ = params.loopCount;
    t->loopDirection_ = params.loopDirection;
    // Time counts from this moment, not from the first frame: a tween started at 1000 and first
    // visited at 1016 has already passed 16 ms at a timeScale of 1.
    t->prevTime_ = engine_.clock().nowMs();
    for (auto& f : params.onFrac)
        t->onFrac_.push_back({f.fraction, std::move(f.listener)});
    t->objValue_ = valueOf(obj);
    t->obj_ = std::move(obj);
    running_.add(t);
    return t;
}

// Puts the object at the given values and turns each option into the way back, so that to() reads
// the new place as the start. The caller's own params are changed by this.
ImprovedTweenPtr ImprovedTransitions::from(std::shared_ptr<platform::PropertyTarget> obj,
                                           TweenOptions& params) {
    mv::check(obj != nullptr, "MVTransitionImproved : from - no object to tween");
    for (std::size_t i = 0; i < kTweenPropertyCount; ++i) {
        std::optional<double>& option = params[property(i)];
        if (!option) continue;
        double present = 0;
        if (!obj->getProperty(kPropertyNames[i], present)) continue;  // to() leaves it out or reports it
        // With x at 30 and an option of 100, a delta moves the object to 130 and the option
        // becomes -100; an absolute value puts it at 100 and the option becomes 30. Both tweens
        // end at 30.
        if (params.delta) {
            obj->setProperty(kPropertyNames[i], present + *option);
            option = -*option;
        } else {
            obj->setProperty(kPropertyNames[i], *option);
            option = present;
        }
    }
    return to(std::move(obj), params);
}

void ImprovedTransitions::cancel(const ImprovedTweenPtr& tween, bool completed) {
    // Held here: out of the running list, the tween may have no other owner than a handle that its
    // stop listener lets go of.
    if (const ImprovedTweenPtr keep = tween) end(*keep, completed, false);
}

void ImprovedTransitions::discard(const ImprovedTweenPtr& tween) {
    if (tween) end(*tween, false, true);
}

void ImprovedTransitions::pause(const ImprovedTweenPtr& tween) {
    if (tween) tween->isActive_ = false;
}

void ImprovedTransitions::resume(const ImprovedTweenPtr& tween) {
    if (tween) tween->isActive_ = true;
}

// Over every slot, tweens that ended during this frame included: nothing is called out.
void ImprovedTransitions::pauseAll() {
    const auto slots = running_.slots();
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        (*it)->isActive_ = false;
}

void ImprovedTransitions::resumeAll() {
    const auto slots = running_.slots();
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        (*it)->isActive_ = true;
}

void ImprovedTransitions::cancelAll() {
    // The cancel listeners may start tweens, which go on running.
    running_.forEachBackward([&](const ImprovedTweenPtr& t) { end(*t, false, false); });
}

// canceled_ marks any ending, completion too. It is set before a listener runs, so a listener that
// cancels the same tween again gets no further than the first line. The caller has to keep the
// tween alive, as objValue_ is still read after the stop listener.
void ImprovedTransitions::end(ImprovedTween& t, bool completed, bool quietly) {
    if (t.canceled_) return;  // ended before: out of the list already, or leaving it after this frame
    t.canceled_ = true;
    running_.noteRemovedWhere([&](const ImprovedTweenPtr& p) { return p.get() == &t; });
    // The tween lets go of its listeners, which may hold its handle.
    const mv::Value onStop = std::move(t.onStop_), onCancel = std::move(t.onCancel_);
    t.onStop_ = t.onCancel_ = t.onStart_ = t.onLoop_ = t.onComplete_ = mv::Value();
    for (auto& f : t.onFrac_)
        f.listener = mv::Value();
    if (quietly) return;
    // Stop comes first for every ending that is not quiet; cancel follows only when the tween did
    // not complete.
    call(onStop, t.objValue_);
    if (!completed) call(onCancel, t.objValue_);
}

void ImprovedTransitions::update(double nowMs) {
    if (inFrame_) return;  // a frame runs once: a listener cannot run another inside it
    inFrame_ = true;
    // The destructor resets the flag even when a listener throws; otherwise every later update
    // would return at once.
    struct Done {
        bool& inFrame;
        ~Done() { inFrame = false; }
    } done{inFrame_};
    // Tweens started during the walk wait for the next frame; ended ones stay in the list until the
    // walk is over, so every tween seen here is alive.
    running_.forEach([&](const ImprovedTweenPtr& entry) {
        ImprovedTween& t = *entry;  // the entry may move while a listener runs
        frame(t, nowMs);
    });
}

// Adds the scaled time since the last frame and picks the phase. With a delay of 100 and a time of
// 400, a timePassed_ of 350 steps at r = 250, while 520 gives r = 420 and ends the run.
void ImprovedTransitions::frame(ImprovedTween& t, double now) {
    if (t.isActive_) {
        t.timePassed_ += (now - t.prevTime_) * t.timeScale;
        if (!t.obj_->alive()) {
            platform::print(engine_, "Transition Warning: Object Missing. Cancelling transition.");
            end(t, false, false);
            return;
        }
        // Strictly above zero, so a tween with a time of 0 goes to the end branch and step() never
        // divides by zero.
        if (t.timePassed_ - t.delay_ > 0) {
            if (!t.onStart_.isNil()) {
                // Taken out before the call, so it runs once per tween and not again after a loop.
                const mv::Value onStart = std::move(t.onStart_);
                t.onStart_ = mv::Value();
                call(onStart, t.objValue_);
                if (t.canceled_) return;
            }
            const double r = t.timePassed_ - t.delay_;
            if (r >= t.time_) {
                if (t.loopCount_ == 0) {
                    complete(t);
                } else {
                    // A count of 2 makes three runs; a negative count is never lowered and loops
                    // until the tween is ended.
                    if (t.loopCount_ > 0) --t.loopCount_;
                    loop(t);
                }
            } else {
                step(t, r);
            }
        }
    }
    // Also while paused, so that the time spent paused never counts.
    t.prevTime_ = now;
}

// Fires the unused marks up to the given share of the run, in list order: a frame that goes from
// 0.2 to 0.6 fires both 0.25 and 0.5. False means that a listener ended the tween, and the caller
// must leave it alone.
bool ImprovedTransitions::fireFractions(ImprovedTween& t, double upTo) {
    for (std::size_t i = 0; i < t.onFrac_.size(); ++i) {
        ImprovedTween::Fraction& f = t.onFrac_[i];
        if (f.used || !(f.fraction <= upTo)) continue;
        f.used = true;
        // Copied, because end() clears the stored listener, possibly while it is running.
        const mv::Value listener = f.listener;
        const double fraction = f.fraction;
        if (listener.isFunction()) listener(t.objValue_, fraction);
        if (t.canceled_) return false;
    }
    return true;
}

// At the end the stored end value is written instead of an eased one, so no rounding error
// remains; r is ignored then.
void ImprovedTransitions::write(ImprovedTween& t, double r, bool atEnd) {
    platform::PropertyTarget& obj = *t.obj_;
    for (std::size_t i = 0; i < kTweenPropertyCount; ++i) {
        const ImprovedTween::Slot& s = t.values_[i];
        if (!s.on) continue;
        obj.setProperty(kPropertyNames[i], atEnd ? s.end : t.transition_(r, s.start, s.change, t.time_));
    }
    // A curve is asked by time, from startT to startT + time_: with a startT of 200 and a time of
    // 400, the last point is at 600. Curves are written after the slots, so they win over x, y,
    // targetX and targetY options.
    const double at = atEnd ? t.time_ : r;
    if (t.curve_ && t.curve_->curve) {
        const platform::Point p = t.curve_->curve(t.curve_->startT + at);
        obj.setProperty("x", p.x);
        obj.setProperty("y", p.y);
    }
    if (t.curveTarget_ && t.curveTarget_->curve) {
        const platform::Point p = t.curveTarget_->curve(t.curveTarget_->startT + at);
        obj.setProperty("targetX", p.x);
        obj.setProperty("targetY", p.y);
    }
}

void ImprovedTransitions::step(ImprovedTween& t, double r) {
    // Fractions fire before the write, so their listeners see the object where the last frame left
    // it, and one that ends the tween prevents this write.
    if (!fireFractions(t, r / t.time_)) return;
    write(t, r, false);
}

// The object stands at its end values before any listener runs. onComplete is copied because end()
// clears it, and it is called last, after the remaining fractions and the stop listener.
void ImprovedTransitions::complete(ImprovedTween& t) {
    write(t, 0, true);
    if (!fireFractions(t, 1)) return;
    const mv::Value onComplete = t.onComplete_;
    end(t, true, false);
    call(onComplete, t.objValue_);
}

// No end values are written here: the object keeps its last written values until the next frame
// steps into the new run.
void ImprovedTransitions::loop(ImprovedTween& t) {
    if (!fireFractions(t, 1)) return;
    if (t.loopDirection_ == LoopDirection::bounce) revert(t);
    // The next run begins at once: the delay is waited only before the first, and the time past the
    // end of the finished run is dropped.
    t.timePassed_ = t.delay_;
    for (auto& f : t.onFrac_)
        f.used = false;
    call(t.onLoop_, t.objValue_);
}

// Turns the tween round for the next run: a slot from 0 to 100 with a change of 100 becomes 100 to
// 0 with -100. The easing names swap too, so a second call restores the first direction. A mark at
// 0.25 moves to 0.75, the same point met from the other side.
void ImprovedTransitions::revert(ImprovedTween& t) {
    for (auto& s : t.values_) {
        if (!s.on) continue;
        std::swap(s.start, s.end);
        s.change = s.end - s.start;
    }
    std::swap(t.transitionEasing_, t.transitionEasingBounce_);
    t.transition_ = easingOrLinear(t.transitionEasing_);
    for (auto& f : t.onFrac_)
        f.fraction = 1 - f.fraction;
}

// A snapshot that leaves out tweens ended earlier in the current frame, which are still in the
// slots.
std::vector<ImprovedTweenPtr> ImprovedTransitions::running() const {
    std::vector<ImprovedTweenPtr> out;
    out.reserve(running_.size());
    for (const auto& t : running_.slots()) {
        if (!t->canceled_) out.push_back(t);
    }
    return out;
}

std::size_t ImprovedTransitions::runningCount() const {
    return running_.size();
}

// ------------------------------------------------------------------------------------------ controls

namespace {
// An entry whose tween is gone counts as absent, even before the book sweeps it out.
template <class Book>
auto findKey(Book& book, const mv::Value& key) {
    return std::find_if(book.begin(), book.end(),
                        [&](const auto& e) { return e.first == key && !e.second.expired(); });
}
}  // namespace

ImprovedTransitionControls::~ImprovedTransitionControls() {
    // No listener runs for an owner that is going away.
    if (auto m = transitions_.lock()) {
        for (const auto& t : mvtransitions_.live())
            m->discard(t);
    }
}

// Empties the book only: tweens booked earlier keep running in their module, out of this object's
// reach.
void ImprovedTransitionControls::addImprovedTransitionControlsToTable(ImprovedTransitionsPtr transitions) {
    transitions_ = std::move(transitions);
    mvtransitions_.entries().clear();
    nextAnonymous_ = 1;
}

mv::Value ImprovedTransitionControls::store(mv::Value key, const ImprovedTweenPtr& tween) {
    mv::check(tween != nullptr, "MVTransitionImproved : startTransition - no tween to keep");
    mvtransitions_.add(key, tween);
    return key;
}

mv::Value ImprovedTransitionControls::startImprovedTransition(const std::string& id,
                                                              const ImprovedTweenPtr& tween) {
    const mv::Value key(id);
    auto it = findKey(mvtransitions_.entries(), key);
    if (it != mvtransitions_.entries().end()) {
        const ImprovedTweenPtr previous = it->second.lock();
        mvtransitions_.entries().erase(it);
        // Out of the book before its listeners run, which may start a tween under the id.
        if (auto m = transitions_.lock()) m->cancel(previous);
    }
    return store(key, tween);
}

mv::Value ImprovedTransitionControls::startImprovedTransition(const ImprovedTweenPtr& tween) {
    while (findKey(mvtransitions_.entries(), mv::Value(nextAnonymous_)) != mvtransitions_.entries().end())
        ++nextAnonymous_;
    return store(mv::Value(nextAnonymous_++), tween);
}

void ImprovedTransitionControls::pauseImprovedTransition(const mv::Value& key) {
    ImprovedTransitions::pause(improvedTransition(key));
}

void ImprovedTransitionControls::resumeImprovedTransition(const mv::Value& key) {
    ImprovedTransitions::resume(improvedTransition(key));
}

void ImprovedTransitionControls::cancelImprovedTransition(const mv::Value& key) {
    // The entry stays in the book and lapses once nothing else holds the tween.
    if (auto m = transitions_.lock()) m->cancel(improvedTransition(key));
}

// The all-methods walk a copy: the tweens' listeners may start or cancel tweens of this object.
void ImprovedTransitionControls::pauseAllImprovedTransitions() {
    for (const auto& t : mvtransitions_.live())
        ImprovedTransitions::pause(t);
}

void ImprovedTransitionControls::resumeAllImprovedTransitions() {
    for (const auto& t : mvtransitions_.live())
        ImprovedTransitions::resume(t);
}

void ImprovedTransitionControls::cancelAllImprovedTransitions() {
    // A tween that a listener starts during this walk is not in the copy and runs on; one that a
    // listener has already ended is passed over by end().
    if (auto m = transitions_.lock()) {
        for (const auto& t : mvtransitions_.live())
            m->cancel(t);
    }
}

// Ending does not by itself hide a tween: while some handle keeps it alive, it is still found
// here.
ImprovedTweenPtr ImprovedTransitionControls::improvedTransition(const mv::Value& key) const {
    auto it = findKey(mvtransitions_.entries(), key);
    return it == mvtransitions_.entries().end() ? nullptr : it->second.lock();
}

std::vector<mv::Value> ImprovedTransitionControls::mvtransitions() const {
    std::vector<mv::Value> keys;
    for (const auto& [key, weak] : mvtransitions_.entries()) {
        if (!weak.expired()) keys.push_back(key);
    }
    return keys;
}

ImprovedTransitionsPtr improvedTransitionsOf(platform::Engine& engine) {
    return requireLibrary(engine, "MVTransitionImproved").as<ImprovedTransitions>();
}

namespace {
// The tweens are run once per frame, with the frame's clock time, where the frame's listeners run.
const platform::RegisterModule kModule("mvlibrary.MVTransitionImproved", [](platform::Engine& engine) {
    auto module = std::make_shared<ImprovedTransitions>(engine);
    // The step holds the module weakly, so it does not prolong its life, and does nothing once the
    // module is gone. The time passed in must be on the clock that to() reads for prevTime_.
    engine.addFrameStep(platform::FramePhase::EnterFrame,
                        [weak = std::weak_ptr<ImprovedTransitions>(module)](double now) {
                            if (auto m = weak.lock()) m->update(now);
                        });
    return mv::Value(module);
});
}  // namespace

}  // namespace mvlibrary
