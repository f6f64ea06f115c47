/*
 * Gives controls their shared services (theme and module lookup, option checks, placement, hit
 * tests) and implements a scroll view that decides whether a touch belongs to its content or
 * scrolls it. An overlay lying over the content receives each touch; touch() passes it on through
 * forward() until the finger has moved far enough, then takes it from the control and moves the
 * content with scrollTo(). The state set at "began" (the touch id, start point, start scroll and
 * holder) steers the later phases, so these are refused without a "began" of the same touch.
 */
#include "platform/input/Controls.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

namespace platform {

// ------------------------------------------------------------------------------ the base services

mv::TablePtr Controls::buttonTheme() const {
    // Callers can index the result without a null check; the fallback is a fresh table each time,
    // so anything written to it is not kept.
    const mv::TablePtr settings = theme ? theme->table("button") : nullptr;
    return settings ? settings : mv::table();
}

std::shared_ptr<BaseControl> Controls::newScrollView(const mv::TablePtr& options) {
    return ScrollView::create(engine_, options);
}

void Controls::requireOptions(const mv::Value& options, std::string_view controlName) {
    if (options.isNil() || options.isTable()) return;
    const std::string given = options.isString() ? "\"" + options.string() + "\"" : options.toString();
    throw mv::Error("ERROR: " + std::string(controlName) + ": options expected, got " + given);
}

// Nil stands for both an unknown module and one that fails with ModuleError; other exceptions pass
// through to the caller.
mv::Value Controls::loadModule(const std::string& name) {
    if (!engine_.modules().exists(name)) return {};
    try {
        return engine_.modules().require(name);
    } catch (const ModuleError&) {
        return {};
    }
}

// Resolves in two steps: theme[key] gives a frame name, and the module named by theme.data turns
// that name into a number. A missing link anywhere on the way gives nullopt.
std::optional<std::size_t> Controls::frameIndex(const mv::TablePtr& theme, std::string_view key) {
    if (!theme) return std::nullopt;
    const mv::Value name = theme->get(mv::Value(key));
    if (name.isNil()) return std::nullopt;
    const mv::Value data = theme->get("data");
    if (!data.isString()) return std::nullopt;
    const mv::Value info = loadModule(data.string());
    if (!info.isTable()) return std::nullopt;
    const mv::Value lookup = info.table()->get("getFrameIndex");
    mv::Value index;
    // The function wins over the table: when it finds nothing, "frameIndex" is not tried.
    if (lookup.isFunction()) {
        index = lookup(name);
    } else if (const mv::TablePtr names = info.table()->table("frameIndex")) {
        index = names->get(name);
    }
    std::int64_t n;
    // Frame numbers count from 1, so 0 and negative results count as not found.
    if (!index.integer(n) || n < 1) return std::nullopt;
    return static_cast<std::size_t>(n);
}

void Controls::setUpBaseControl(const std::shared_ptr<BaseControl>& control, const mv::Value& id,
                                std::string_view type, const std::string& baseDir) {
    control->id = id;
    control->controlType = std::string(type);
    control->baseDir = baseDir;
    // The control owns this listener, so a shared pointer in it would be a cycle that keeps the
    // control alive.
    const std::weak_ptr<BaseControl> weak = control;
    control->addEventListener("finalize", mv::Value([weak](mv::Args) -> mv::Value {
                                  if (auto c = weak.lock()) c->finalizeControl();
                                  return {};
                              }));
}

void Controls::position(DisplayObject& control, const mv::Value& left, const mv::Value& top,
                        const mv::Value& x, const mv::Value& y, const mv::Value& width,
                        const mv::Value& height) {
    // An explicit x is the centre; otherwise the centre is derived from the left edge: left 10 and
    // width 100 give x = 60. Without a width the control's own is used.
    control.x = x.isNumber() ? x.number() : left.numberOr(0) + width.numberOr(control.width()) / 2;
    control.y = y.isNumber() ? y.number() : top.numberOr(0) + height.numberOr(control.height()) / 2;
}

bool Controls::withinBounds(const DisplayObject& object, const mv::Table& event) {
    const Bounds b = object.contentBounds();
    const double x = event.number("x"), y = event.number("y");
    // The edges count as inside, and a rotated object is tested by its upright bounding box.
    return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

// ------------------------------------------------------------------------------------ scroll view

std::shared_ptr<ScrollView> ScrollView::create(Engine& engine, const mv::TablePtr& given) {
    Controls::requireOptions(mv::Value(given), "ScrollView");
    const mv::TablePtr options = given ? given : mv::table();
    auto view = std::make_shared<ScrollView>(engine);
    Controls::setUpBaseControl(view, options->get("id"), "ScrollView", options->string("baseDir"));
    view->viewWidth = std::max(0.0, options->number("width", 0));
    view->viewHeight = std::max(0.0, options->number("height", 0));
    // Never smaller than the view, so the upper limit in scrollTo() cannot fall below 0, which
    // std::clamp requires.
    view->scrollWidth = std::max(view->viewWidth, options->number("scrollWidth", view->viewWidth));
    view->scrollHeight = std::max(view->viewHeight, options->number("scrollHeight", view->viewHeight));
    view->x = options->number("left", 0);
    view->y = options->number("top", 0);
    // A clip rectangle, not a mask: a view of the whole screen would cost milliseconds a frame masked.
    view->clip = Bounds::of(0, 0, view->viewWidth, view->viewHeight);
    view->content = std::make_shared<Group>();
    view->insert(view->content);
    view->overlay = std::make_shared<Rect>(view->viewWidth, view->viewHeight);
    view->overlay->anchorX = view->overlay->anchorY = 0;
    view->overlay->isVisible = false;
    // Invisible objects need this to take part in hit tests; the overlay draws nothing but must
    // get the touches.
    view->overlay->isHitTestable = true;
    view->insert(view->overlay);
    const std::weak_ptr<ScrollView> weak = view;
    view->overlay->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                        const auto self = weak.lock();
                                        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                        return self && event && self->touch(event);
                                    }));
    return view;
}

