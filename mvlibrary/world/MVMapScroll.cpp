/*
 * Lets the player drag, fling, pinch-zoom and focus a map group inside a fixed view rectangle,
 * with sliders beside it that show and control the position. addMapScrolling builds the display
 * groups and installs the listeners; touches then arrive at the hit area, the sliders or the
 * optional overlay, and end in moveGroup or zoom. Drags, flings, slider drags and focus moves
 * share moveGroup, which keeps the map over the view and shifts the sliders along. The recorded
 * touches and the drag anchors are shared between the touch handlers. The bars must be built
 * before the sliders, which take their place and length from them.
 */
#include "mvlibrary/world/MVMapScroll.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/objects/MVTimer.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

namespace {

// The one fling of the module, whichever map it moves.
std::weak_ptr<MVMapScroll>& runningFling() {
    // Held weakly, so a scroller that is destroyed in mid-fling is not kept alive by this static.
    static std::weak_ptr<MVMapScroll> fling;
    return fling;
}

// An absent record or key gives nullopt, on which buildBars falls back to a plain bar and
// buildSliders adds no arrows.
std::optional<MapImageBar> imageBar(const mv::TablePtr& r, const char* key) {
    const mv::TablePtr t = r ? r->table(key) : nullptr;
    if (!t) return std::nullopt;
    return MapImageBar{t->string("file"), t->number("width"), t->number("height"), t->number("xOffset"),
                       t->number("yOffset")};
}

double eventTime(const mv::TablePtr& e) {
    return e->number("time");
}

// Event tables carry numbers as doubles; the cast gives an integer key that can be compared
// exactly in the list of touches.
std::int64_t touchId(const mv::TablePtr& e) {
    return static_cast<std::int64_t>(e->number("id"));
}

// Gives an object of the requested size even when the image cannot be loaded, so the callers can
// position the result without a null check.
std::shared_ptr<platform::DisplayObject> imageOf(platform::Engine& engine, const MapImageBar& b) {
    auto image = engine.display().newImage(b.file, b.width, b.height);
    if (image) {
        image->removeSelf();  // placed by the caller
        return image;
    }
    return std::make_shared<platform::Rect>(b.width, b.height);  // the file was reported missing
}

}  // namespace

MapBarParams MapBarParams::defaults() {
    MapBarParams p;
    p.width = 5;
    p.rgb[0] = p.rgb[1] = p.rgb[2] = 175;
    p.fade = true;
    return p;
}

// A missing record and an empty one differ: no record gives the 5 wide fading bars of defaults(),
// while an empty record gives bars 10 wide that do not fade. The fallback 75 applies to a channel
// missing inside customSliderRGB; without that table the struct's initial colour stays. The colour
// list counts from 1.
MapBarParams MapBarParams::fromRecord(const mv::TablePtr& r) {
    MapBarParams p;
    if (!r) return defaults();
    p.width = r->number("width", 10);
    if (const mv::TablePtr c = r->table("customSliderRGB"))
        for (int i = 0; i < 3; ++i)
            p.rgb[i] = c->number(static_cast<double>(i + 1), 75);
    p.xOffset = r->number("xOffset", 0);
    p.yOffset = r->number("yOffset", 0);
    p.fade = r->boolean("fade", false);
    p.customArrow = imageBar(r, "customArrow");
    p.bottomBarBG = imageBar(r, "bottomBarBG");
    p.sideBarBG = imageBar(r, "sideBarBG");
    return p;
}

