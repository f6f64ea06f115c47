/*
 * Sweeps a marker along a straight track and reads its place as a value. start sets the number of
 * sweeps and begins the first; each sweep then starts the next from its tween's completion, in the
 * opposite direction, until the counter runs out or reaches the count at which the marker heads
 * for a chosen value. Either way the run ends in stop, which cancels the tweens and sends the last
 * event. newBar must have set the marker and the two track ends before any of this works.
 */
#include "mvlibrary/widgets/MVPowerBar.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

namespace {

mv::TablePtr imageDefaults() {
    return mv::record({{"imageSheet", ""}, {"sheetInfo", ""}, {"name", ""}});
}

mv::TablePtr defaults() {
    return mv::record({{"backgroundImage", imageDefaults()},
                       {"markerImage", imageDefaults()},
                       {"markerInsetLeft", 0},
                       {"markerInsetTop", 0},
                       {"markerInsetRight", 0},
                       {"markerInsetBottom", 0},
                       {"speed", 0.25},
                       {"animationTimes", 10},
                       {"orientation", mv::record({{"x", 0}, {"y", 1}})}});
}

}  // namespace

// Interpolates from start to end without clamping: on a track from y -100 to 100, value 25 gives
// -50.
std::pair<double, double> PowerBar::getMarkerPositionForValue(double value) const {
    return {initialX + (finalX - initialX) * value / 100, initialY + (finalY - initialY) * value / 100};
}

void PowerBar::setValue(double value) {
    const auto [px, py] = getMarkerPositionForValue(value);
    marker->x = px;
    marker->y = py;
}

double PowerBar::getValue() const {
    const double length = std::hypot(finalX - initialX, finalY - initialY);
    if (length == 0) return 0;  // a track without length has no place to read
    // Measured back from the track's end: with a length of 200 and the marker 150 from the end,
    // the value is 100 * 50 / 200 = 25.
    const double d = std::hypot(finalX - marker->x, finalY - marker->y);
    return 100 * std::min(1.0, std::abs((length - d) / length));
}

void PowerBar::animateMarker(double tx, double ty, std::function<void()> onComplete) {
    const double distance = std::hypot(tx - marker->x, ty - marker->y);
    // Written this way so that NaN also takes the direct path. onComplete then runs inside this
    // call, which sweep has to allow for.
    if (!(speed > 0)) {
        marker->x = tx;
        marker->y = ty;
        if (onComplete) onComplete();
        return;
    }
    TweenOptions options;
    options.x = tx;
    options.y = ty;
    // A track of 200 units at speed 0.25 takes 800 ms per sweep.
    options.time = distance / speed;
    options.onComplete = mv::Value([done = std::move(onComplete)](mv::Args) -> mv::Value {
        if (done) done();
        return {};
    });
    startImprovedTransition(improvedTransitionsOf(engine_)->to(marker, std::move(options)));
}

// The event goes out through the runtime, not the bar, so listeners tell bars apart by target. The
// value is read at the moment of sending.
void PowerBar::send(std::string_view phase) {
    auto event = platform::makeEvent(kEvent);
    event->set("target", mv::Value(std::static_pointer_cast<PowerBar>(shared_from_this())));
    event->set("phase", phase);
    event->set("value", getValue());
    engine_.runtime().dispatchEvent(event);
}

void PowerBar::sweep(bool toEnd, std::optional<int> finalCount, std::optional<double> finalValue) {
    // finalCount is compared with the sweeps still left, not with those done. It is tested before
    // the zero check, so a finalCount of 0 still lets the marker go to finalValue after the last
    // sweep.
    if (finalCount && counter_ == *finalCount) {
        if (!finalValue) {
            stop();
            return;
        }
        const auto [vx, vy] = getMarkerPositionForValue(*finalValue);
        std::weak_ptr<PowerBar> weak = std::static_pointer_cast<PowerBar>(shared_from_this());
        animateMarker(vx, vy, [weak] {
            if (const auto self = weak.lock()) self->stop();
        });
        return;
    }
    if (counter_ <= 0) {
        stop();
        return;
    }
    // Counted down before the marker moves: without a positive speed the completion calls sweep
    // again from within animateMarker, and that call must see the new count.
    --counter_;
    // The completion holds the bar weakly, so a running tween does not keep a dropped bar alive.
    std::weak_ptr<PowerBar> weak = std::static_pointer_cast<PowerBar>(shared_from_this());
    animateMarker(toEnd ? finalX : initialX, toEnd ? finalY : initialY,
                  [weak, toEnd, finalCount, finalValue] {
                      if (const auto self = weak.lock()) self->sweep(!toEnd, finalCount, finalValue);
                  });
}

