/*
 * Window events, through handle, and due script events, through deliverNextScripted, end in the
 * same touch, key, text and system calls, so a scripted touch takes the path of a real one. Those
 * calls build an event table and dispatch it to display objects or to the runtime bus. A touch is
 * first recorded in active_, then goes to its focused object or down the hit list, and its release
 * may add a tap. Listeners run inside these calls and may change the tree, the focus or the
 * script, so lists and records are copied and state is updated before anything is dispatched.
 */
#include "platform/input/Input.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"
#include "platform/device/Store.h"
#include "platform/display/Mask.h"
#include "platform/display/Renderer.h"
#include "platform/display/Text.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

namespace {
// Walks the tree from the last child to the first and appends what lies under p, which stays in
// content units while `frame` grows by one transform per level. With A below B in group G and both
// hit, the list is B, A, G.
void collectHits(const Group& group, const Affine& frame, Point p,
                 std::vector<std::shared_ptr<DisplayObject>>& out) {
    const auto& kids = group.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const auto& c = *it;
        // Skipping a group here skips its whole subtree, since the recursion is further down.
        if (!c->takesTouches()) continue;
        const Affine local = frame * c->localTransform();
        if (c->mask && !maskShows(*c, local, p)) continue;  // hidden by its mask (platform/Mask.h)
        if (auto* g = dynamic_cast<const Group*>(c.get())) {
            // Outside its clip rectangle nothing of the group is there to touch.
            if (g->clip && !(local.invertible() && g->clip->contains(local.inverse().apply(p)))) continue;
            const std::size_t before = out.size();
            collectHits(*g, local, p, out);
            // A group has no area of its own: it is listed when something inside it was hit, and
            // after it, so that children are offered the touch first.
            if (out.size() > before) out.push_back(c);
            continue;
        }
        // The hit test works in the object's own box, so the point is taken back through the
        // inverse. An object scaled to nothing has no inverse and cannot be hit.
        const Affine toBox = local * c->boxTransform();
        if (toBox.invertible() && c->hitTest(toBox.inverse().apply(p))) out.push_back(c);
    }
}
}  // namespace

std::vector<std::shared_ptr<DisplayObject>> Input::hitList(Point content) const {
    std::vector<std::shared_ptr<DisplayObject>> out;
    const auto& stage = engine_.stage();
    if (!stage->takesTouches()) return out;
    collectHits(*stage, stage->localTransform(), content, out);
    // The stage comes last and just when something on it was hit; a touch on empty space gives an
    // empty list.
    if (!out.empty()) out.push_back(stage);
    return out;
}

bool Input::deliver(const std::shared_ptr<DisplayObject>& target, const mv::TablePtr& event) {
    // One event table is offered to several objects in turn, so the target is overwritten before
    // each dispatch.
    event->rawset("target", mv::Value(target));
    return target->dispatchEvent(event);
}