// Wraps the map in new groups and returns the running scroller. The caller need not keep the
// result, since the hit area's listener owns it. The view rectangle in borders is fixed from here
// on in content coordinates, and the limits of every move are measured against it.
std::shared_ptr<MVMapScroll> MVMapScroll::addMapScrolling(platform::Engine& engine,
                                                          const std::shared_ptr<platform::Group>& group,
                                                          MapBorders borders,
                                                          const std::optional<MapBarParams>& barParams,
                                                          const std::optional<MapMaskParams>& maskParams,
                                                          const MapZoomParams& zoomParams, bool useOverlay) {
    mv::check(group != nullptr, "ERROR : MVMapScroll : addMapScrolling - a map group is expected");
    auto s = std::make_shared<MVMapScroll>(engine);
    s->group_ = group;
    s->scrollBorders = borders;
    s->bars_ = barParams ? *barParams : MapBarParams::defaults();
    s->maxScale_ = zoomParams.max;
    s->minScale_ = zoomParams.min;
    s->limitByLargerSide = zoomParams.limitByLargerSide;

    // Anchored at its centre without moving on the screen.
    const platform::Bounds before = group->childrenBounds();
    // Read before the flag is set, because only a group that was not anchored needs the shift. Its
    // origin moves to the centre of its children: with children from 0 to 400 and a scale of 0.5,
    // x grows by (0 + 200) * 0.5 = 100, and the picture stays where it was. zoom relies on this
    // centred anchor.
    const bool wasAnchored = group->anchorChildren;
    group->anchorChildren = true;
    if (!wasAnchored && !before.empty()) {
        group->x += (before.xMin + before.width() * 0.5) * group->xScale;
        group->y += (before.yMin + before.height() * 0.5) * group->yScale;
    }
    group->anchorX = group->anchorY = 0.5;

    // Taken before the map is inserted into scrollGroup below, which changes its parent. Without a
    // parent the new groups stay loose for the caller to insert.
    platform::Group* parent = group->parent();
    s->scrollGroup = std::make_shared<platform::Group>();
    if (maskParams) {
        s->unmaskedGroup = std::make_shared<platform::Group>();
        if (parent) parent->insert(s->unmaskedGroup);
        s->unmaskedGroup->insert(s->scrollGroup);
    } else if (parent) {
        parent->insert(s->scrollGroup);
    }
    s->hitArea = std::make_shared<platform::Rect>(borders.width(), borders.height());
    s->hitArea->x = borders.centerX();
    s->hitArea->y = borders.centerY();
    // Invisible but hit-testable: it takes touches without being drawn. It is inserted before the
    // map and so lies behind it, which gives objects on the map the first chance at a touch.
    s->hitArea->isVisible = false;
    s->hitArea->isHitTestable = true;
    s->scrollGroup->insert(s->hitArea);
    s->scrollGroup->insert(group);

    // The share of the map that the view shows on each axis, which is also the slider's share of
    // its bar: a view 480 wide over a map 960 wide gives 0.5. The lower bound of 1e-9 avoids a
    // division by zero for an empty map.
    const auto mapBounds = group->contentBounds();
    s->xProportion = borders.width() / std::max(1e-9, mapBounds.width());
    s->yProportion = borders.height() / std::max(1e-9, mapBounds.height());
    s->barGroup = std::make_shared<platform::Group>();
    s->scrollGroup->insert(s->barGroup);
    s->buildBars();
    s->buildSliders();

    if (maskParams) {
        auto mask = engine.display().newMask(maskParams->maskFile);
        if (mask) {
            s->scrollGroup->mask = mask;
            s->scrollGroup->maskX = maskParams->centerX;
            s->scrollGroup->maskY = maskParams->centerY;
        }
        // Inserting into unmaskedGroup takes the bars out of scrollGroup, whose mask would cut
        // them off. This happens even when the mask could not be loaded; the map is then shown
        // unclipped.
        s->unmaskedGroup->insert(s->barGroup);  // the bars lie outside the view, so not clipped
    }

    const std::weak_ptr<MVMapScroll> weak = s;
    if (useOverlay) {
        // Inserted last, so it lies in front of the map and sees touches before the map's own
        // objects do.
        s->overlay = std::make_shared<platform::Rect>(borders.width(), borders.height());
        s->overlay->x = borders.centerX();
        s->overlay->y = borders.centerY();
        s->overlay->isVisible = false;
        s->overlay->isHitTestable = true;
        s->scrollGroup->insert(s->overlay);
        s->overlayBounds_ = s->overlay->contentBounds();
        s->overlay->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                         auto self = weak.lock();
                                         return self ? mv::Value(self->overlayTouch(mv::arg(a, 0).table()))
                                                     : mv::Value(false);
                                     }));
        // Ends that no display object claimed still lower the overlay's count.
        platform::Engine* e = &engine;
        // A table listener is called with the table itself first and the event second. That is why
        // the handler can remove itself through argument 0 once the scroller is gone, and why the
        // event is argument 1 here but argument 0 in the display object listeners.
        s->runtimeTouchListener_ = mv::table();
        s->runtimeTouchListener_->set("touch", mv::Value([weak, e](mv::Args a) -> mv::Value {
                                          auto self = weak.lock();
                                          if (!self || !self->overlay) {
                                              e->runtime().removeEventListener("touch", mv::arg(a, 0));
                                              return {};
                                          }
                                          const mv::TablePtr event = mv::arg(a, 1).table();
                                          if (event->string("phase") == "ended") {
                                              // The same end may already have been counted by
                                              // overlayTouch, so the test keeps the count from
                                              // going below 0.
                                              if (self->overlayTouches > 0) --self->overlayTouches;
                                              if (self->firstTouch &&
                                                  touchId(self->firstTouch) == touchId(event))
                                                  self->firstTouch.reset();
                                          }
                                          return {};
                                      }));
        engine.runtime().addEventListener("touch", mv::Value(s->runtimeTouchListener_));
    }
    {
        platform::Engine* e = &engine;
        s->systemListener_ = mv::table();
        s->systemListener_->set("system", mv::Value([weak, e](mv::Args a) -> mv::Value {
                                    auto self = weak.lock();
                                    if (!self) {
                                        e->runtime().removeEventListener("system", mv::arg(a, 0));
                                        return {};
                                    }
                                    // A finger held down while the application is suspended may
                                    // never report its end. Clearing the counts here keeps the
                                    // next single finger from being taken for a second one.
                                    if (mv::arg(a, 1).table()->string("type") == "applicationSuspend")
                                        self->resetMapScrollTouches();
                                    return {};
                                }));
        engine.runtime().addEventListener("system", mv::Value(s->systemListener_));
    }
    // The hit area's listener keeps the scroller alive as long as the scroll group lives.
    s->hitArea->addEventListener("touch", mv::Value([s](mv::Args a) -> mv::Value {
                                     return mv::Value(s->hitAreaTouch(mv::arg(a, 0).table()));
                                 }));
    s->mapControl = true;
    s->zoomEnabled = true;
    return s;
}

