/*
 * Wraps a map group in a scroll group with an invisible touch area, bars and sliders, and moves or
 * scales the map inside a fixed view. Drags, flings, slider drags and focus moves go through
 * moveGroup(), which asks the onMoving hook, clamps to the view and shifts the sliders by the
 * matching amount. Pinches go through zoom(), which rescales, repairs the position and builds new
 * sliders. Flings and focus moves advance on the runtime's "enterFrame" event. The map is held
 * weakly, so the steps that move it first check through mapBounds() that it still exists.
 */
#include "mvlibrary/world/MVBigMapScroll.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/world/MVGroupManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

namespace {

// What every map of the module shares.
struct Shared {
    BigMapHooks hooks;
    bool zoom = true;
    // Weak, so a running fling does not keep its scroller alive.
    std::weak_ptr<MVBigMapScroll> fling;
};

// Built at first use, so it does not depend on the order in which static objects are initialised.
Shared& shared() {
    static Shared s;
    return s;
}

// A missing hook answers true.
bool ask(const mv::Value& hook, const mv::Value& params) {
    if (!hook.isFunction()) return true;
    const mv::Value args[] = {params};
    return hook.call(mv::Args(args, 1)).truthy();
}

std::int64_t touchId(const mv::TablePtr& e) {
    return static_cast<std::int64_t>(e->number("id"));
}

}  // namespace

void MVBigMapScroll::canZoom(bool enabled) {
    // Governs pinching only; a direct call of zoom() works whatever the flag says.
    shared().zoom = enabled;
}

bool MVBigMapScroll::zoomFlag() {
    return shared().zoom;
}

