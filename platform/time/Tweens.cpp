/*
 * Moves properties of target objects between two values over time. to(), from() and dissolve() all
 * go through add(), which sets up the tween and puts it in the list; update() walks that list and
 * step() takes each tween through delay, start, repeats and completion. Listeners run in the
 * middle of this and may pause or end the tween, so its state is tested again after them.
 * Starting, pausing and resuming read clock_ while update() is given nowMs, so both must be on the
 * same time base.
 */
#include "platform/time/Tweens.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {

namespace {

// A function gets the target alone, while a record's method gets the record first. Other values
// are ignored, so callers need not test whether a listener was given.
void callListener(const mv::Value& listener, std::string_view name, const mv::Value& target) {
    if (listener.isFunction()) {
        listener(target);
    } else if (listener.isTable()) {
        const mv::Value method = listener.table()->get(name);
        if (method.isFunction()) method(listener, target);
    }
}

// A numeric field whose key is missing here is tweened as a property, so a new option belongs in
// this list as well as in fromTable().
constexpr std::array<std::string_view, 11> kOptionKeys{"time",       "delay",    "transition", "delta",
                                                       "iterations", "onStart",  "onComplete", "onCancel",
                                                       "onPause",    "onResume", "onRepeat"};

}  // namespace

TweenParams TweenParams::fromTable(const mv::Table& record) {
    TweenParams p;
    p.time = record.number("time", p.time);
    p.delay = record.number("delay", p.delay);
    p.transition = easing::fromValue(record.get("transition"));
    p.delta = record.get("delta").truthy();
    p.iterations = static_cast<int>(record.number("iterations", p.iterations));
    p.onStart = record.get("onStart");
    p.onComplete = record.get("onComplete");
    p.onCancel = record.get("onCancel");
    p.onPause = record.get("onPause");
    p.onResume = record.get("onResume");
    p.onRepeat = record.get("onRepeat");
    // {time = 500, x = 100, label = "a"} gives one property, x = 100: time is an option and the
    // label is not a number.
    record.forEach([&](const mv::Value& key, const mv::Value& value) {
        if (!key.isString() || !value.isNumber()) return;
        if (std::find(kOptionKeys.begin(), kOptionKeys.end(), key.string()) != kOptionKeys.end()) return;
        p.properties.emplace_back(key.string(), value.number());
    });
    return p;
}

TweenPtr TweenService::to(std::shared_ptr<PropertyTarget> target, TweenParams params) {
    return add(std::move(target), std::move(params), false);
}

TweenPtr TweenService::from(std::shared_ptr<PropertyTarget> target, TweenParams params) {
    return add(std::move(target), std::move(params), true);
}

namespace {
// The two ends of a dissolve as one target: its property "dissolve" runs from 0 to 1.
class DissolvePair final : public PropertyTarget {
public:
    DissolvePair(std::shared_ptr<PropertyTarget> source, std::shared_ptr<PropertyTarget> destination)
        : source_(std::move(source)), destination_(std::move(destination)) {
        // The source's alpha at this moment is the full level that later steps scale down.
        if (!source_->getProperty("alpha", sourceAlpha_)) sourceAlpha_ = 1;
        // Happens at construction, so the destination is already at alpha 0 during a delay.
        destination_->setProperty("alpha", 0);
    }
    bool getProperty(std::string_view name, double& out) const override {
        if (name != "dissolve") return false;
        out = progress_;
        return true;
    }
    bool setProperty(std::string_view name, double value) override {
        if (name != "dissolve") return false;
        progress_ = value;
        // With a source alpha of 0.8, a value of 0.25 gives the source 0.6 and the destination
        // 0.25. The destination ends at 1, whatever alpha it had before.
        source_->setProperty("alpha", sourceAlpha_ * (1 - value));
        destination_->setProperty("alpha", value);
        return true;
    }
    // Losing either end makes step() drop the whole dissolve.
    bool alive() const override { return source_->alive() && destination_->alive(); }

private:
    std::shared_ptr<PropertyTarget> source_, destination_;
    double sourceAlpha_ = 1;
    double progress_ = 0;
};
}  // namespace

TweenPtr TweenService::dissolve(std::shared_ptr<PropertyTarget> source,
                                std::shared_ptr<PropertyTarget> destination, double durationMs,
                                double delayMs) {
    mv::check(source != nullptr && destination != nullptr, "dissolve needs a source and a destination");
    TweenParams params;
    params.time = durationMs;
    params.delay = delayMs;
    params.set("dissolve", 1);
    return add(std::make_shared<DissolvePair>(std::move(source), std::move(destination)), std::move(params),
               false);
}