// The common test for a map that still exists. The movers call it first and, once it has given a
// value, lock group_ without testing the pointer again.
std::optional<platform::Bounds> MVMapScroll::mapBounds() const {
    auto g = group_.lock();
    // Only a removed map is gone: one that is not on the stage yet (a page or scene still being
    // built) gets its sliders and moves like any other.
    if (!g || g->removed()) return std::nullopt;
    return g->contentBounds();
}

// ------------------------------------------------------------------------------------------ moves

bool MVMapScroll::moveGroup(double dx, double dy) {
    const auto b = mapBounds();
    if (!b) return false;
    // A step that would uncover the view is shortened to end exactly at its edge. With a view from
    // 0 to 320 and a map from -50 to 600, a dx of 80 would put the left side at 30, so dx becomes
    // 0 - (-50) = 50.
    const MapBorders& v = scrollBorders;
    if (dx > 0 && b->xMin + dx >= v.xMin)
        dx = v.xMin - b->xMin;
    else if (dx < 0 && b->xMax + dx <= v.xMax)
        dx = v.xMax - b->xMax;
    // Holds a map narrower than the view still. For a map from 100 to 220 in a view from 0 to 320,
    // a dx of 10 is first turned into -100 by the clamp; the right side lies inside the view and
    // dx is negative, so it becomes 0.
    if ((b->xMin > v.xMin && dx > 0) || (b->xMax < v.xMax && dx < 0)) dx = 0;
    if (dy > 0 && b->yMin + dy >= v.yMin)
        dy = v.yMin - b->yMin;
    else if (dy < 0 && b->yMax + dy <= v.yMax)
        dy = v.yMax - b->yMax;
    if ((b->yMin > v.yMin && dy > 0) || (b->yMax < v.yMax && dy < 0)) dy = 0;
    auto g = group_.lock();
    g->x += dx;
    g->y += dy;
    xOffset += dx;
    yOffset += dy;
    moveSliders(dx, dy);
    // True means that the map exists, not that it moved: a step clamped to 0 also gives true.
    // flingFrame ends the fling on false.
    return true;
}