std::shared_ptr<MVBigMapScroll>
MVBigMapScroll::addMapScrolling(platform::Engine& engine, const std::shared_ptr<platform::Group>& group,
                                MapBorders borders, const MapBarParams& barParams,
                                const std::optional<MapMaskParams>& maskParams,
                                std::optional<double> maxZoomIn, const BigMapHooks& hooks) {
    auto checkHook = [](const mv::Value& hook, const mv::Value& params, const char* name) {
        // The record is checked only when its hook is given. moveGroup() relies on this when it
        // takes onMovingParams as a table without testing it.
        if (hook.isNil()) return;
        mv::check(hook.isFunction(), std::string(name) + " must be a function");
        mv::check(params.isTable(), std::string(name) + "Params must be a table");
    };
    checkHook(hooks.onStartMoving, hooks.onStartMovingParams, "onStartMoving");
    checkHook(hooks.onStopMoving, hooks.onStopMovingParams, "onStopMoving");
    checkHook(hooks.onMoving, hooks.onMovingParams, "onMoving");
    mv::check(group != nullptr, "ERROR : MVBigMapScroll : addMapScrolling - a map group is expected");
    // Stored only once every check has passed, so a rejected call leaves the previous hooks in
    // force.
    shared().hooks = hooks;

    auto s = std::make_shared<MVBigMapScroll>(engine);
    s->group_ = group;
    s->scrollBorders = borders;
    s->bars_ = barParams;
    s->maxZoomIn_ = maxZoomIn;
    // Its children are not anchored with it, so the group's origin stays where the caller put it.
    group->anchorX = group->anchorY = 0.5;

    // Read before the map is inserted into the scroll group below, which changes its parent.
    platform::Group* parent = group->parent();
    s->scrollGroup = std::make_shared<platform::Group>();
    if (maskParams) {
        s->unmaskedGroup = std::make_shared<platform::Group>();
        if (parent) parent->insert(s->unmaskedGroup);
        s->unmaskedGroup->insert(s->scrollGroup);
    } else if (parent) {
        parent->insert(s->scrollGroup);
    }
    // Covers the view rather than the map, so its size stays right when the map is scaled. It is
    // not drawn but still takes touches.
    s->hitArea = std::make_shared<platform::Rect>(borders.width(), borders.height());
    s->hitArea->x = borders.centerX();
    s->hitArea->y = borders.centerY();
    s->hitArea->isVisible = false;
    s->hitArea->isHitTestable = true;
    s->scrollGroup->insert(s->hitArea);
    s->scrollGroup->insert(group);

    const double w = barParams.width;
    s->bottomBar = std::make_shared<platform::RoundedRect>(borders.width(), w, w / 2);
    s->bottomBar->x = borders.centerX();
    // The bar's centre lies one bar width beyond the view: with yMax 320, width 10 and no offset
    // it is at 330, so the bar starts at 325 and leaves a gap of 5.
    s->bottomBar->y = borders.yMax + w + barParams.yOffset;
    s->sideBar = std::make_shared<platform::RoundedRect>(w, borders.height(), w / 2);
    s->sideBar->x = borders.xMax + w + barParams.xOffset;
    s->sideBar->y = borders.centerY();
    for (const auto& bar : {s->bottomBar, s->sideBar}) {
        bar->setFillColor(175.0 / 255, 175.0 / 255, 175.0 / 255, 0.75);
        s->scrollGroup->insert(bar);
    }
    const auto b = group->contentBounds();
    // The share of the map that the view shows, which is also the slider's share of its bar: a
    // view 480 wide on a map 1920 wide gives 0.25, hence a slider of 120. The tiny minimum avoids
    // dividing by zero for an empty map.
    s->xProportion = borders.width() / std::max(1e-9, b.width());
    s->yProportion = borders.height() / std::max(1e-9, b.height());
    // Needs the map, borders, bar parameters, bars and proportions set above.
    s->buildSliders();
    if (maskParams) {
        if (auto mask = engine.display().newMask(maskParams->maskFile)) {
            s->scrollGroup->mask = mask;
            s->scrollGroup->maskX = maskParams->centerX;
            s->scrollGroup->maskY = maskParams->centerY;
        }
        // The bars lie outside the view, where the mask on the scroll group would cut them off, so
        // they move to the group around it.
        for (const auto& o : {s->bottomBar, s->sideBar, s->bottomSlider, s->sideSlider})
            s->unmaskedGroup->insert(o);
    }
    // This listener holds the scroller strongly, so the scroller stays alive with it even if the
    // caller drops the returned pointer. The slider listeners below hold it weakly.
    s->hitArea->addEventListener("touch", mv::Value([s](mv::Args a) -> mv::Value {
                                     return mv::Value(s->hitAreaTouch(mv::arg(a, 0).table()));
                                 }));
    const std::weak_ptr<MVBigMapScroll> weak = s;
    for (const auto& [slider, bottom] : {std::pair{s->bottomSlider, true}, std::pair{s->sideSlider, false}}) {
        const bool isBottom = bottom;
        slider->addEventListener("touch", mv::Value([weak, isBottom](mv::Args a) -> mv::Value {
                                     auto self = weak.lock();
                                     return mv::Value(self &&
                                                      self->sliderTouch(mv::arg(a, 0).table(), isBottom));
                                 }));
    }
    s->mapControl = true;
    s->barControl = true;
    return s;
}

std::optional<platform::Bounds> MVBigMapScroll::mapBounds() const {
    auto g = group_.lock();
    // Only a removed map is gone: one that is not on the stage yet (a page or scene still being
    // built) gets its sliders and moves like any other.
    if (!g || g->removed()) return std::nullopt;
    return g->contentBounds();
}

// Moves the map by at most the given distance. The hook is asked first and sees the distance
// requested, not the clamped one; changing the deltas in its record does not change the move.
void MVBigMapScroll::moveGroup(double dx, double dy) {
    const BigMapHooks& h = shared().hooks;
    if (h.onMoving.isFunction()) {
        const mv::TablePtr params = h.onMovingParams.table();
        params->set("deltaX", dx);
        params->set("deltaY", dy);
        if (!ask(h.onMoving, h.onMovingParams)) return;
    }
    // Read after the hook has run, so whatever it did to the map is taken into account.
    const auto b = mapBounds();
    if (!b) return;
    auto g = group_.lock();
    const MapBorders& v = scrollBorders;
    // Lets neither zero nor a NaN through, as both comparisons are false for them.
    if (dx > 0 || dx < 0) {
        // Stops the map's edge at the view's edge: with the view starting at 0 and the map at -30,
        // a move of 50 becomes 30.
        if (dx > 0 && b->xMin + dx > v.xMin) dx = v.xMin - b->xMin;
        if (dx < 0 && b->xMax + dx < v.xMax) dx = v.xMax - b->xMax;
        g->x += dx;
        // Sums the distance really moved, after clamping.
        xOffset += dx;
        moveSliders(dx, 0);
    }
    if (dy > 0 || dy < 0) {
        if (dy > 0 && b->yMin + dy > v.yMin) dy = v.yMin - b->yMin;
        if (dy < 0 && b->yMax + dy < v.yMax) dy = v.yMax - b->yMax;
        g->y += dy;
        yOffset += dy;
        moveSliders(0, dy);
    }
}