TweenPtr TweenService::add(std::shared_ptr<PropertyTarget> target, TweenParams params, bool fromValues) {
    mv::check(target != nullptr, "tween target is nil");
    auto tween = std::make_shared<Tween>();
    // Listeners receive the target only if it is also an mv::Object. This must come before target
    // is moved from below.
    if (auto object = std::dynamic_pointer_cast<mv::Object>(target)) tween->targetValue_ = mv::Value(object);
    tween->target_ = std::move(target);
    // step() calls the transition without testing it, so it must not stay empty.
    if (!params.transition) params.transition = easing::linear;
    params.time = std::max(0.0, params.time);
    params.delay = std::max(0.0, params.delay);
    for (const auto& [name, value] : params.properties) {
        double present;
        if (!tween->target_->getProperty(name, present)) continue;  // not a property of this target
        Tween::Property prop{name, value};
        if (fromValues) {
            // Jump to the given values now and come back to the present ones.
            prop.start = params.delta ? present + value : value;
            // With x at 100 and a given 20, start is 20 and change 80; with delta, start is 120
            // and change -20.
            prop.change = present - prop.start;
            tween->target_->setProperty(name, prop.start);
        }
        tween->props_.push_back(std::move(prop));
    }
    // Moved only after the loop, which reads the properties by reference; from here on the delay
    // must be read from params_.
    tween->params_ = std::move(params);
    // to() reads its start values when its first run begins; from() knows them already.
    tween->runBegin_ = clock_.nowMs() + tween->params_.delay;
    tween->startKnown_ = fromValues;
    tweens_.add(tween);
    return tween;
}

// Matches the list entry by address, since step() has only a reference. params_ is left alone so
// that callers can copy a listener out first; each of them resets it afterwards.
void TweenService::end(Tween& tween) {
    tween.active_ = false;
    tweens_.noteRemovedWhere([&](const TweenPtr& t) { return t.get() == &tween; });
}

// The state changes before the listener runs, so the listener sees the tween paused. A second call
// answers false and cannot move pausedAt_, which resume() needs.
bool TweenService::pause(const TweenPtr& tween) {
    if (!tween || !tween->active_ || tween->paused_) return false;
    tween->paused_ = true;
    tween->pausedAt_ = clock_.nowMs();
    callListener(tween->params_.onPause, "onPause", tween->targetValue_);
    return true;
}

// Moves the run's beginning by the length of the pause. With runBegin_ 100, a pause from 300 to
// 500 makes it 300, so elapsed is 200 before and after. A pause during the delay keeps the
// remaining delay in the same way.
bool TweenService::resume(const TweenPtr& tween) {
    if (!tween || !tween->active_ || !tween->paused_) return false;
    tween->paused_ = false;
    // The time spent paused does not count.
    tween->runBegin_ += clock_.nowMs() - tween->pausedAt_;
    callListener(tween->params_.onResume, "onResume", tween->targetValue_);
    return true;
}

// Leaves the properties where they are. The tween is ended before onCancel is called, so a nested
// cancel() answers false and the listener runs once.
bool TweenService::cancel(const TweenPtr& tween) {
    if (!tween || !tween->active_) return false;
    const TweenPtr keep = tween;  // the listener may drop the caller's handle
    end(*keep);
    const mv::Value listener = keep->params_.onCancel;
    const mv::Value target = keep->targetValue_;
    keep->params_ = {};  // release the listeners: they may hold the handle
    callListener(listener, "onCancel", target);
    return true;
}

// Ends the tween without calling onCancel.
bool TweenService::discard(const TweenPtr& tween) {
    if (!tween || !tween->active_) return false;
    end(*tween);
    tween->params_ = {};
    return true;
}

// Applies op to the tweens of one target, or to all when target is null, and counts those for
// which op answered true. A tween already paused is therefore not counted by a pause.
template <class Op>
int TweenService::forEach(const PropertyTarget* target, Op op) {
    // Listeners may start or end tweens: the ones started are left alone.
    int n = 0;
    tweens_.forEach([&](const TweenPtr& entry) {
        const TweenPtr t = entry;  // the entry may move while a listener runs
        if ((target == nullptr || t->target_.get() == target) && op(t)) ++n;
    });
    return n;
}