// Brings the map back within the limits after its size has changed, going through moveSliders so
// that the sliders and the offsets follow.
void MVMapScroll::fixPosition() {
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
    // A map narrower than the view on an axis is centred on it rather than mirrored about the centre.
    if (b->width() < v.width()) {
        shiftX(v.centerX() - (b->xMin + b->xMax) / 2);
    } else {
        // The bounds are not read again between the two tests. A map at least as wide as the view
        // cannot leave a gap on both sides, so at most one of the shifts runs; the vertical pair
        // below works the same way.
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

// The result is a factor on the current scale, not a scale. For a view of 320 by 480 and a map of
// 640 by 1600 the ratios are 0.5 and 0.3. The larger one, 0.5, leaves 320 by 800 and still covers
// the view; with limitByLargerSide the factor is 0.3 and the whole map fits as 192 by 480. An
// absent or empty map gives 1.
double MVMapScroll::getMaxZoomOut() const {
    const auto b = mapBounds();
    if (!b || b->width() <= 0 || b->height() <= 0) return 1;
    const double rx = scrollBorders.width() / b->width(), ry = scrollBorders.height() / b->height();
    return limitByLargerSide.value_or(false) ? std::min(rx, ry) : std::max(rx, ry);
}

void MVMapScroll::zoom(double scale) {
    const auto b = mapBounds();
    if (!b) return;
    auto g = group_.lock();
    const double cx = scrollBorders.centerX(), cy = scrollBorders.centerY();
    // The distance of the map's centre from the view's centre, in half map sizes. It lets the
    // point at the view's centre stay put: with the map's centre 100 to the right and a width of
    // 800, ox is 0.25. A zoom by 1.1 moves the right side by 40, so x gains 10 and the distance
    // becomes 110, which is 100 * 1.1.
    const double ox = (g->x - cx) / (b->width() / 2), oy = (g->y - cy) / (b->height() / 2);
    const double right = b->xMax, bottom = b->yMax;
    double sx = g->xScale * scale, sy = g->yScale * scale;
    const double m = getMaxZoomOut();
    // The limits are applied in order of rising priority: first the factor of getMaxZoomOut, then
    // the minimum scale, then the maximum. If they conflict, the maximum scale wins, even where
    // the map then no longer fills the view.
    sx = std::max(sx, g->xScale * m);
    sy = std::max(sy, g->yScale * m);
    if (minScale_) {
        sx = std::max(sx, *minScale_);
        sy = std::max(sy, *minScale_);
    }
    if (maxScale_) {
        sx = std::min(sx, *maxScale_);
        sy = std::min(sy, *maxScale_);
    }
    g->xScale = sx;
    g->yScale = sy;
    const auto after = g->contentBounds();
    g->x += ox * (after.xMax - right);
    g->y += oy * (after.yMax - bottom);
    fixPosition();
    const auto now = g->contentBounds();
    // Taken after fixPosition, from the final size. The sliders are rebuilt rather than shifted
    // because their lengths depend on these proportions.
    xProportion = scrollBorders.width() / now.width();
    yProportion = scrollBorders.height() / now.height();
    buildSliders();
    if (bottomArrow) bottomArrow->toFront();
    if (sideArrow) sideArrow->toFront();
    // fixPosition restarts the fade only when it shifts the map, so a zoom that needs no
    // correction has to show the bars itself.
    if (bars_.fade) resetFade();
}

// ------------------------------------------------------------------------------------------ fling

void MVMapScroll::stopFling() {
    auto running = runningFling().lock();
    if (!running || running->flingListener_.isNil()) return;
    running->engine_.runtime().removeEventListener("enterFrame", running->flingListener_);
    running->flingListener_ = mv::Value();
    runningFling().reset();
}

void MVMapScroll::startFling(double vx, double vy) {
    stopFling();
    vx_ = vx;
    vy_ = vy;
    // Cleared so that the first frame only notes its time. The velocities are distances per unit
    // of event time, and the first step needs a frame to measure from.
    flingTime_.reset();
    const std::weak_ptr<MVMapScroll> weak = std::static_pointer_cast<MVMapScroll>(shared_from_this());
    flingListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
        if (auto self = weak.lock()) self->flingFrame(mv::arg(a, 0).table()->number("time"));
        return {};
    });
    engine_.runtime().addEventListener("enterFrame", flingListener_);
    runningFling() = weak;
}

void MVMapScroll::flingFrame(double time) {
    if (!flingTime_) {
        flingTime_ = time;
        return;
    }
    const double dt = time - *flingTime_;
    const bool alive = moveGroup(vx_ * dt, vy_ * dt);
    // Friction is applied once per frame, whatever the time between frames, while the distance
    // moved does follow that time.
    vx_ *= kFriction;
    vy_ *= kFriction;
    flingTime_ = time;
    // Both axes must be slow before the fling ends. One that is held at the map's edge goes on,
    // without moving the map, until friction has brought it below the threshold.
    if (!alive || (std::abs(vx_) < kFlingStop && std::abs(vy_) < kFlingStop)) stopFling();
}

// ------------------------------------------------------------------------------------------ touches

void MVMapScroll::record(const mv::TablePtr& event) {
    // A known finger has its event replaced in place. This keeps the order of the list, so pinch
    // compares the same two fingers from one event to the next.
    const std::int64_t id = touchId(event);
    for (auto& [k, v] : touches)
        if (k == id) {
            v = event;
            return;
        }
    touches.emplace_back(id, event);
}

void MVMapScroll::forget(std::int64_t id) {
    std::erase_if(touches, [id](const auto& p) { return p.first == id; });
}

bool MVMapScroll::recorded(std::int64_t id) const {
    return std::any_of(touches.begin(), touches.end(), [id](const auto& p) { return p.first == id; });
}

// Makes a finger part of the gesture, whether it went down here or slid in. The focus brings its
// later events to the hit area even when it passes over other objects, and a new finger halts a
// fling.
void MVMapScroll::adopt(const mv::TablePtr& e) {
    anchorX_ = e->number("x");
    anchorY_ = e->number("y");
    engine_.input().setFocus(hitArea);
    startTime_ = eventTime(e);
    stopFling();
    ++numTouches;
    record(e);
}

void MVMapScroll::pinch() {
    if (touches.size() < 2) return;
    const mv::TablePtr& a = touches[0].second;
    const mv::TablePtr& b = touches[1].second;
    const double dx = a->number("x") - b->number("x"), dy = a->number("y") - b->number("y");
    // Distances are compared as squares, so kZoomSensitivity applies to the square of the spread.
    // Fingers going from 100 to 110 apart raise it from 10000 to 12100, a ratio of 1.21.
    const double d = dx * dx + dy * dy;
    if (!baseline_) {
        baseline_ = d;
    } else if (*baseline_ * kZoomSensitivity < d) {
        // The baseline moves only when a zoom step is made, so small movements add up until they
        // pass the threshold. Each step changes the scale by the same fraction: a speed of 1.05
        // would give 1.05 inwards and 0.95 outwards.
        zoom(kZoomSpeed);
        baseline_ = d;
    } else if (d * kZoomSensitivity < *baseline_) {
        zoom(2 - kZoomSpeed);
        baseline_ = d;
    }
}

