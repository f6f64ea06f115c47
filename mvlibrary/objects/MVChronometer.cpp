/*
 * Counts time by differences of the engine clock: a tick or a pause adds the span since
 * referenceTime_, and setTime clamps the sum and posts the event. Changes of time_ all pass
 * through setTime, which keeps bounds and events in one place. The reference has to move up to the
 * clock whenever counting begins again, or idle time would be counted.
 */
#include "mvlibrary/objects/MVChronometer.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

Chronometer::Chronometer(Key, platform::Engine& engine, const ChronometerOptions& options)
    : engine_(engine), options_(options) {}

ChronometerPtr Chronometer::create(platform::Engine& engine, TimersPtr timers,
                                   const ChronometerOptions& options) {
    auto c = std::make_shared<Chronometer>(Key{}, engine, options);
    // The closure needs a weak pointer and reset() posts through shared_from_this(), so both wait
    // until a shared_ptr owns the object; the constructor could do neither.
    c->addTimerControlsToTable(std::move(timers));
    // Weak: the waiting timer must not keep a chronometer that nobody holds.
    c->tickEventClosure_ = mv::Value([weak = std::weak_ptr<Chronometer>(c)](mv::Args) {
        if (auto self = weak.lock()) self->tickEvent();
    });
    c->reset();
    return c;
}

double Chronometer::nowSeconds() const {
    return engine_.clock().nowMs() / 1000;
}

void Chronometer::post(bool timeUp) {
    auto event = platform::makeEvent(kChronometerEvent);
    event->rawset("phase", timeUp ? "timeUp" : "timeChanged");
    event->rawset("target", mv::Value(std::static_pointer_cast<Chronometer>(shared_from_this())));
    event->rawset("tick", options_.tick);
    event->rawset("tickCount", tickCount_);
    event->rawset("time", time_);
    if (!timeUp) event->rawset("elapsedTime", elapsedTime_);
    engine_.runtime().dispatchEvent(event);
}

void Chronometer::setTime(double value) {
    time_ = std::min(options_.maxTime, std::max(options_.minTime, value));
    // Tests the unclamped value: a countdown to 0 at 0.4 that loses 1 gives -0.6, so time_ becomes
    // 0 and the phase is timeUp.
    post(options_.countdown ? value <= options_.minTime : value >= options_.maxTime);
}

void Chronometer::incrementTime(double value) {
    elapsedTime_ += std::abs(value);
    setTime(time_ + value);
}

void Chronometer::update() {
    // One reading ends this span and starts the next, so no time is lost between updates; a tick
    // arriving after 1.3 s counts 1.3.
    const double now = nowSeconds();
    const double difference = now - referenceTime_;
    if (options_.countdown) {
        decreaseTime(difference);
    } else {
        increaseTime(difference);
    }
    referenceTime_ = now;
}

void Chronometer::tickEvent() {
    ++tickCount_;
    update();
}

void Chronometer::start() {
    // Comes before the flag is cleared, because stop() sets it.
    stop();
    stoped_ = false;
    // Counting starts now: the wait before the start (or since a stop) is not the chronometer's time.
    referenceTime_ = nowSeconds();
    startTimer(mv::Value(kTimerId), std::abs(options_.tick), tickEventClosure_, 0);
}

void Chronometer::stop() {
    paused_ = false;
    stoped_ = true;
    stopTimer(mv::Value(kTimerId));
}

void Chronometer::pause() {
    if (paused_ || stoped_) return;
    paused_ = true;
    // Counts the part of a tick already run, without raising tickCount_.
    update();
    pauseTimer(mv::Value(kTimerId));
}

void Chronometer::resume() {
    if (!paused_ || stoped_) return;
    paused_ = false;
    referenceTime_ = nowSeconds();
    resumeTimer(mv::Value(kTimerId));
}

void Chronometer::reset() {
    tickCount_ = 0;
    elapsedTime_ = 0;
    referenceTime_ = nowSeconds();
    // Comes last so that the posted event carries the zeroed counts.
    setTime(options_.initialTime);
}

std::shared_ptr<Chronometers> chronometersOf(platform::Engine& engine) {
    return requireLibrary(engine, "MVChronometer").as<Chronometers>();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVChronometer", [](platform::Engine& engine) {
    TimersPtr timers = timersOf(engine);
    mv::check(timers != nullptr, "ERROR : MVChronometer : load - no timers");
    engine.globals().set("kChronometerEvent", std::string(kChronometerEvent));
    return mv::Value(std::make_shared<Chronometers>(engine, std::move(timers)));
});
}  // namespace

}  // namespace mvlibrary