void MVBigMapScroll::moveSliders(double dx, double dy) {
    const auto b = mapBounds();
    if (!b) return;
    // A slider runs against the map, scaled down to the bar: moving a map 1920 wide by -192 behind
    // a view 480 wide moves the slider by +48.
    if (dx != 0) bottomSlider->x += -dx / b->width() * scrollBorders.width();
    if (dy != 0) sideSlider->y += -dy / b->height() * scrollBorders.height();
}

// Replaces both sliders with new ones sized from the proportions, so these must be current before
// the call. Touch listeners are not carried over; the caller has to add them again.
void MVBigMapScroll::buildSliders() {
    const auto b = mapBounds();
    const MapBorders& v = scrollBorders;
    const double w = bars_.width;
    // Taken before the old sliders are removed, so the new ones land in the same group, which is
    // the unmasked one when there is a mask.
    platform::Group* parent =
        bottomSlider && bottomSlider->parent() ? bottomSlider->parent() : scrollGroup.get();
    if (bottomSlider) bottomSlider->removeSelf();
    if (sideSlider) sideSlider->removeSelf();
    // Distance from the map's middle to the view's middle as a share of the map's size. A map from
    // -960 to 960 behind a view centred on 240 gives 240 / 1920 = 0.125, so on a bar of 480 the
    // slider sits 60 right of the middle. Without a map it is centred.
    const double relX = b ? (v.centerX() - (b->xMin + b->xMax) / 2) / b->width() : 0;
    const double relY = b ? (v.centerY() - (b->yMin + b->yMax) / 2) / b->height() : 0;
    bottomSlider = std::make_shared<platform::RoundedRect>(xProportion * v.width(), w, w / 2);
    bottomSlider->x = bottomBar->x + relX * v.width();
    bottomSlider->y = bottomBar->y;
    sideSlider = std::make_shared<platform::RoundedRect>(w, yProportion * v.height(), w / 2);
    sideSlider->x = sideBar->x;
    sideSlider->y = sideBar->y + relY * v.height();
    for (const auto& s : {bottomSlider, sideSlider}) {
        s->setFillColor(bars_.rgb[0] / 255, bars_.rgb[1] / 255, bars_.rgb[2] / 255);
        parent->insert(s);
    }
}

void MVBigMapScroll::hideBars() {
    for (const auto& o : {bottomBar, sideBar, bottomSlider, sideSlider})
        o->isVisible = false;
}

void MVBigMapScroll::showBars() {
    for (const auto& o : {bottomBar, sideBar, bottomSlider, sideSlider})
        o->isVisible = true;
}

// ------------------------------------------------------------------------------------------ fling

void MVBigMapScroll::endFling() {
    // Ends the module's one fling, which may belong to another map than the caller's.
    auto running = shared().fling.lock();
    if (!running || running->flingListener_.isNil()) return;
    running->engine_.runtime().removeEventListener("enterFrame", running->flingListener_);
    running->flingListener_ = mv::Value();
    shared().fling.reset();
}

void MVBigMapScroll::requestStop(bool force) {
    const BigMapHooks& h = shared().hooks;
    // Asked at each request, even when no fling is running; a refusal leaves a running fling
    // going.
    if (!force && !ask(h.onStopMoving, h.onStopMovingParams)) return;
    endFling();
}

void MVBigMapScroll::startFling(double vx, double vy) {
    const BigMapHooks& h = shared().hooks;
    // Asked before the running fling is ended, so a veto leaves that one untouched.
    if (!ask(h.onStartMoving, h.onStartMovingParams)) return;
    endFling();  // replaced without asking
    vx_ = vx;
    vy_ = vy;
    // Emptied so that the first frame only notes the time; there is no earlier frame to measure a
    // distance from.
    flingTime_.reset();
    const std::weak_ptr<MVBigMapScroll> weak = std::static_pointer_cast<MVBigMapScroll>(shared_from_this());
    flingListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
        if (auto self = weak.lock()) self->flingFrame(mv::arg(a, 0).table()->number("time"));
        return {};
    });
    engine_.runtime().addEventListener("enterFrame", flingListener_);
    shared().fling = weak;
}