bool MVMapScroll::hitAreaTouch(const mv::TablePtr& e) {
    // With control off the event is left unclaimed and no touch is recorded; while it is on, each
    // event is claimed, whatever its phase.
    if (!mapControl) return false;
    const std::string phase = e->string("phase");
    const std::int64_t id = touchId(e);
    if (phase == "began") {
        adopt(e);
    } else if (phase == "moved" && numTouches < 2 && recorded(id)) {
        stopFling();
        // The anchor is empty after one of two fingers has lifted. Starting it at the current
        // position makes the first step of the remaining finger 0 instead of a jump.
        if (!anchorX_) anchorX_ = e->number("x");
        if (!anchorY_) anchorY_ = e->number("y");
        if (!startTime_) startTime_ = eventTime(e);
        (void)moveGroup(e->number("x") - *anchorX_, e->number("y") - *anchorY_);
        anchorX_ = e->number("x");
        anchorY_ = e->number("y");
    } else if (phase == "moved" && numTouches < 2) {
        // A move from a finger that is not recorded, such as one that went down on another object
        // and slid onto the map. It only joins here; its next move drags.
        adopt(e);
    } else if (phase == "moved" && zoomEnabled) {
        record(e);
        pinch();
    } else if (numTouches >= 2) {
        --numTouches;
        forget(id);
        anchorX_.reset();
        anchorY_.reset();
        // The focus brought this end to the hit area, so the overlay has to be told for its own
        // count. This cannot loop, because overlayTouch never passes an end back.
        if (phase == "ended" && overlay) (void)overlayTouch(e);
    } else if (phase == "ended" && numTouches == 1) {
        if (startTime_) {
            const double dt = eventTime(e) - *startTime_;
            // Only a short gesture flings, at its average speed since the finger joined: 90 units
            // to the right in 150 units of time give 0.6. Excluding a dt of 0 avoids the division
            // by zero.
            if (dt != 0 && dt > 0 && dt < kFlingWindow)
                startFling((e->number("x") - e->number("xStart")) / dt,
                           (e->number("y") - e->number("yStart")) / dt);
        }
        --numTouches;
        forget(id);
        anchorX_.reset();
        anchorY_.reset();
        startTime_.reset();
        engine_.input().setFocus(nullptr);
        if (overlay) (void)overlayTouch(e);
    } else if (phase == "cancelled") {
        // A cancel with nothing counted leaves the count at 0, so that two fingers still pinch later.
        if (numTouches > 0) --numTouches;
        forget(id);
        anchorX_.reset();
        anchorY_.reset();
        startTime_.reset();
        if (numTouches == 0) engine_.input().setFocus(nullptr);
    }
    return true;
}

// Forgets the fingers without moving the map or changing the focus. A count left above 0 would
// make the next finger look like the second of a pinch.
void MVMapScroll::resetMapScrollTouches() {
    numTouches = 0;
    touches.clear();
    if (overlay) {
        overlayTouches = 0;
        firstTouch.reset();
    }
}

void MVMapScroll::enableMapControl() {
    mapControl = true;
}

// Blocks finger drags and pinches on the map only. The sliders, a running fling and focusOnPoint
// still move it, since moveGroup does not look at this flag.
void MVMapScroll::disableMapControl() {
    mapControl = false;
}

// ------------------------------------------------------------------------------------------ overlay

bool MVMapScroll::atOverlayEdge(double x, double y) const {
    // The border band includes its inner line, and a point outside the overlay also counts as
    // being at the edge.
    const auto& b = overlayBounds_;
    return x >= b.xMax - kOverlayEdge || x <= b.xMin + kOverlayEdge || y >= b.yMax - kOverlayEdge ||
           y <= b.yMin + kOverlayEdge;
}