bool Input::touch(std::string_view phase, double x, double y, std::int64_t id) {
    const bool began = phase == "began";
    const bool ends = phase == "ended" || phase == "cancelled";
    if (!began && phase != "moved" && !ends) return false;
    auto it = active_.find(id);
    if (began) {
        // With multitouch off, a second id is refused while another is down, and its later phases
        // then find no record and are dropped too. A repeated "began" of the id already down is
        // let through and restarts its record.
        if (!multitouch && !active_.empty() && it == active_.end()) return false;
        it = active_.insert_or_assign(id, ActiveTouch{x, y, x, y, 0}).first;
    } else if (it == active_.end()) {
        return false;  // never began here (or ignored for want of multitouch)
    }
    ActiveTouch t = it->second;
    t.x = x;
    t.y = y;
    // This is the farthest distance from the start so far, not the present one: a touch that went
    // 30 units away and came back keeps 30 and is no tap.
    t.wander = std::max(t.wander, std::hypot(x - t.xStart, y - t.yStart));
    if (ends) {
        // The record goes before the listeners run, so a listener that calls cancelTouches does
        // not end this touch a second time. The code below works on the copy `t`.
        active_.erase(it);
    } else {
        it->second = t;
    }

    const double now = engine_.clock().nowMs();
    auto makeTouch = [&] {
        auto e = makeEvent("touch");
        e->rawset("phase", phase);
        e->rawset("id", static_cast<double>(id));
        e->rawset("x", x);
        e->rawset("y", y);
        e->rawset("xStart", t.xStart);
        e->rawset("yStart", t.yStart);
        e->rawset("time", now);
        return e;
    };
    auto event = makeTouch();

    bool handled = false;
    // A focused object's answer is final: when it answers false, neither the hit list nor the
    // runtime gets the event.
    if (auto f = focus(id)) {
        handled = deliver(f, event);
    } else {
        // The list is taken before any listener runs; listeners may change the tree meanwhile.
        for (const auto& o : hitList({x, y})) {
            // A listener that ran earlier in this loop may have removed an object that is still in
            // the list.
            if (o->removed() || !o->hasEventListener("touch")) continue;
            if ((handled = deliver(o, event))) break;
        }
        // A new table is built because the one offered above may carry the target of the last
        // object that refused it.
        if (!handled) handled = engine_.runtime().dispatchEvent(makeTouch());  // no target
    }

    // A cancelled touch makes no tap, and the limit is inclusive: with a tapDistance of 10, a
    // wander of exactly 10 still counts. The hit list is taken anew because touch listeners may
    // have changed the tree. Focus plays no part in taps, and their answer does not change the
    // result of this call.
    if (phase == "ended" && t.wander <= tapDistance) {
        auto tap = makeEvent("tap");
        tap->rawset("x", x);
        tap->rawset("y", y);
        tap->rawset("numTaps", 1);
        for (const auto& o : hitList({x, y})) {
            if (o->removed() || !o->hasEventListener("tap")) continue;
            if (deliver(o, tap)) break;
        }
    }
    return handled;
}

bool Input::key(std::string_view phase, std::string_view name) {
    if (auto it = takenKeys_.find(name); it != takenKeys_.end()) {
        // Its release, or a new press whose earlier release never came (the window lost it).
        takenKeys_.erase(it);
        // The press was kept from the runtime, so its release is too; otherwise listeners would
        // see an "up" without a "down".
        if (phase == "up") return true;
    }
    // The alert is asked first, and the text box gets the key just when the alert leaves it.
    if (phase == "down" && (engine_.alertTakesKey(name) || engine_.nativeUI().keyInput(std::string(name)))) {
        takenKeys_.emplace(name);
        return true;
    }
    auto event = makeEvent("key");
    event->rawset("phase", phase);
    event->rawset("keyName", name);
    return engine_.runtime().dispatchEvent(event);
}

bool Input::text(const std::string& utf8) {
    return engine_.nativeUI().textInput(utf8);
}

void Input::system(std::string_view type) {
    auto event = makeEvent("system");
    event->rawset("type", type);
    engine_.runtime().dispatchEvent(event);
}

void Input::accelerometer(const ScriptedEvent& r) {
    const double now = engine_.clock().nowMs();
    // Seconds since the last reading: readings at 1000 and 1050 ms give 0.05. The first has no
    // predecessor and uses one period, 0.1 at a frequency of 10. The lower bound of 1 keeps a zero
    // or negative frequency from being a divisor.
    const double dt = lastReadingMs_ < 0 || accelerometerFrequency <= 0
                          ? 1 / std::max(accelerometerFrequency, 1.0)
                          : (now - lastReadingMs_) / 1000;
    lastReadingMs_ = now;
    auto event = makeEvent("accelerometer");
    event->rawset("xGravity", r.xGravity);
    event->rawset("yGravity", r.yGravity);
    event->rawset("zGravity", r.zGravity);
    event->rawset("xInstant", r.xInstant);
    event->rawset("yInstant", r.yInstant);
    event->rawset("zInstant", r.zInstant);
    event->rawset("deltaTime", dt);
    engine_.runtime().dispatchEvent(event);
}