void MVBigMapScroll::flingFrame(double time) {
    if (!mapBounds()) {
        endFling();  // the map is gone: nothing more to move
        return;
    }
    if (!flingTime_) {
        flingTime_ = time;
        return;
    }
    // Speeds are in units per millisecond: at 1 unit per ms, a frame of 16 ms moves the map by 16.
    const double dt = time - *flingTime_;
    moveGroup(vx_ * dt, vy_ * dt);
    // Friction acts once per frame, whatever the frame's length. A fling that starts at 1 falls
    // below 0.01 after 44 moving frames.
    vx_ *= kFriction;
    vy_ *= kFriction;
    flingTime_ = time;
    // If onStopMoving refuses, the fling goes on ever more slowly and the hook is asked again at
    // the next frame.
    if (std::abs(vx_) < kFlingStop && std::abs(vy_) < kFlingStop) requestStop();
}

// ------------------------------------------------------------------------------------------ touches

void MVBigMapScroll::record(const mv::TablePtr& event) {
    const std::int64_t id = touchId(event);
    for (auto& [k, v] : touches)
        if (k == id) {
            // Replaced in place to keep the order, because pinch() measures between the first two
            // entries.
            v = event;
            return;
        }
    touches.emplace_back(id, event);
}

void MVBigMapScroll::forget(std::int64_t id) {
    std::erase_if(touches, [id](const auto& p) { return p.first == id; });
}

// Zooms one step each time the distance between the first two recorded touches has changed enough.
// Further fingers have no effect on it.
void MVBigMapScroll::pinch() {
    if (touches.size() < 2) return;
    const mv::TablePtr& a = touches[0].second;
    const mv::TablePtr& b = touches[1].second;
    const double dx = a->number("x") - b->number("x"), dy = a->number("y") - b->number("y");
    // Left squared, so the sensitivity of 1.1 means about 5% in real distance: from 100 to 105
    // apart is 10000 to 11025, which passes 11000 and zooms in.
    const double d = dx * dx + dy * dy;
    if (!baseline_) {
        baseline_ = d;
    } else if (*baseline_ * kZoomSensitivity < d) {
        zoom(kZoomSpeed);
        // The baseline moves only when a step is taken, so a slow pinch adds up until it crosses
        // the threshold.
        baseline_ = d;
    } else if (d * kZoomSensitivity < *baseline_) {
        // The mirror of the step inwards: 1.05 in, 0.95 out.
        zoom(2 - kZoomSpeed);
        baseline_ = d;
    }
}

// Pans with one finger, pinches with two or more, and starts a fling when the last one lifts. The
// result is false on each path, so the touch is never claimed.
bool MVBigMapScroll::hitAreaTouch(const mv::TablePtr& e) {
    if (auto manager = std::dynamic_pointer_cast<MVGroupManager>(group_.lock());
        manager && manager->touch.isFunction()) {
        // The manager gets the touch even while map control is off, and its answer is not used.
        const mv::Value args[] = {mv::Value(e)};
        manager->touch.call(mv::Args(args, 1));
    }
    if (!mapControl) return false;
    const std::string phase = e->string("phase");
    const std::int64_t id = touchId(e);
    if (phase == "began") {
        anchorX_ = e->number("x");
        anchorY_ = e->number("y");
        engine_.input().setFocus(hitArea);
        startTime_ = e->number("time");
        requestStop();
        ++numTouches;
        record(e);
    } else if (phase == "moved" && numTouches < 2) {
        requestStop();
        // The anchor is empty after a pinch has lost a finger. Starting it at the present position
        // makes this first move zero instead of a jump.
        if (!anchorX_) anchorX_ = e->number("x");
        if (!anchorY_) anchorY_ = e->number("y");
        if (!startTime_) startTime_ = e->number("time");
        moveGroup(e->number("x") - *anchorX_, e->number("y") - *anchorY_);
        // Moved along with the finger, so each delta covers only the way since the last event.
        anchorX_ = e->number("x");
        anchorY_ = e->number("y");
    } else if (phase == "moved") {
        if (shared().zoom) {
            record(e);
            pinch();
        }
    } else if ((phase == "ended" || phase == "cancelled") && numTouches >= 2) {
        --numTouches;
        forget(id);
        // The remaining finger is somewhere else than the anchor, so its next move has to set a
        // new one.
        anchorX_.reset();
        anchorY_.reset();
    } else if (phase == "ended" || phase == "cancelled") {
        if (phase == "ended" && startTime_) {
            // The fling's speed is the average over the whole touch, from its start position: 100
            // units in 200 ms gives 0.5. A duration of 0 would divide by zero, and a cancelled
            // touch starts no fling.
            const double dt = e->number("time") - *startTime_;
            if (dt > 0)
                startFling((e->number("x") - e->number("xStart")) / dt,
                           (e->number("y") - e->number("yStart")) / dt);
        }
        // Keeps the count from going below zero when an end arrives without its beginning.
        if (numTouches > 0) --numTouches;
        forget(id);
        anchorX_.reset();
        anchorY_.reset();
        startTime_.reset();
        engine_.input().setFocus(nullptr);
    }
    return false;
}

