/*
 * Turns raw touches into gestures in two independent ways. GestureRecognizer keeps a copy of the
 * latest event of each touch it follows, labels it by its distance from the start, and reports
 * from analiseGestures once the labels agree. A touch that begins near the group opens recognition
 * through startRecognizing; a report, or the end of all recorded touches, closes it. MVSwipe
 * instead puts a listener with its own state on a display object and dispatches a swipe event back
 * on that object. A recursive fill colour and the module registrations complete the code.
 */
#include "mvlibrary/widgets/MVGestureRecognizer.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"

#include <cmath>

namespace mvlibrary {

namespace {

bool finished(const std::string& phase) {
    return phase == "ended" || phase == "cancelled";
}

// An event without an id counts as touch 0.
std::int64_t idOf(const mv::TablePtr& event) {
    return static_cast<std::int64_t>(event->number("id", 0));
}

}  // namespace

// The bands leave gaps on purpose-sized angles: (40, 10) is a right swipe and (35, -45) an upper
// right one, but (40, 25) is too steep for the first and too flat for a diagonal, so it gives
// nothing until the finger moves on.
std::optional<std::string_view> classifySwipe(double dx, double dy) {
    if (dx >= 30 && std::abs(dy) <= 20) return kGestureSwipeRight;
    if (dx >= 30 && dy >= 30) return kGestureSwipeBottomRight;
    if (dx >= 30 && dy <= -30) return kGestureSwipeUpperRight;
    if (dx <= -30 && dy >= 30) return kGestureSwipeBottomLeft;
    if (dx <= -30 && dy <= -30) return kGestureSwipeUpperLeft;
    if (dx <= -30 && std::abs(dy) <= 20) return kGestureSwipeLeft;
    if (dy >= 30 && std::abs(dx) <= 20) return kGestureSwipeDown;
    if (dy <= -30 && std::abs(dx) <= 20) return kGestureSwipeUp;
    return std::nullopt;
}

GestureRecognizer::GestureRecognizer(platform::Engine& engine,
                                     std::shared_ptr<platform::DisplayObject> parentGroup,
                                     std::shared_ptr<platform::DisplayObject> group, Callback callback)
    : engine_(engine), parentGroup_(std::move(parentGroup)), group_(std::move(group)),
      callback_(std::move(callback)) {
    // Both are used without further null checks, so a recogniser without them must not come into
    // being.
    mv::check(parentGroup_ && group_,
              "ERROR : MVGestureRecognizer : new - parentGroup and group are required");
}

// The parent may outlive the recogniser, so the listener is taken off it here if stop has not done
// so.
GestureRecognizer::~GestureRecognizer() {
    if (!listener_.isNil()) parentGroup_->removeEventListener("touch", listener_);
}

void GestureRecognizer::start() {
    engine_.input().multitouch = true;
    // A second start adds no second listener; it only forgets the touches recorded so far.
    if (listener_.isNil()) {
        // Weak, because the recogniser holds the parent and the parent holds this listener; a
        // strong pointer would close the circle and the destructor would not run.
        std::weak_ptr<GestureRecognizer> weak =
            std::static_pointer_cast<GestureRecognizer>(shared_from_this());
        listener_ = mv::Value([weak](mv::Args a) -> mv::Value {
            const auto self = weak.lock();
            return self && mv::arg(a, 0).isTable() ? self->touchEventListener(mv::arg(a, 0).table()) : false;
        });
        parentGroup_->addEventListener("touch", listener_);
    }
    touches.clear();
}

void GestureRecognizer::stop(bool keepMultiTouchEnabled) {
    if (!listener_.isNil()) parentGroup_->removeEventListener("touch", listener_);
    // Back to nil, so that start can listen again and the destructor does not remove it twice.
    listener_ = mv::Value();
    // Fingers still down will not report their end here any more, so their focus has to be given
    // back now.
    for (const std::int64_t id : touchIDs)
        engine_.input().setFocus(nullptr, id);
    touchIDs.clear();
    // The switch belongs to the whole engine. Keep it on when something else still needs several
    // touches.
    if (!keepMultiTouchEnabled) engine_.input().multitouch = false;
}

bool GestureRecognizer::touchEventListener(const mv::TablePtr& event) {
    const std::string phase = event->string("phase");
    const std::int64_t id = idOf(event);
    const double dx = event->number("x") - event->number("xStart");
    const double dy = event->number("y") - event->number("yStart");
    // Recorded as a copy: the platform's event record is its own, and the gesture is ours.
    const auto record = [&](std::optional<std::string_view> gesture) {
        mv::TablePtr copy = table::shallowcopy(event);
        if (gesture) copy->set("gesture", *gesture);
        touches[id] = copy;
    };
    if (phase == "began") {
        const platform::Point local = group_->contentToLocal(event->number("x"), event->number("y"));
        // A touch that begins outside opens no recognition, but it still takes the focus below,
        // and its moves are recorded if another finger has opened recognition.
        if (std::abs(local.x) < group_->width() && std::abs(local.y) < group_->height()) {
            startRecognizing = true;
            // Recorded without a gesture, so a finger that is down but has not moved yet holds
            // back the report for the others.
            record(std::nullopt);
        }
        touchIDs.insert(id);
        engine_.input().setFocus(parentGroup_, id);
    } else if (phase == "moved" && startRecognizing) {
        // Judged afresh from the start point on each move; a finger that returns towards its start
        // loses its earlier gesture.
        record(classifySwipe(dx, dy));
        analiseGestures();
    } else if (finished(phase) && startRecognizing) {
        // Lifting replaces the finger's last label with a tap, or with nothing beyond 10 units.
        // Several fingers must therefore agree on a swipe while they are all still down.
        record(std::abs(dx) <= 10 && std::abs(dy) <= 10 ? std::optional<std::string_view>(kGestureTap)
                                                        : std::nullopt);
        analiseGestures();
    }
    // Kept apart from the branches above, so the focus is released even when no recognition is
    // running.
    if (finished(phase)) {
        engine_.input().setFocus(nullptr, id);
        touchIDs.erase(id);
    }
    return true;
}

// Reports only if each recorded touch has a gesture and all of them are the same. In a two-finger
// tap the first lift finds the other finger still without one and waits; the second lift finds two
// taps and reports kTap with a count of 2.
void GestureRecognizer::analiseGestures() {
    std::optional<std::string> common;
    bool agreed = !touches.empty();
    for (const auto& [id, e] : touches) {
        const mv::Value g = e->get("gesture");
        if (!g.isString() || (common && *common != g.string())) {
            agreed = false;
            break;
        }
        common = g.string();
    }
    if (!agreed) {
        resetRecognitionIfNeeded();
        return;
    }
    // The state is closed and emptied before the callback runs, so the callback may start or stop
    // the recogniser. Further moves of these fingers are ignored until a new touch begins near the
    // group.
    startRecognizing = false;
    const auto reported = std::move(touches);
    touches.clear();
    if (callback_) callback_(*common, static_cast<int>(reported.size()), reported);
}

void GestureRecognizer::resetRecognitionIfNeeded() {
    // One finger still down can yet bring agreement, so the attempt is given up only when all
    // recorded touches have finished.
    for (const auto& [id, e] : touches)
        if (!finished(e->string("phase"))) return;
    startRecognizing = false;
    touches.clear();
}

// ------------------------------------------------------------------------------------------- swipe

namespace {

// What one listener remembers between events: startTime is empty while no touch is being timed,
// and ended silences the rest of a touch that has already sent a swipe.
struct SwipeState {
    SwipeOptions options;
    std::optional<double> startTime;
    bool ended = false;
};

}  // namespace

std::shared_ptr<MVSwipe> MVSwipe::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVSwipe").as<MVSwipe>();
}