bool MVMapScroll::overlayTouch(const mv::TablePtr& e) {
    const std::string phase = e->string("phase");
    // With two fingers down the gesture belongs to the map, so events are passed on and claimed.
    // Ends are left out here because they must reach the branch that lowers the count.
    if (phase != "ended" && overlayTouches >= 2) {
        (void)hitAreaTouch(e);
        return true;
    }
    if (phase == "began" && overlayTouches == 1) {
        ++overlayTouches;
        // The first finger was only remembered, as it might have been a tap on something below.
        // Its stored event is replayed so that the scroller knows both fingers and can pinch; if
        // it has already been dragging, numTouches is above 0 and the replay would count it twice.
        if (numTouches == 0 && firstTouch) (void)hitAreaTouch(firstTouch);
        (void)hitAreaTouch(e);
        return true;
    }
    if (phase == "began") {
        // A single finger is noted but not claimed, so objects on the map below can still react to
        // it.
        ++overlayTouches;
        firstTouch = e;
        return false;
    }
    if (phase == "ended") {
        if (overlayTouches > 0) --overlayTouches;
        if (overlayTouches == 0) firstTouch.reset();
        return false;
    }
    if (phase == "moved" && atOverlayEdge(e->number("x"), e->number("y"))) {
        // A finger that reaches the edge is counted as gone, since its end may happen outside the
        // overlay and never be reported to it.
        if (overlayTouches > 0) --overlayTouches;
        if (firstTouch && touchId(firstTouch) == touchId(e)) firstTouch.reset();
        return false;
    }
    if (phase == "moved") {
        // A move without a counted start comes from a finger that slid in, so it is counted as the
        // first one now.
        if (overlayTouches == 0) {
            overlayTouches = 1;
            firstTouch = e;
        }
        (void)hitAreaTouch(e);
        return false;
    }
    return false;
}

// ------------------------------------------------------------------------------------------ bars

void MVMapScroll::buildBars() {
    const MapBorders& v = scrollBorders;
    const double w = bars_.width;
    if (bars_.bottomBarBG) {
        const auto& i = *bars_.bottomBarBG;
        bottomBar = imageOf(engine_, i);
        bottomBar->x = v.xMin + i.width / 2 + i.xOffset;
        bottomBar->y = v.yMax + i.height + i.yOffset;
        bottomBarIsDefault = false;
    } else {
        // The plain bar is as long as the view and is never shown. Its centre lies one bar width
        // below the view: for a lower edge at 480, a width of 10 and no offset, y is 490 and the
        // bar covers 485 to 495, leaving a gap of 5.
        bottomBar = std::make_shared<platform::RoundedRect>(v.width(), w, w / 2);
        bottomBar->x = v.centerX();
        bottomBar->y = v.yMax + w / 2 + bars_.yOffset + w / 2;
        bottomBar->isVisible = false;  // a default bar only places its slider
    }
    if (bars_.sideBarBG) {
        const auto& i = *bars_.sideBarBG;
        sideBar = imageOf(engine_, i);
        sideBar->x = v.xMax + i.width + i.xOffset;
        sideBar->y = v.yMin + i.height / 2 + i.yOffset;
        sideBarIsDefault = false;
    } else {
        sideBar = std::make_shared<platform::RoundedRect>(w, v.height(), w / 2);
        sideBar->x = v.xMax + w / 2 + bars_.xOffset + w / 2;
        sideBar->y = v.centerY();
        sideBar->isVisible = false;
    }
    barGroup->insert(bottomBar);
    barGroup->insert(sideBar);
}

// Replaces both sliders by new ones sized and placed for the current map. It runs when the
// scroller is made and after each zoom; between those, moveSliders only shifts them.
void MVMapScroll::buildSliders() {
    const auto b = mapBounds();
    if (!b) return;
    const MapBorders& v = scrollBorders;
    const double w = bars_.width;
    const double bottomLength = bottomBarIsDefault ? v.width() : bottomBar->width();
    const double sideLength = sideBarIsDefault ? v.height() : sideBar->height();
    if (bottomSlider) bottomSlider->removeSelf();
    if (sideSlider) sideSlider->removeSelf();
    // How far the view's centre lies from the map's, as a share of the map. For a view from 0 to
    // 320 and a map from -640 to 320 this is (160 + 160) / 960 = 1/3. On a bar 320 long centred at
    // 160, the slider is 106.7 long and centred at 266.7, so it ends at 320, just as the map does.
    const double relX = (v.centerX() - (b->xMin + b->xMax) / 2) / b->width();
    const double relY = (v.centerY() - (b->yMin + b->yMax) / 2) / b->height();
    bottomSlider = std::make_shared<platform::RoundedRect>(xProportion * bottomLength, w, w / 2);
    bottomSlider->x = bottomBar->x + relX * bottomLength;
    bottomSlider->y = bottomBar->y;
    sideSlider = std::make_shared<platform::RoundedRect>(w, yProportion * sideLength, w / 2);
    sideSlider->x = sideBar->x;
    sideSlider->y = sideBar->y + relY * sideLength;
    for (const auto& s : {bottomSlider, sideSlider}) {
        s->setFillColor(bars_.rgb[0] / 255, bars_.rgb[1] / 255, bars_.rgb[2] / 255);
        // New sliders take over the remembered state, so a zoom does not bring back bars that
        // hideBars has hidden.
        s->isVisible = barsVisible;
    }
    // Above the bars, below the arrows.
    const std::size_t at = static_cast<std::size_t>(barGroup->indexOf(sideBar.get()) + 1);
    barGroup->insert(at, bottomSlider);
    barGroup->insert(at + 1, sideSlider);
    if (bars_.customArrow) {
        const auto& a = *bars_.customArrow;
        // The arrows are made once and then only moved to the new sliders. Both use the same
        // image, turned by 90 degrees for the bottom bar.
        if (!bottomArrow) {
            bottomArrow = imageOf(engine_, a);
            bottomArrow->rotation = 90;
            barGroup->insert(bottomArrow);
            sideArrow = imageOf(engine_, a);
            barGroup->insert(sideArrow);
        }
        bottomArrow->x = bottomSlider->x;
        bottomArrow->y = bottomSlider->y;
        sideArrow->x = sideSlider->x;
        sideArrow->y = sideSlider->y;
    }
    // The listeners went with the old sliders, so the new ones need them again while bar control
    // is on.
    if (barControl) attachSliderListeners();
}