double ScrollView::scrollX() const {
    return -content->x;
}

double ScrollView::scrollY() const {
    return -content->y;
}

void ScrollView::scrollTo(double sx, double sy) {
    // Scrolling forward moves the content the opposite way. With a scroll width of 1000 and a view
    // of 400, a request for 700 stops at 600 and puts the content at -600.
    content->x = -std::clamp(sx, 0.0, scrollWidth - viewWidth);
    content->y = -std::clamp(sy, 0.0, scrollHeight - viewHeight);
}

// True only for objects below the content group, not the group itself. The overlay is its sibling,
// so forward() cannot send a touch back into touch().
bool ScrollView::inContent(const DisplayObject& object) const {
    for (const DisplayObject* o = &object; o; o = o->parent())
        if (o == content.get()) return o != &object;
    return false;
}

std::shared_ptr<DisplayObject> ScrollView::forward(const mv::TablePtr& event) {
    const Point p{event->number("x"), event->number("y")};
    if (const auto held = holder_.lock()) {
        // Later phases go to what took the first one, as the display's focus would have it.
        if (held->removed()) return nullptr;
        event->rawset("target", mv::Value(held));
        held->dispatchEvent(event);
        return held;
    }
    for (const auto& hit : engine_.input().hitList(p)) {
        if (!inContent(*hit)) continue;
        event->rawset("target", mv::Value(hit));
        // The first object whose listener accepts the event ends the search; refused events go on
        // to the next hit.
        if (hit->dispatchEvent(event)) return hit;
    }
    return nullptr;
}

bool ScrollView::touch(const mv::TablePtr& event) {
    const std::string phase = event->string("phase");
    std::int64_t id = 0;
    event->get("id").integer(id);
    const double px = event->number("x"), py = event->number("y");
    Input& input = engine_.input();
    if (phase == "began") {
        tracking_ = true;
        scrolling_ = false;
        touchId_ = id;
        startX_ = px;
        startY_ = py;
        startScrollX_ = scrollX();
        startScrollY_ = scrollY();
        // Must come before forward(), which would otherwise send the new touch to the previous
        // holder.
        holder_.reset();
        holder_ = forward(event);
        // A control that took the focus lets the view go on following the touch.
        input.setFocus(overlay, id);
        return true;
    }
    if (!tracking_ || id != touchId_) return false;
    const double dx = px - startX_, dy = py - startY_;
    const bool acrossX = scrollWidth > viewWidth, acrossY = scrollHeight > viewHeight;
    if (phase == "moved") {
        // Only an axis with something to scroll counts, so a sideways drag in a purely vertical
        // view stays with the control.
        if (!scrolling_ && ((acrossX && std::abs(dx) > kScrollViewMoveSensitivity) ||
                            (acrossY && std::abs(dy) > kScrollViewMoveSensitivity))) {
            scrolling_ = true;
            // The control under the finger gives the touch up: it becomes a scroll.
            for (auto* o = holder_.lock().get(); o; o = o->parent()) {
                // The holder may be a part inside a control, so the nearest control above it is
                // told, and the climb ends at the content group.
                if (auto* control = dynamic_cast<BaseControl*>(o); control && control != this) {
                    control->loseFocusControl();
                    break;
                }
                if (o == content.get()) break;
            }
            // With no holder and scrolling_ set, the control gets no further phases of this touch,
            // not even "ended"; loseFocusControl() is its notice.
            holder_.reset();
            // Measuring restarts here so the content does not jump by the distance already moved:
            // if scrolling starts at y = 280 and the finger reaches 250, the content scrolls by
            // 30.
            startX_ = px;
            startY_ = py;
            input.setFocus(overlay, id);
            return true;
        }
        if (scrolling_) {
            scrollTo(startScrollX_ - (acrossX ? dx : 0), startScrollY_ - (acrossY ? dy : 0));
        } else {
            forward(event);
            // Taken again after each forward, since a listener may have moved the focus and the
            // view would miss the next phase.
            input.setFocus(overlay, id);
        }
        return true;
    }
    // Ended or cancelled.
    if (!scrolling_) forward(event);
    tracking_ = scrolling_ = false;
    holder_.reset();
    // Released last, after the content has seen the final phase.
    input.setFocus(nullptr, id);
    return true;
}

namespace {
// Registers the module during static initialisation; the factory builds a Controls for the engine
// it is handed.
const RegisterModule kModule(Controls::kModuleName.data(),
                             [](Engine& engine) { return mv::Value(std::make_shared<Controls>(engine)); });
}  // namespace

}  // namespace platform