bool MVSwipe::hasSwipeEventListener(const std::shared_ptr<platform::DisplayObject>& object) const {
    for (const auto& [weak, listener] : listeners_)
        if (weak.lock() == object) return true;
    return false;
}

void MVSwipe::addSwipeEventListener(const std::shared_ptr<platform::DisplayObject>& object,
                                    SwipeOptions options) {
    if (!object || hasSwipeEventListener(object)) return;
    // Entries of destroyed objects are not removed when the object dies, so they are cleared out
    // on the next addition.
    std::erase_if(listeners_, [](const auto& entry) { return entry.first.expired(); });
    auto state = std::make_shared<SwipeState>(SwipeState{options});
    // The object keeps the listener, so the listener must not own the object. The engine is
    // captured by reference and has to outlive the listener.
    std::weak_ptr<platform::DisplayObject> weakObject = object;
    platform::Engine& engine = engine_;
    mv::Value listener([state, weakObject, &engine](mv::Args a) -> mv::Value {
        const auto obj = weakObject.lock();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (!obj || !event) return false;
        const std::string phase = event->string("phase");
        const std::int64_t id = idOf(event);
        // Gives up the focus, then dispatches a copy under the name "swipe", which leaves the
        // touch event unchanged for its other listeners.
        const auto send = [&](const char* direction) {
            engine.input().setFocus(nullptr, id);
            mv::TablePtr swipe = table::shallowcopy(event);
            swipe->set("name", "swipe");
            swipe->set("direction", direction);
            obj->dispatchEvent(swipe);
            state->ended = true;
        };
        if (phase == "began") {
            engine.input().setFocus(obj, id);
            state->startTime = event->number("time");
            state->ended = false;
            return false;
        }
        if (state->ended) return false;
        const double dx = event->number("x") - event->number("xStart");
        const double dy = event->number("y") - event->number("yStart");
        const SwipeOptions& o = state->options;
        if (phase == "moved") {
            // A touch that did not begin on this object has no start time yet, so its speed is
            // measured from the first move seen here.
            if (!state->startTime) state->startTime = event->number("time");
            // With the default infinite limits none of these comparisons holds, and the swipe is
            // decided by speed at release.
            if (dx < -o.xLimit) {
                send("left");
            } else if (dx > o.xLimit) {
                send("right");
            }
            if (dy < -o.yLimit) {
                send("up");
            } else if (dy > o.yLimit) {
                send("down");
            }
        } else if (phase == "ended") {
            engine.input().setFocus(nullptr, id);
            if (!state->startTime) return false;
            // Event times are in milliseconds and the speed is the average over the touch: 60
            // units in 200 ms make 300 per second, above the default of 100. Each axis is tested
            // by itself, so a fast diagonal can send two events.
            const double dt = (event->number("time") - *state->startTime) / 1000;
            state->startTime.reset();
            if (std::abs(dx) / dt >= o.speedSensitivity) send(dx < 0 ? "left" : "right");
            if (std::abs(dy) / dt >= o.speedSensitivity) send(dy < 0 ? "up" : "down");
        }
        return false;
    });
    object->addEventListener("touch", listener);
    // The listener value is kept because removing it later needs the same one.
    listeners_.emplace_back(weakObject, listener);
}