int TweenService::pause(const PropertyTarget* target) {
    // forEach() takes null as every tween, so a null target has to stop here.
    if (!target) return 0;
    return forEach(target, [this](const TweenPtr& t) { return pause(t); });
}
int TweenService::resume(const PropertyTarget* target) {
    if (!target) return 0;
    return forEach(target, [this](const TweenPtr& t) { return resume(t); });
}
int TweenService::cancel(const PropertyTarget* target) {
    if (!target) return 0;
    return forEach(target, [this](const TweenPtr& t) { return cancel(t); });
}
int TweenService::pauseAll() {
    return forEach(nullptr, [this](const TweenPtr& t) { return pause(t); });
}
int TweenService::resumeAll() {
    return forEach(nullptr, [this](const TweenPtr& t) { return resume(t); });
}
int TweenService::cancelAll() {
    return forEach(nullptr, [this](const TweenPtr& t) { return cancel(t); });
}

std::size_t TweenService::activeCount() const {
    return tweens_.size();
}

void TweenService::update(double nowMs) {
    // A frame runs once: a listener calling update() would step the tweens its frame started.
    if (updating_) return;
    updating_ = true;
    // The destructor clears the flag even when a listener throws; otherwise later updates would do
    // nothing.
    struct Done {
        bool& updating;
        ~Done() { updating = false; }
    } done{updating_};
    tweens_.forEach([&](const TweenPtr& entry) {
        Tween& tween = *entry;  // the list holds it until the walk is over
        if (!tween.paused_) step(tween, nowMs);
    });
}

void TweenService::step(Tween& tween, double nowMs) {
    PropertyTarget& target = *tween.target_;
    // A dead target ends the tween with neither onCancel nor onComplete, but the listeners are
    // still released.
    if (!target.alive()) {
        end(tween);
        tween.params_ = {};
        return;
    }
    if (nowMs < tween.runBegin_) return;  // still in its delay
    const TweenParams& p = tween.params_;
    if (!tween.started_) {
        // Set before onStart, so a listener that pauses the tween does not cause a second start
        // after resuming. It stays set through repeats, which reuse the same start values.
        tween.started_ = true;
        if (!tween.startKnown_) {
            for (auto& prop : tween.props_) {
                double present = 0;
                target.getProperty(prop.name, present);
                prop.start = present;
                // From 40 to a value of 100 the change is 60; with delta it is 100, ending at 140.
                prop.change = p.delta ? prop.value : prop.value - present;
            }
        }
        callListener(p.onStart, "onStart", tween.targetValue_);
        if (!tween.active_ || tween.paused_) return;  // the listener ended or paused it
    }

    double elapsed = nowMs - tween.runBegin_;
    if (elapsed >= p.time) {
        const bool endless = p.iterations < 1;
        // runs_ counts finished runs: with 3 iterations, the run that ends while runs_ is 2 is the
        // last.
        if (!endless && tween.runs_ + 1 >= p.iterations) {
            // Writes the end values directly, so the target lands on them even if a custom
            // transition does not.
            for (const auto& prop : tween.props_)
                target.setProperty(prop.name, prop.start + prop.change);
            ++tween.runs_;
            // p refers to params_, so the listener must be copied out before the reset below
            // empties it.
            const mv::Value listener = p.onComplete;
            const mv::Value value = tween.targetValue_;
            end(tween);
            tween.params_ = {};
            callListener(listener, "onComplete", value);
            return;
        }
        // The next run begins where this one should have ended, so runs do not drift; one run
        // boundary per frame at most.
        ++tween.runs_;
        tween.runBegin_ += p.time;
        callListener(p.onRepeat, "onRepeat", tween.targetValue_);
        // Ending the tween resets params_, which leaves p.transition empty, so the loop below must
        // not run.
        if (!tween.active_ || tween.paused_) return;
        // With a time of 100 begun at 0, a frame at 130 leaves 30. A frame at 250 leaves 150, held
        // to 100, and the next boundary waits for a later frame.
        elapsed = std::min(nowMs - tween.runBegin_, p.time);
    }
    for (const auto& prop : tween.props_) {
        // Each value is computed afresh from start and change, so rounding does not build up over
        // frames.
        target.setProperty(prop.name, p.transition(elapsed, p.time, prop.start, prop.change));
    }
}

}  // namespace platform