void Input::orientation(std::string_view type) {
    orientation_ = std::string(type);
    auto event = makeEvent("orientation");
    event->rawset("type", type);
    engine_.runtime().dispatchEvent(event);
}

void Input::remoteRegistration(const std::string& token) {
    auto event = makeEvent("notification");
    event->rawset("type", "remoteRegistration");
    event->rawset("token", token);
    engine_.runtime().dispatchEvent(event);
}

void Input::remoteNotification(const std::string& alert, bool inFront) {
    auto event = makeEvent("notification");
    event->rawset("type", "remote");
    event->rawset("alert", alert);
    event->rawset("inFront", inFront);
    engine_.runtime().dispatchEvent(event);
}

void Input::cancelTouches() {
    // Works on a copy because touch erases each record from active_ as it ends it.
    std::vector<std::pair<std::int64_t, ActiveTouch>> down(active_.begin(), active_.end());
    for (const auto& [id, t] : down)
        touch("cancelled", t.x, t.y, id);
}

// Focus is held by weak pointers and keeps no object alive. Setting it for all touches leaves the
// entries for single ids in place, and those still win in focus(); releasing it for all clears
// them as well.
void Input::setFocus(const std::shared_ptr<DisplayObject>& object, std::optional<std::int64_t> id) {
    if (id) {
        if (object) {
            focus_[*id] = object;
        } else {
            focus_.erase(*id);
        }
        return;
    }
    focusAll_ = object;
    if (!object) focus_.clear();
}

std::shared_ptr<DisplayObject> Input::focus(std::int64_t id) const {
    // An object that is removed or off the stage is passed over but its entry is not erased. The
    // lookup then falls back to the focus for all touches.
    auto usable = [](const std::shared_ptr<DisplayObject>& o) { return o && !o->removed() && o->onStage(); };
    if (auto it = focus_.find(id); it != focus_.end()) {
        if (auto o = it->second.lock(); usable(o)) return o;
    }
    auto all = focusAll_.lock();
    return usable(all) ? all : nullptr;
}

void Input::play(std::vector<ScriptedEvent> script) {
    script_ = std::move(script);
    next_ = 0;
}

void Input::applyStore(const ScriptedEvent& e) {
    // A negative value means the event said nothing about listings, so the present hold stays as
    // it is; 0 holds them and 1 lets them go.
    if (e.listings >= 0) engine_.store().holdListings(e.listings == 0);
    if (e.outcome.empty()) return;
    const PurchaseOutcome outcome{e.outcome, e.errorType, e.errorString};
    // The outcome is captured by value because the answerer outlives the event, and it gives this
    // same answer to each request until another is set.
    engine_.store().setAnswerer([outcome](const std::string&) { return outcome; });
}