bool MVBigMapScroll::sliderTouch(const mv::TablePtr& e, bool bottom) {
    if (!barControl) return false;
    const std::string phase = e->string("phase");
    const double at = e->number(bottom ? "x" : "y");
    // The same anchors serve dragging the map, one axis for each slider.
    std::optional<double>& anchor = bottom ? anchorX_ : anchorY_;
    if (phase == "began") {
        anchor = at;
        engine_.input().setFocus(bottom ? bottomSlider : sideSlider, touchId(e));
    } else if (phase == "moved") {
        if (!anchor) anchor = at;
        // Dragging a slider forward moves the map back, enlarged by the proportion: 10 units to
        // the right at 0.25 asks for -40 on the map, and moveSliders() turns that into 10 for the
        // slider.
        const double d = -(at - *anchor);
        if (bottom)
            moveGroup(d / xProportion, 0);
        else
            moveGroup(0, d / yProportion);
        anchor = at;
    } else {
        // Any phase other than "began" and "moved" ends the drag and gives back the focus of this
        // one touch.
        anchor.reset();
        engine_.input().setFocus(nullptr, touchId(e));
    }
    return true;
}

// ------------------------------------------------------------------------------------------ zoom

void MVBigMapScroll::fixPosition() {
    const auto b = mapBounds();
    if (!b) return;
    const MapBorders& v = scrollBorders;
    auto g = group_.lock();
    auto shiftX = [&](double d) {
        g->x += d;
        xOffset += d;
        moveSliders(d, 0);
    };
    auto shiftY = [&](double d) {
        g->y += d;
        yOffset += d;
        moveSliders(0, d);
    };
    // A map smaller than the view cannot cover it and is centred. Otherwise at most one of the two
    // edges can be inside the view, so one set of bounds serves both tests.
    if (b->width() < v.width()) {
        shiftX(v.centerX() - (b->xMin + b->xMax) / 2);
    } else {
        if (b->xMin > v.xMin) shiftX(v.xMin - b->xMin);
        if (b->xMax < v.xMax) shiftX(v.xMax - b->xMax);
    }
    if (b->height() < v.height()) {
        shiftY(v.centerY() - (b->yMin + b->yMax) / 2);
    } else {
        if (b->yMin > v.yMin) shiftY(v.yMin - b->yMin);
        if (b->yMax < v.yMax) shiftY(v.yMax - b->yMax);
    }
}