void MVSwipe::removeSwipeEventListener(const std::shared_ptr<platform::DisplayObject>& object) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->first.lock() == object) {
            object->removeEventListener("touch", it->second);
            listeners_.erase(it);
            return;
        }
    }
}

void setGroupFillColor(platform::DisplayObject& object, double r, double g, double b, double a) {
    // A group takes no colour itself and only passes it on to its children, so an empty group is
    // left unchanged.
    if (auto* group = dynamic_cast<platform::Group*>(&object)) {
        for (const auto& child : group->children())
            setGroupFillColor(*child, r, g, b, a);
        return;
    }
    object.setFillColor(r, g, b, a);
}

std::shared_ptr<MVGestureRecognizer> MVGestureRecognizer::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVGestureRecognizer").as<MVGestureRecognizer>();
}

std::shared_ptr<GestureRecognizer>
MVGestureRecognizer::newRecognizer(std::shared_ptr<platform::DisplayObject> parentGroup,
                                   std::shared_ptr<platform::DisplayObject> group,
                                   GestureRecognizer::Callback callback) {
    return std::make_shared<GestureRecognizer>(engine_, std::move(parentGroup), std::move(group),
                                               std::move(callback));
}

std::shared_ptr<MVGraphicsUtils> MVGraphicsUtils::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVGraphicsUtils").as<MVGraphicsUtils>();
}

namespace {
// The global's name differs from its value: kGestureTap holds "kTap", which is the string the
// callback receives.
const platform::RegisterModule gestures("mvlibrary.MVGestureRecognizer", [](platform::Engine& engine) {
    for (const auto& [name, gesture] : MVGestureRecognizer::kGestureGlobals)
        engine.globals().set(std::string(name), std::string(gesture));
    return mv::Value(std::make_shared<MVGestureRecognizer>(engine));
});
const platform::RegisterModule swipe("mvlibrary.MVSwipe", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVSwipe>(engine));
});
const platform::RegisterModule graphics("mvlibrary.MVGraphicsUtils", [](platform::Engine&) {
    return mv::Value(std::make_shared<MVGraphicsUtils>());
});
}  // namespace

}  // namespace mvlibrary