void Input::applyFirstFrameStoreEvents(double firstFrameMs) {
    // The script is in due order: the first frame's events are the ones before the first later one.
    std::vector<ScriptedEvent> store;
    // Starts at the next undelivered event, so erasing does not shift the ones before it and next_
    // stays right. Given a store and a touch event in frame 1 and a store event in frame 30, just
    // the first is taken out.
    auto it = script_.begin() + static_cast<std::ptrdiff_t>(next_);
    while (it != script_.end() && (it->frame ? it->frame <= 1 : it->time <= firstFrameMs + 1e-9)) {
        if (it->kind == ScriptedEvent::Kind::Store) {
            store.push_back(*it);
            it = script_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& e : store)
        applyStore(e);
}

// Delivers at most one event per call, so a caller repeats it until it answers false. Only the
// next event is looked at, which is why the script has to be in due order.
bool Input::deliverNextScripted(double nowMs, std::uint64_t frame) {
    if (next_ >= script_.size()) return false;
    const ScriptedEvent e = script_[next_];  // a copy: a listener may play another script
    // A frame of 0 means the event is timed in milliseconds; the tiny margin absorbs rounding in
    // the clock's sums.
    if (e.frame ? e.frame > frame : e.time > nowMs + 1e-9) return false;
    // Advanced before delivery: a listener that calls play sets next_ to 0, and a later increment
    // would skip the new script's first event.
    ++next_;
    switch (e.kind) {
    case ScriptedEvent::Kind::Touch:
        touch(e.phase, e.x, e.y, e.id);
        break;
    case ScriptedEvent::Kind::Key:
        key(e.phase, e.keyName);
        break;
    case ScriptedEvent::Kind::Text:
        text(e.text);
        break;
    case ScriptedEvent::Kind::Store:
        applyStore(e);
        break;
    case ScriptedEvent::Kind::Web:
        // Without a web panel on screen the event is used up with no effect.
        if (const std::int64_t panel = engine_.nativeUI().topWebPanel(); panel != 0) {
            if (e.errorCode) {
                engine_.nativeUI().failWebLoad(panel, static_cast<int>(*e.errorCode), e.errorMessage);
            } else {
                engine_.nativeUI().followLink(panel, e.url);
            }
        }
        break;
    case ScriptedEvent::Kind::Accelerometer:
        accelerometer(e);
        break;
    case ScriptedEvent::Kind::Orientation:
        orientation(e.name);
        break;
    case ScriptedEvent::Kind::Push:
        if (e.token.empty()) {
            remoteNotification(e.alert, e.inFront);
        } else {
            remoteRegistration(e.token);
        }
        break;
    case ScriptedEvent::Kind::System:
        if (e.name == "applicationExit") {
            engine_.quit();  // the loop ends after this frame and sends the exit event then
        } else {
            system(e.name);
        }
        break;
    }
    return true;
}

std::string Input::keyName(SDL_Keycode key) {
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return "back";
    std::string name = SDL_GetKeyName(key);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // non-ASCII names can be.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

void Input::handle(const SDL_Event& e, const ScreenMetrics& m) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also reports fingers as a made-up mouse; without this test one finger would arrive
        // as two touches.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        {
            const Point p = m.pixelToContent(e.button.x, e.button.y);
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            touch(mouseDown_ ? "began" : "ended", p.x, p.y, 0);
        }
        return;
    case SDL_MOUSEMOTION:
        // Movement with no button held is hovering, not a touch.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        {
            const Point p = m.pixelToContent(e.motion.x, e.motion.y);
            touch("moved", p.x, p.y, 0);
        }
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so 0.5 across a width of 1920
        // becomes pixel 960 before the conversion to content units.
        const Point p = m.pixelToContent(e.tfinger.x * m.pixelWidth, e.tfinger.y * m.pixelHeight);
        const char* phase = e.type == SDL_FINGERDOWN ? "began" : e.type == SDL_FINGERUP ? "ended" : "moved";
        // The mouse uses id 0, so finger ids are shifted by one to keep finger 0 apart from it.
        touch(phase, p.x, p.y, static_cast<std::int64_t>(e.tfinger.fingerId) + 1);
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.repeat) {
            // Held, backspace goes on deleting; other repeats are no key events.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE)
                engine_.nativeUI().keyInput("backspace");
            return;
        }
        key(e.type == SDL_KEYDOWN ? "down" : "up", keyName(e.key.keysym.sym));
        return;
    case SDL_TEXTINPUT:
        text(e.text.text);
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The button's release will never come: a pressed button must not stay pressed.
            mouseDown_ = false;
            // Touches are cancelled before the suspend event goes out, so its listeners find none
            // still down.
            cancelTouches();
            // Minimising a window can bring both of these events; the flag makes one suspend of
            // them, and one resume of their counterparts.
            if (!suspended_) {
                suspended_ = true;
                system("applicationSuspend");
            }
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (suspended_) {
                suspended_ = false;
                system("applicationResume");
            }
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            engine_.windowResized();
            return;
        default:
            return;
        }
    case SDL_QUIT:
        engine_.quit();
        return;
    default:
        return;
    }
}

}  // namespace platform