// Scales the map about the middle of the view, then corrects its position and rebuilds the sliders
// for the new size.
void MVBigMapScroll::zoom(double scale) {
    const auto b = mapBounds();
    if (!b) return;
    auto g = group_.lock();
    const double cx = scrollBorders.centerX(), cy = scrollBorders.centerY();
    // Offset of the map's origin from the view's middle, in halves of the map's size. It must be
    // taken before scaling, like the right and bottom edges below.
    const double ox = (g->x - cx) / (b->width() / 2), oy = (g->y - cy) / (b->height() / 2);
    const double right = b->xMax, bottom = b->yMax;
    if (scale > 1) {
        // A step that would reach or pass the maximum lands exactly on it. Without a maximum there
        // is no limit.
        if (maxZoomIn_ && !(g->xScale * scale < *maxZoomIn_)) {
            g->xScale = g->yScale = *maxZoomIn_;
        } else {
            g->xScale *= scale;
            g->yScale *= scale;
        }
    } else {
        // The smallest factor at which the map still covers the view on both axes. With a view 480
        // wide, a map 500 wide and height to spare it is 0.96, which is used in place of 0.95.
        const double m = std::max(scrollBorders.width() / b->width(), scrollBorders.height() / b->height());
        const double f = m < scale ? scale : m;
        g->xScale *= f;
        g->yScale *= f;
    }
    const auto after = g->contentBounds();
    // Keeps the point at the view's middle in place for a map with its origin in its centre. With
    // the middle at 240, the origin at 740 and a width of 2000, the offset is 0.5; a factor of
    // 1.05 moves the right edge by 50, so the origin moves by 25 to 765, which is 240 + 500 *
    // 1.05.
    g->x += ox * (after.xMax - right);
    g->y += oy * (after.yMax - bottom);
    fixPosition();
    const auto now = g->contentBounds();
    // Set before buildSliders(), which takes the slider lengths from them.
    xProportion = scrollBorders.width() / now.width();
    yProportion = scrollBorders.height() / now.height();
    buildSliders();
    const std::weak_ptr<MVBigMapScroll> weak = std::static_pointer_cast<MVBigMapScroll>(shared_from_this());
    // The sliders are new objects, so they need their touch listeners again.
    for (const auto& [slider, bottomOne] : {std::pair{bottomSlider, true}, std::pair{sideSlider, false}}) {
        const bool isBottom = bottomOne;
        slider->addEventListener("touch", mv::Value([weak, isBottom](mv::Args a) -> mv::Value {
                                     auto self = weak.lock();
                                     return mv::Value(self &&
                                                      self->sliderTouch(mv::arg(a, 0).table(), isBottom));
                                 }));
    }
}

// ------------------------------------------------------------------------------------------ focus, centring

void MVBigMapScroll::focusOnPoint(double x, double y) {
    if (!mapBounds()) return;
    // Must come before the control flags are saved below: it restores them, where otherwise the
    // "off" state of the running move would be saved as the caller's choice.
    if (focusMoving()) stopFocusMove();
    // The point is in content coordinates. With the view's middle at 240 and the point at 740,
    // each of the 25 frames moves the map by -20.
    focusDx_ = (scrollBorders.centerX() - x) / kFocusSteps;
    focusDy_ = (scrollBorders.centerY() - y) / kFocusSteps;
    focusX_ = x;
    focusY_ = y;
    focusStep_ = 0;
    focusBarControl_ = barControl;
    focusMapControl_ = mapControl;
    const std::weak_ptr<MVBigMapScroll> weak = std::static_pointer_cast<MVBigMapScroll>(shared_from_this());
    focusListener_ = mv::Value([weak](mv::Args) -> mv::Value {
        if (auto self = weak.lock()) self->focusFrame();
        return {};
    });
    engine_.runtime().addEventListener("enterFrame", focusListener_);
}

void MVBigMapScroll::focusOnItem(const platform::DisplayObject& item) {
    auto g = group_.lock();
    if (!g) return;
    // The item's position is converted through the map, so the item has to be a direct child of
    // it.
    const platform::Point p = g->localToContent(item.x, item.y);
    focusOnPoint(p.x, p.y);
}

void MVBigMapScroll::focusFrame() {
    if (!mapBounds()) {
        engine_.runtime().removeEventListener("enterFrame", focusListener_);
        focusListener_ = mv::Value();
        return;
    }
    // Switched off again at every frame, so enabling a control during the move does not last.
    barControl = false;
    mapControl = false;
    moveGroup(focusDx_, focusDy_);
    // Counts frames, not distance: a move clamped at the map's edge or refused by the hook counts
    // as well, so the focus move cannot run for ever.
    ++focusStep_;
    auto g = group_.lock();
    if (focusStep_ >= kFocusSteps || (g->x == -focusX_ && g->y == -focusY_)) stopFocusMove();
}

