/*
 * Turns the raw touches of one display object into a single stream of runtime events that follows
 * the newest finger. A control is built on a group, starts listening in activate() and stops in
 * deactivate(); between the two, onTouch() keeps the list of fingers that are down and decides
 * which events pass on through send(). The first finger down takes the input focus, and the last
 * one up gives it back.
 */
#include "mvlibrary/widgets/MVTouchControl.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"

#include <algorithm>

namespace mvlibrary {

TouchControl::TouchControl(platform::Engine& engine, std::shared_ptr<platform::DisplayObject> group)
    : engine_(engine), group_(std::move(group)) {
    mv::check(group_ != nullptr, "ERROR : MVTouchControl : new - a group to follow is required");
    initialize();
}

TouchControl::~TouchControl() {
    // The listener holds only a weak pointer, so the control can die while still listening; the
    // group may outlive it and must not keep the closure.
    if (!listenerClosure_.isNil()) group_->removeEventListener("touch", listenerClosure_);
}

void TouchControl::initialize() {
    x.reset();
    y.reset();
}

void TouchControl::setFocus() {
    engine_.input().setFocus(group_);
}

void TouchControl::removeFocus() {
    engine_.input().setFocus(nullptr);
}

void TouchControl::send(const mv::TablePtr& event) {
    // Renames the table it was given and dispatches that same table, so the entry kept in
    // `touches` carries the new name too.
    event->set("name", std::string(kEvent));
    engine_.runtime().dispatchEvent(event);
}

bool TouchControl::onTouch(const mv::TablePtr& event) {
    const std::int64_t id = static_cast<std::int64_t>(event->number("id"));
    // Read before the lists change: the branch for a lifted finger needs to know whether it was
    // the active one after its id has been erased.
    const std::optional<std::int64_t> active =
        touchIds.empty() ? std::nullopt : std::optional<std::int64_t>(touchIds.back());
    const std::string phase = event->string("phase");
    if (phase == "began") {
        // Only the first finger gives an event. With finger 1 down, finger 2 moves x and y to
        // itself silently; from then on moves of 2 are sent and moves of 1 are ignored.
        const bool first = touchIds.empty();
        // A finger that begins again (its release was lost) is down once, as the newest touch.
        std::erase(touchIds, id);
        touchIds.push_back(id);
        touches[id] = event;
        x = event->number("x");
        y = event->number("y");
        if (first) {
            setFocus();
            send(event);
        }
    } else if (phase == "ended" || phase == "cancelled") {
        if (const auto it = std::find(touchIds.begin(), touchIds.end(), id); it != touchIds.end())
            touchIds.erase(it);
        touches.erase(id);
        if (touchIds.empty()) {
            x = event->number("x");
            y = event->number("y");
            removeFocus();
            send(event);
        } else if (active && *active == id) {
            // The finger that stays takes over from where it began, without an event.
            const mv::TablePtr began = touches[touchIds.back()];
            x = began->number("x");
            y = began->number("y");
        }
    } else if (active && *active == id) {
        x = event->number("x");
        y = event->number("y");
        send(event);
    }
    return true;
}

void TouchControl::activate() {
    if (!listenerClosure_.isNil()) return;
    // shared_from_this() needs a shared owner, so this cannot run in the constructor. A strong
    // pointer here would make the group's listener keep the control alive.
    std::weak_ptr<TouchControl> weak = std::static_pointer_cast<TouchControl>(shared_from_this());
    listenerClosure_ = mv::Value([weak](mv::Args a) -> mv::Value {
        const auto self = weak.lock();
        return self && mv::arg(a, 0).isTable() ? self->onTouch(mv::arg(a, 0).table()) : false;
    });
    group_->addEventListener("touch", listenerClosure_);
}

void TouchControl::deactivate() {
    if (!listenerClosure_.isNil()) group_->removeEventListener("touch", listenerClosure_);
    listenerClosure_ = mv::Value();
    removeFocus();
    auto event = platform::makeEvent(kEvent);
    event->set("phase", "ended");
    // x and y are empty until a touch has given a position, and are then left out of the event.
    if (x) event->set("x", *x);
    if (y) event->set("y", *y);
    engine_.runtime().dispatchEvent(event);
    touchIds.clear();
    touches.clear();
}

std::shared_ptr<MVTouchControl> MVTouchControl::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTouchControl").as<MVTouchControl>();
}

TouchControlPtr MVTouchControl::newControl(std::shared_ptr<platform::DisplayObject> group) {
    // Must be owned by a shared_ptr, because activate() takes a weak pointer to itself.
    return std::make_shared<TouchControl>(engine_, std::move(group));
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVTouchControl", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTouchControl>(engine));
});
}  // namespace

}  // namespace mvlibrary