void PowerBar::forth(std::optional<int> finalCount, std::optional<double> finalValue) {
    sweep(true, finalCount, finalValue);
}

void PowerBar::back(std::optional<int> finalCount, std::optional<double> finalValue) {
    sweep(false, finalCount, finalValue);
}

void PowerBar::start(std::optional<int> finalCount, std::optional<double> finalValue) {
    // Held for the call: a run without sweeps stops inside it, and a listener may drop the bar.
    const auto keep = std::static_pointer_cast<PowerBar>(shared_from_this());
    counter_ = animationTimes;
    forth(finalCount, finalValue);
    // Sent after the first sweep has begun, so a run that finishes inside forth sends "stop" ahead
    // of "start".
    send("start");
}

void PowerBar::startWithValue(double value, std::optional<int> animationCount) {
    // Turns sweeps to make into sweeps left: with animationTimes 10 and animationCount 3, the
    // final count is 7, so the marker sweeps at 10, 9 and 8 and then goes to the value. The count
    // has to lie between 0 and animationTimes for the value to be reached.
    start(animationTimes - animationCount.value_or(0), value);
}

void PowerBar::pause() {
    pauseAllImprovedTransitions();
    send("pause");
}

void PowerBar::resume() {
    resumeAllImprovedTransitions();
    send("resume");
}

void PowerBar::stop() {
    // Cancelling comes first, so the value in the event is the marker's resting place.
    cancelAllImprovedTransitions();
    send("stop");
}

// Moves the marker only; it cancels no tween and sends no event.
void PowerBar::reset() {
    marker->x = initialX;
    marker->y = initialY;
}

std::shared_ptr<MVPowerBar> MVPowerBar::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVPowerBar").as<MVPowerBar>();
}

std::shared_ptr<PowerBar> MVPowerBar::newBar(mv::TablePtr params) {
    platform::Engine& engine = engine_;
    if (!params) params = mv::table();
    table::insertDefaultKeys(params, defaults());
    const auto style = MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : MVPowerBar : new - MVStyle not found");
    auto bar = std::make_shared<PowerBar>(engine);
    auto background = style->newImage(params->get("backgroundImage"));
    mv::check(background != nullptr, "ERROR : MVPowerBar : new - cant make the background image");
    bar->insert(background);
    bar->marker = style->newImage(params->get("markerImage"));
    mv::check(bar->marker != nullptr, "ERROR : MVPowerBar : new - cant make the marker image");
    bar->insert(bar->marker);

    const double bx = background->x, by = background->y;
    const double w = background->contentWidth(), h = background->contentHeight();
    const mv::TablePtr orientation = params->table("orientation");
    const double ox = orientation ? orientation->number("x", 0) : 0;
    const double oy = orientation ? orientation->number("y", 1) : 1;
    // Half the background's size is added each way from its own position, which spans the image
    // when that position is its centre. With height 200 at y 0, orientation y 1 and vertical
    // insets of 10, the track runs from -90 to 90.
    bar->initialX = bx + params->number("markerInsetLeft", 0);
    bar->finalX = bx - params->number("markerInsetRight", 0);
    if (ox > 0) {
        bar->initialX -= w / 2;
        bar->finalX += w / 2;
    } else if (ox < 0) {
        bar->initialX += w / 2;
        bar->finalX -= w / 2;
    }
    bar->initialY = by + params->number("markerInsetTop", 0);
    bar->finalY = by - params->number("markerInsetBottom", 0);
    if (oy > 0) {
        bar->initialY -= h / 2;
        bar->finalY += h / 2;
    } else if (oy < 0) {
        bar->initialY += h / 2;
        bar->finalY -= h / 2;
    }
    bar->speed = params->number("speed", 0.25);
    // The cast drops a fraction, so 2.9 gives 2 sweeps.
    bar->animationTimes = static_cast<int>(params->number("animationTimes", 10));
    bar->addImprovedTransitionControlsToTable(improvedTransitionsOf(engine));
    // Needs the marker and the track's start, so it comes after both are set.
    bar->reset();
    return bar;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVPowerBar", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVPowerBar>(engine));
});
}  // namespace

}  // namespace mvlibrary