void MVMapScroll::moveSliders(double dx, double dy) {
    const auto b = mapBounds();
    if (b && bottomSlider && dx != 0) {
        const double length = bottomBarIsDefault ? scrollBorders.width() : bottomBar->width();
        // The slider runs against the map: moving a map 960 wide by -96 shifts a slider on a bar
        // 320 long by 96 / 960 * 320 = 32. Only the map's size is used here, so it does not matter
        // that the group has already been moved.
        bottomSlider->x += -dx / b->width() * length;
        if (bottomArrow) bottomArrow->x = bottomSlider->x;
    }
    if (b && sideSlider && dy != 0) {
        const double length = sideBarIsDefault ? scrollBorders.height() : sideBar->height();
        sideSlider->y += -dy / b->height() * length;
        if (sideArrow) sideArrow->y = sideSlider->y;
    }
    if (bars_.fade) resetFade();
}

void MVMapScroll::hideBars() {
    for (const auto& o : {bottomBar, sideBar})
        o->isVisible = false;
    bottomSlider->isVisible = sideSlider->isVisible = false;
    barsVisible = false;
}

void MVMapScroll::showBars() {
    // Plain bars stay hidden here too; only bars with an image are shown again.
    if (!bottomBarIsDefault) bottomBar->isVisible = true;
    if (!sideBarIsDefault) sideBar->isVisible = true;
    bottomSlider->isVisible = sideSlider->isVisible = true;
    barsVisible = true;
}

void MVMapScroll::attachSliderListeners() {
    const std::weak_ptr<MVMapScroll> weak = std::static_pointer_cast<MVMapScroll>(shared_from_this());
    // The listener values are made once and kept, because removing a listener takes the same value
    // that was added. They hold the scroller weakly, as it owns the sliders that carry them.
    if (bottomSliderListener_.isNil()) {
        bottomSliderListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
            auto self = weak.lock();
            return mv::Value(self && self->sliderTouch(mv::arg(a, 0).table(), true));
        });
        sideSliderListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
            auto self = weak.lock();
            return mv::Value(self && self->sliderTouch(mv::arg(a, 0).table(), false));
        });
    }
    bottomSlider->addEventListener("touch", bottomSliderListener_);
    sideSlider->addEventListener("touch", sideSliderListener_);
}

void MVMapScroll::enableBarControl() {
    barControl = true;
    attachSliderListeners();
}

void MVMapScroll::disableBarControl() {
    barControl = false;
    if (!bottomSliderListener_.isNil()) {
        bottomSlider->removeEventListener("touch", bottomSliderListener_);
        sideSlider->removeEventListener("touch", sideSliderListener_);
    }
}

// Drags the map by a slider, using the same anchor fields as a drag on the map itself. Phases
// other than began and moved release the finger.
bool MVMapScroll::sliderTouch(const mv::TablePtr& e, bool bottom) {
    const std::string phase = e->string("phase");
    const double at = e->number(bottom ? "x" : "y");
    std::optional<double>& anchor = bottom ? anchorX_ : anchorY_;
    if (phase == "began") {
        anchor = at;
        engine_.input().setFocus(bottom ? std::static_pointer_cast<platform::DisplayObject>(bottomSlider)
                                        : std::static_pointer_cast<platform::DisplayObject>(sideSlider),
                                 touchId(e));
    } else if (phase == "moved") {
        if (!anchor) anchor = at;
        // Dividing by the proportion turns slider distance into map distance. With a view of 320
        // over a map of 640 the proportion is 0.5, so 10 to the right moves the map by -20, and
        // moveSliders then shifts the slider on a plain bar by 20 / 640 * 320 = 10, level with the
        // finger.
        const double d = -(at - *anchor);
        if (bottom)
            (void)moveGroup(d / xProportion, 0);
        else
            (void)moveGroup(0, d / yProportion);
        anchor = at;
    } else {
        anchor.reset();
        engine_.input().setFocus(nullptr, touchId(e));
    }
    return true;
}

