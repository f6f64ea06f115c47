/*
 * Converts raw accelerometer readings into a clamped position and sends them out again on the
 * runtime under the control's own event name. Construction fills in the options, picks an
 * orientation, centres the position and zeroes the calibration, but no reading arrives until
 * activate registers the two listeners. From then on a reading passes through getGravityForEvent,
 * which maps device axes to screen axes and stores the raw values that calibrate turns into
 * offsets; onAccelerate then clamps, scales and dispatches. Orientation events change only the
 * axis mapping and signs used by the next reading.
 */
#include "mvlibrary/widgets/MVAccelerometerControl.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"

#include <algorithm>

namespace mvlibrary {

namespace {

// A null list counts as empty, and entries that aren't strings are skipped.
bool listed(const mv::TablePtr& list, const std::string& name) {
    if (!list) return false;
    for (const mv::Value& v : list->items())
        if (v.isString() && v.string() == name) return true;
    return false;
}

}  // namespace

AccelerometerControl::AccelerometerControl(platform::Engine& engine, mv::TablePtr params) : engine_(engine) {
    if (!params) params = mv::table();
    table::insertDefaultKeys(params, MVAccelerometerControl::of(engine_)->defaults());
    xMin = params->number("xMin");
    xMax = params->number("xMax");
    yMin = params->number("yMin");
    yMax = params->number("yMax");
    xAcceleration = params->number("xAcceleration");
    yAcceleration = params->number("yAcceleration");
    xGravityMin = params->number("xGravityMin");
    xGravityMax = params->number("xGravityMax");
    yGravityMin = params->number("yGravityMin");
    yGravityMax = params->number("yGravityMax");
    xGravityScale = params->number("xGravityScale");
    yGravityScale = params->number("yGravityScale");
    suportedOrientations = params->table("suportedOrientations");
    // Has to hold before items()[0] is read as the fallback below.
    mv::check(suportedOrientations && !suportedOrientations->items().empty(),
              "ERROR : GameControl : addAccelerometerControl - Suported orientations is empty!");
    // A device held in an unlisted orientation starts with the first listed one: with portrait and
    // portraitUpsideDown listed, landscapeLeft starts as portrait. suportedOrientations must be
    // set by now, because setOrientation consults it.
    const std::string current = engine_.input().currentOrientation();
    setOrientation(listed(suportedOrientations, current) ? current
                                                         : suportedOrientations->items()[0].stringOr(""));
    initialize();
    calibrate();
    // The rate is set on the engine's input, not on this control, so the control created last
    // decides it.
    engine_.input().accelerometerFrequency = params->number("frequency", 10);
}

AccelerometerControl::~AccelerometerControl() {
    if (active_) {
        engine_.runtime().removeEventListener("accelerometer", listenerClosure_);
        engine_.runtime().removeEventListener("orientation", orientationListenerClosure_);
    }
}

// The midpoint of each range, which is also where zero gravity puts the position in onAccelerate.
void AccelerometerControl::initialize() {
    x = 0.5 * (xMin + xMax);
    y = 0.5 * (yMin + yMax);
}

// Offsets are the negated raw values of the last reading, so adding them makes that tilt zero:
// calibrating at a raw 0.3 stores -0.3, and a later 0.5 counts as 0.2.
void AccelerometerControl::calibrate() {
    xGravityOffset = -accelerometerXGravity;
    yGravityOffset = -accelerometerYGravity;
    xInstantOffset = -accelerometerXInstant;
    yInstantOffset = -accelerometerYInstant;
}

// An unlisted orientation leaves the previous mapping in force, and so does a listed name that
// matches none of the four handled here.
void AccelerometerControl::setOrientation(const std::string& orientation) {
    if (!listed(suportedOrientations, orientation)) return;
    if (orientation == "portrait" || orientation == "portraitUpsideDown") {
        horizontalAxis = "x";
        verticalAxis = "y";
        // Half a turn reverses both axes at once, so one sign serves for both.
        xOrientation = yOrientation = orientation == "portrait" ? 1 : -1;
    } else if (orientation == "landscapeLeft" || orientation == "landscapeRight") {
        horizontalAxis = "y";
        verticalAxis = "x";
        xOrientation = yOrientation = orientation == "landscapeLeft" ? 1 : -1;
    }
}

// Besides returning values, this overwrites the stored raw readings that calibrate uses. The
// vertical results carry an extra minus: with sign and gain 1, a calibrated 0.2 becomes -0.2,
// which moves y towards yMin.
AccelerometerControl::Values AccelerometerControl::getGravityForEvent(const mv::TablePtr& event) {
    const bool hy = horizontalAxis == "y", vx = verticalAxis == "x";
    accelerometerXGravity = event->number(hy ? "yGravity" : "xGravity");
    accelerometerXInstant = event->number(hy ? "yInstant" : "xInstant");
    accelerometerYGravity = event->number(vx ? "xGravity" : "yGravity");
    accelerometerYInstant = event->number(vx ? "xInstant" : "yInstant");
    return {xOrientation * xAcceleration * (accelerometerXGravity + xGravityOffset),
            yOrientation * -yAcceleration * (accelerometerYGravity + yGravityOffset),
            xOrientation * xAcceleration * (accelerometerXInstant + xInstantOffset),
            yOrientation * -yAcceleration * (accelerometerYInstant + yInstantOffset)};
}

void AccelerometerControl::onAccelerate(const mv::TablePtr& event) {
    // The received table is reused as the outgoing event, so it is renamed before the dispatch;
    // under its old name it would be sent to the accelerometer listeners again.
    event->set("name", std::string(kEvent));
    // The raw fields must be read before the loop below overwrites xGravity, yGravity and the
    // instant fields in the same table.
    const Values v = getGravityForEvent(event);
    xGravity = std::clamp(v.xGravity, xGravityMin, xGravityMax);
    yGravity = std::clamp(v.yGravity, yGravityMin, yGravityMax);
    xInstant = v.xInstant;
    yInstant = v.yInstant;
    // Running sums of the unclamped instant values; neither initialize nor calibrate resets them.
    xGravityTotal += xInstant;
    yGravityTotal += yInstant;
    // Gravity shifts the position from the middle of the range. For 0 to 320 with scale 2, gravity
    // 0.25 gives 0.5 * (320 + 160) = 240, and 0.5 gives 320, the edge. A larger scale reaches the
    // edge sooner, and the clamp holds it there.
    x = std::clamp(0.5 * (xMax + xMin + xGravityScale * xGravity * (xMax - xMin)), xMin, xMax);
    y = std::clamp(0.5 * (yMax + yMin + yGravityScale * yGravity * (yMax - yMin)), yMin, yMax);
    for (const auto& [key, value] : {std::pair<const char*, double>{"x", x},
                                     {"y", y},
                                     {"xGravity", xGravity},
                                     {"yGravity", yGravity},
                                     {"xInstant", xInstant},
                                     {"yInstant", yInstant},
                                     {"xGravityTotal", xGravityTotal},
                                     {"yGravityTotal", yGravityTotal}})
        event->set(key, value);
    engine_.runtime().dispatchEvent(event);
}

void AccelerometerControl::onChangeOrientation(const mv::TablePtr& event) {
    setOrientation(event->string("type"));
}

// Needs an object already owned by a shared_ptr, as make returns, because of shared_from_this; the
// constructor therefore can't call it. A second call while active does nothing, so no reading is
// handled twice.
void AccelerometerControl::activate() {
    if (active_) return;
    // A strong pointer would form a cycle, since the closures are also kept in this object's
    // members, and the destructor would never run.
    std::weak_ptr<AccelerometerControl> weak =
        std::static_pointer_cast<AccelerometerControl>(shared_from_this());
    listenerClosure_ = mv::Value([weak](mv::Args a) -> mv::Value {
        if (const auto self = weak.lock(); self && mv::arg(a, 0).isTable())
            self->onAccelerate(mv::arg(a, 0).table());
        return false;
    });
    orientationListenerClosure_ = mv::Value([weak](mv::Args a) -> mv::Value {
        if (const auto self = weak.lock(); self && mv::arg(a, 0).isTable())
            self->onChangeOrientation(mv::arg(a, 0).table());
        return false;
    });
    engine_.runtime().addEventListener("accelerometer", listenerClosure_);
    engine_.runtime().addEventListener("orientation", orientationListenerClosure_);
    active_ = true;
}

// Removal passes the same stored closures that were registered. Position, offsets and totals stay
// as they are, so a later activate carries on from them.
void AccelerometerControl::deactivate() {
    if (!active_) return;
    engine_.runtime().removeEventListener("accelerometer", listenerClosure_);
    engine_.runtime().removeEventListener("orientation", orientationListenerClosure_);
    active_ = false;
}

std::shared_ptr<MVAccelerometerControl> MVAccelerometerControl::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAccelerometerControl").as<MVAccelerometerControl>();
}

AccelerometerControlPtr MVAccelerometerControl::make(mv::TablePtr params) {
    return std::make_shared<AccelerometerControl>(engine_, std::move(params));
}

namespace {
// Landscape orientations are ignored unless the caller lists them, since the default list holds
// only the two portrait ones.
const platform::RegisterModule registration("mvlibrary.MVAccelerometerControl", [](platform::Engine& engine) {
    const screen::ScreenDimensions s = screen::currentScreen(engine);
    auto defaults = mv::record({{"xMin", s.screenLeft},
                                {"xMax", s.screenRight},
                                {"yMin", s.screenTop},
                                {"yMax", s.screenBottom},
                                {"xAcceleration", 1},
                                {"yAcceleration", 1},
                                {"xGravityMin", -0.5},
                                {"xGravityMax", 0.5},
                                {"yGravityMin", -0.5},
                                {"yGravityMax", 0.5},
                                {"xGravityScale", 2},
                                {"yGravityScale", 2},
                                {"frequency", 10},
                                {"suportedOrientations", mv::list({"portrait", "portraitUpsideDown"})}});
    return mv::Value(std::make_shared<MVAccelerometerControl>(engine, defaults));
});
}  // namespace

}  // namespace mvlibrary