void MVBigMapScroll::stopFocusMove() {
    if (!focusMoving()) return;
    engine_.runtime().removeEventListener("enterFrame", focusListener_);
    focusListener_ = mv::Value();
    // Turns back on only what was on before the move, so a control the owner had disabled stays
    // disabled.
    if (focusBarControl_) barControl = true;
    if (focusMapControl_) mapControl = true;
}

void MVBigMapScroll::cleanMapScrolling() {
    if (hitArea) hitArea->removeSelf();
    if (!focusListener_.isNil()) engine_.runtime().removeEventListener("enterFrame", focusListener_);
    focusListener_ = mv::Value();
    // The fling is shared by the module, so this also ends one that another map has running.
    endFling();
}

mv::TablePtr MVBigMapScroll::setNewCenterPoint(const mv::TablePtr& point) {
    mv::check(point && point->get("x").isNumber() && point->get("y").isNumber(), "x and y must be present");
    auto g = group_.lock();
    const auto b = g ? g->contentBounds() : platform::Bounds::of(0, 0, 0, 0);
    const double W = b.width(), H = b.height();
    const double hw = scrollBorders.width() / 2, hh = scrollBorders.height() / 2;
    // Keeps the view inside the map: on a map 1920 wide with a view of 480, x is held between 240
    // and 1680. The upper limit is applied last and wins when the map is smaller than the view.
    const double px = std::min(std::max(point->number("x"), hw), W - hw);
    const double py = std::min(std::max(point->number("y"), hh), H - hh);
    // Written back into the caller's own table, which is also the result.
    point->set("x", px);
    point->set("y", py);
    const auto& gl = engine_.globals();
    if (g) {
        // The point counts from the map's left edge, while the group is placed by its origin,
        // taken as the map's middle. With a width of 1920, a point of 240 and a left edge of 0, x
        // becomes 960 and the map starts at 0.
        g->x = -px + W / 2 + gl.number("screenLeft", 0) + hw;
        g->y = -py + H / 2 + gl.number("screenTop", 0) + hh;
    }
    // Asked after the map has been placed; the answer has no effect here.
    const BigMapHooks& h = shared().hooks;
    (void)ask(h.onMoving, h.onMovingParams);
    return point;
}

// Adds an object to the map centred on a point, held back so that it does not stick out over the
// map's edges.
void MVBigMapScroll::insertObjectAt(const std::shared_ptr<platform::DisplayObject>& object,
                                    platform::Point point, std::optional<platform::Point> offset) {
    auto g = group_.lock();
    if (!g || !object) return;
    auto manager = std::dynamic_pointer_cast<MVGroupManager>(g);
    // A group manager answers its own size, which is then used instead of the measured extent.
    const double W = manager ? manager->getWidth() : g->contentWidth();
    const double H = manager ? manager->getHeight() : g->contentHeight();
    object->anchorX = object->anchorY = 0.5;
    object->x = object->y = 0;
    g->insert(object);
    // Measured only once the object is in the map.
    const double w = object->contentWidth(), h = object->contentHeight();
    const auto& gl = engine_.globals();
    const double left = gl.number("screenLeft", 0), top = gl.number("screenTop", 0);
    double x, y;
    // With a map 1000 wide, an object 50 wide and left at 0, a point of 990 becomes 975 and one of
    // 10 becomes 25. The far edge is tested first, so an object too wide for the map is aligned
    // there.
    if (W < left + point.x + w / 2)
        x = left + W - w / 2;
    else if (point.x - w / 2 < left)
        x = left + w / 2;
    else
        x = left + point.x;
    if (H < top + point.y + h / 2)
        y = top + H - h / 2;
    else if (point.y - h / 2 < top)
        y = top + h / 2;
    else
        y = top + point.y;
    // The offset is added after clamping, so it can carry the object past the map's edge.
    object->x = x + (offset ? offset->x : 0);
    object->y = y + (offset ? offset->y : 0);
}

std::shared_ptr<MVBigMapScrollLibrary> MVBigMapScrollLibrary::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVBigMapScroll").as<MVBigMapScrollLibrary>();
}

namespace {
// Constructed during static initialisation, so the engine comes in later as the factory's
// parameter.
const platform::RegisterModule registration("mvlibrary.MVBigMapScroll", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVBigMapScrollLibrary>(engine));
});
}  // namespace

}  // namespace mvlibrary