// Shows the bars and puts off their fading: each call cancels the pending timer and starts a new
// one, so they fade 500 ms after the last movement.
void MVMapScroll::resetFade() {
    auto& tweens = engine_.tweens();
    if (fadeTransition) {
        tweens.cancel(fadeTransition);
        fadeTransition.reset();
    }
    Timers::cancel(fadeTimer);
    fadeTimer.reset();
    // The handle is kept until fadeBars clears it, so the many calls during one drag start a
    // single fade-in rather than one per event.
    if (!unfadeTransition) {
        platform::TweenParams p;
        p.time = 150;
        p.set("alpha", 1);
        unfadeTransition = tweens.to(barGroup, p);
    }
    const std::weak_ptr<MVMapScroll> weak = std::static_pointer_cast<MVMapScroll>(shared_from_this());
    // A program-wide delayed call, so a pause of every timer holds the fade too.
    const auto timers = timersOf(engine_);
    mv::check(timers != nullptr, "ERROR : MVMapScroll : the timer module cannot be loaded");
    fadeTimer = timers->start(500, mv::Value([weak](mv::Args) {
                                  if (auto self = weak.lock()) self->fadeBars();
                              }));
}

void MVMapScroll::fadeBars() {
    fadeTimer.reset();
    platform::TweenParams p;
    p.time = 500;
    p.set("alpha", 0);
    fadeTransition = engine_.tweens().to(barGroup, p);
    // Ends a fade-in that would work against the fade-out on the same alpha, and clears the handle
    // so that the next movement can show the bars again.
    if (unfadeTransition) {
        engine_.tweens().cancel(unfadeTransition);
        unfadeTransition.reset();
    }
}

// ------------------------------------------------------------------------------------------ focus

void MVMapScroll::focusOnPoint(double x, double y, FocusCallback callback) {
    const auto b = mapBounds();
    if (!b) return;
    auto g = group_.lock();
    // The point is given in the map's own coordinates and converted to the screen, so scale and
    // position are accounted for. The remaining way to the view's centre is split into kFocusSteps
    // equal steps, one per frame.
    const platform::Point p = g->localToContent(x, y);
    const double dx = (scrollBorders.centerX() - p.x) / kFocusSteps;
    const double dy = (scrollBorders.centerY() - p.y) / kFocusSteps;
    if (focusMoving()) stopFocusMove(true);
    focusDx_ = dx;
    focusDy_ = dy;
    focusX_ = x;
    focusY_ = y;
    focusStep_ = 0;
    focusCallback_ = std::move(callback);
    // Saved only after an earlier focus move has been stopped. That move had switched the controls
    // off, and stopping it restores them; saved sooner, they would be recorded as off and stay off
    // at the end.
    focusBarControl_ = barControl;
    focusMapControl_ = mapControl;
    disableBarControl();
    disableMapControl();
    const std::weak_ptr<MVMapScroll> weak = std::static_pointer_cast<MVMapScroll>(shared_from_this());
    focusListener_ = mv::Value([weak](mv::Args) -> mv::Value {
        if (auto self = weak.lock()) self->focusFrame();
        return {};
    });
    engine_.runtime().addEventListener("enterFrame", focusListener_);
}

void MVMapScroll::focusOnItem(const platform::DisplayObject& item, FocusCallback callback) {
    // The item's position is taken as a point in the map's coordinates, which fits an item that is
    // a direct child of the map.
    focusOnPoint(item.x, item.y, std::move(callback));
}

void MVMapScroll::focusFrame() {
    if (!mapBounds()) {
        // The map is gone: no callback, the controls stay off.
        engine_.runtime().removeEventListener("enterFrame", focusListener_);
        focusListener_ = mv::Value();
        focusCallback_ = {};
        return;
    }
    (void)moveGroup(focusDx_, focusDy_);
    ++focusStep_;
    auto g = group_.lock();
    // The step count ends the move even when moveGroup holds the map at its limits and the point
    // cannot reach the centre. The callback then still gets false, as for a completed move.
    if (focusStep_ >= kFocusSteps || (g->x == -focusX_ && g->y == -focusY_)) stopFocusMove(false);
}

void MVMapScroll::stopFocusMove(bool cancelled) {
    if (!focusMoving()) return;
    engine_.runtime().removeEventListener("enterFrame", focusListener_);
    focusListener_ = mv::Value();
    // Restores only the controls that were on when the move began, and does so before the
    // callback, which therefore finds them in their normal state.
    if (focusBarControl_) enableBarControl();
    if (focusMapControl_) enableMapControl();
    // Moved out and cleared before the call, so a callback that starts another focus move does not
    // have its new callback wiped afterwards.
    FocusCallback callback = std::move(focusCallback_);
    focusCallback_ = {};
    if (callback) callback(cancelled);
}

std::shared_ptr<MVMapScrollLibrary> MVMapScrollLibrary::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVMapScroll").as<MVMapScrollLibrary>();
}

namespace {
// Registered during static initialisation; the library object itself is created when the factory
// is called with an engine.
const platform::RegisterModule registration("mvlibrary.MVMapScroll", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVMapScrollLibrary>(engine));
});
}  // namespace

}  // namespace mvlibrary
