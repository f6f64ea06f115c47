/*
 * Holds the tree of display objects: placement, bounds, hit tests, removal and drawing, with the
 * basic shapes. An object's place is kept as plain numbers and turned into matrices on demand, so
 * moving one needs no update call. Groups own their children through shared pointers while
 * children point back with a bare parent_, which each change to the list must keep in step.
 * Drawing runs from a group down through its children, multiplying matrices and opacity, and
 * leaves out what is hidden, covered or outside the picture. Fingerprints walk the same tree to
 * sum up what would be drawn.
 */
#include "platform/display/Display.h"

#include "platform/display/Fills.h"
#include "platform/display/Mask.h"
#include "platform/display/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

// The number of components picks the meaning: {0.5} is opaque grey, {0.5, 0.2} is the same grey at
// alpha 0.2, three are red, green and blue, four add alpha. Other counts give the fallback.
Color colorFrom(std::span<const double> c, Color fallback) {
    auto f = [](double v) { return static_cast<float>(v); };
    switch (c.size()) {
    case 1:
        return {f(c[0]), f(c[0]), f(c[0]), 1};
    case 2:
        return {f(c[0]), f(c[0]), f(c[0]), f(c[1])};
    case 3:
        return {f(c[0]), f(c[1]), f(c[2]), 1};
    case 4:
        return {f(c[0]), f(c[1]), f(c[2]), f(c[3])};
    default:
        return fallback;
    }
}

void Fingerprint::add(std::string_view s) {
    // The length goes first because leading zero bytes vanish in a word: "a" and a zero byte
    // followed by "a" pack to the same value.
    add(static_cast<std::uint64_t>(s.size()));
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        word = (word << 8) | static_cast<unsigned char>(s[i]);
        if (i % 8 == 7) {
            add(word);
            word = 0;
        }
    }
    // The rest is added even when it is zero. Ten characters give the length, one word of eight
    // bytes and one of two.
    add(word);
}

// ------------------------------------------------------------------------------------ DisplayObject

DisplayObject::~DisplayObject() = default;

void DisplayObject::setFillColor(std::initializer_list<double> components) {
    // The present colour is the fallback, so an empty list changes nothing.
    fillColor = colorFrom(std::span<const double>(components.begin(), components.size()), fillColor);
}
void DisplayObject::setStrokeColor(std::initializer_list<double> components) {
    strokeColor = colorFrom(std::span<const double>(components.begin(), components.size()), strokeColor);
}

// Climbs to the root and asks whether that is the stage, so anything in a detached group counts as
// off stage.
bool DisplayObject::onStage() const {
    const DisplayObject* o = this;
    while (o->parent_)
        o = o->parent_;
    auto* g = dynamic_cast<const Group*>(o);
    return g && g->isStage();
}

// Sizes are set through the scale: with width() at 50, asking for 100 sets xScale to 2. An object
// without width is left alone, since no scale could give it one.
void DisplayObject::setWidth(double w) {
    const double current = width();
    if (current > 0) xScale = w / current;
}
void DisplayObject::setHeight(double h) {
    const double current = height();
    if (current > 0) yScale = h / current;
}

Point DisplayObject::anchorOffset() const {
    const Bounds b = localBox();
    if (b.empty()) return {};
    return {b.xMin + anchorX * b.width(), b.yMin + anchorY * b.height()};
}

Affine DisplayObject::boxTransform() const {
    const Point o = anchorOffset();
    return Affine::translate(-o.x, -o.y);
}

Affine DisplayObject::localTransform() const {
    // A group's children shift by its anchor offset (zero unless anchorChildren).
    Point shift{};
    if (const Group* g = asGroup()) shift = g->anchorOffset();
    return Affine::compose(x, y, rotation, xScale, yScale, shift.x, shift.y);
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    // Each parent multiplies from the left, so a point passes through the object's own transform
    // first and the root's last.
    for (const DisplayObject* p = parent_; p; p = p->parent_)
        m = p->localTransform() * m;
    return m;
}

Bounds DisplayObject::boundsThrough(const Affine& toTarget) const {
    return (toTarget * boxTransform()).mapBounds(localBox());
}

Bounds DisplayObject::contentBounds() const {
    return boundsThrough(contentTransform());
}

// Kept apart from fingerprint() because a group adds it for each child; an object's own
// fingerprint therefore does not change when it merely moves.
void DisplayObject::fingerprintPlacement(Fingerprint& f) const {
    for (double v : {x, y, xScale, yScale, rotation, alpha})
        f.add(v);
    f.add(static_cast<std::uint64_t>(isVisible));
}

void DisplayObject::fingerprintCommon(Fingerprint& f) const {
    // The address is part of the sum, so swapping an object for an equal one still counts as a
    // change.
    f.add(static_cast<const void*>(this));
    for (double v : {anchorX, anchorY, strokeWidth})
        f.add(v);
    for (const Color& c : {fillColor, strokeColor}) {
        for (float v : {c.r, c.g, c.b, c.a})
            f.add(static_cast<double>(v));
    }
    f.add(static_cast<std::uint64_t>(blendMode));
    f.add(static_cast<const void*>(mask.get()));
    // Mask placement has no effect without a mask, so changes to it are left out then.
    if (mask) {
        for (double v : {maskX, maskY, maskScaleX, maskScaleY, maskRotation})
            f.add(v);
    }
}

bool DisplayObject::hitsContentPoint(Point content) const {
    const Affine m = contentTransform() * boxTransform();
    // A zero scale flattens the object to a line or point, and there is no way back from content
    // to box coordinates; such an object is never hit.
    if (!m.invertible()) return false;
    return hitTest(m.inverse().apply(content));
}

void DisplayObject::toFront() {
    if (!parent_) return;
    // detach() clears parent_, so the group is remembered here and put back afterwards. The end of
    // the list is drawn last and so lies on top.
    Group* g = parent_;
    auto me = g->detach(this);
    if (!me) return;
    g->children_.push_back(me);
    parent_ = g;
}

void DisplayObject::toBack() {
    if (!parent_) return;
    Group* g = parent_;
    auto me = g->detach(this);
    if (!me) return;
    // The start of the list is drawn first, beneath the siblings.
    g->children_.insert(g->children_.begin(), me);
    parent_ = g;
}

void DisplayObject::removeSelf() {
    // Makes a second call harmless, including one from a finalize listener, as destroy() sets the
    // flag before it dispatches.
    if (removed_) return;
    if (auto* g = dynamic_cast<Group*>(this); g && g->isStage())
        return;  // the stage lives as long as its engine
    // Keep ourselves alive until the end: the parent may hold the last reference.
    auto keep = weak_from_this().lock();
    if (parent_) parent_->detach(this);
    destroy();
}

void DisplayObject::destroy() {
    // Set before any listener runs, so insert() refuses the object from here on. Children are
    // destroyed before this object's own event, so their finalize events come first.
    removed_ = true;
    if (auto* g = dynamic_cast<Group*>(this)) {
        // Taken out first, so finalize listeners cannot change the list being walked.
        auto children = std::move(g->children_);
        g->children_.clear();
        for (auto& c : children) {
            c->parent_ = nullptr;
            c->destroy();
        }
    }
    auto event = makeEvent("finalize");
    if (auto me = weak_from_this().lock()) event->rawset("target", mv::Value(me));
    dispatchEvent(event);
    // Listeners often capture the object itself: dropping them breaks the cycle.
    removeAllEventListeners();
}

namespace {
// Names that map straight to a field. Width and height are handled apart because they are computed
// from the box and set through the scale.
constexpr FieldProperty<DisplayObject> kProperties[] = {
    {"x", &DisplayObject::x},
    {"y", &DisplayObject::y},
    {"xScale", &DisplayObject::xScale},
    {"yScale", &DisplayObject::yScale},
    {"rotation", &DisplayObject::rotation},
    {"alpha", &DisplayObject::alpha},
    {"anchorX", &DisplayObject::anchorX},
    {"anchorY", &DisplayObject::anchorY},
    {"maskX", &DisplayObject::maskX},
    {"maskY", &DisplayObject::maskY},
    {"maskScaleX", &DisplayObject::maskScaleX},
    {"maskScaleY", &DisplayObject::maskScaleY},
    {"maskRotation", &DisplayObject::maskRotation},
};
}  // namespace

// Looks in the table, then at the size, then in bodyProperties if there is one; false means that
// nobody knows the name and `out` was not set here.
bool DisplayObject::getProperty(std::string_view name, double& out) const {
    if (const auto field = fieldNamed(kProperties, name)) {
        out = this->*field;
        return true;
    }
    if (name == "width")
        out = width();
    else if (name == "height")
        out = height();
    else
        return bodyProperties && bodyProperties->getProperty(name, out);
    return true;
}

// True means the name was recognised, not that the value changed: a width set on an object of zero
// width still returns true.
bool DisplayObject::setProperty(std::string_view name, double value) {
    if (const auto field = fieldNamed(kProperties, name)) {
        this->*field = value;
        return true;
    }
    if (name == "width")
        setWidth(value);
    else if (name == "height")
        setHeight(value);
    else
        return bodyProperties && bodyProperties->setProperty(name, value);
    return true;
}

// ---------------------------------------------------------------------------------------------- Group

Group::~Group() {
    // A child may outlive the group when someone else holds it, and its bare parent pointer would
    // then dangle.
    for (auto& c : children_)
        c->parent_ = nullptr;
}

// Hands the reference to the caller instead of dropping it, so the child survives for reinsertion.
// No event is sent; null means it was not in this group.
std::shared_ptr<DisplayObject> Group::detach(DisplayObject* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    auto kept = std::move(*it);
    children_.erase(it);
    kept->parent_ = nullptr;
    return kept;
}

// Takes the tree apart without finalize events, unlike destroy(). Descendants are marked as
// removed, but the group it is called on is not.
void Group::discardTree() {
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children) {
        c->parent_ = nullptr;
        c->removed_ = true;
        c->removeAllEventListeners();
        if (auto* g = dynamic_cast<Group*>(c.get())) g->discardTree();
    }
    removeAllEventListeners();
}

void Group::insert(const std::shared_ptr<DisplayObject>& child) {
    insert(children_.size(), child);
}

void Group::insert(std::size_t index, const std::shared_ptr<DisplayObject>& child) {
    mv::check(child != nullptr, "ERROR : display : insert - object expected, got nil");
    mv::check(!child->removed_, "ERROR : display : insert - the object was removed");
    // Walks from this group to the root, since putting an ancestor inside its descendant would
    // close a loop that the parent walks never leave.
    for (const DisplayObject* p = this; p; p = p->parent_) {
        mv::check(p != child.get(), "ERROR : display : insert - a group cannot be inserted into itself");
    }
    auto keep = child;  // the old parent may hold the only reference
    if (keep->parent_) keep->parent_->detach(keep.get());
    // Clamped after detaching, because the child may come from this very list. Inserting A at 3 in
    // [A, B, C] first leaves [B, C], so the index becomes 2 and the result is [B, C, A].
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
}

std::ptrdiff_t Group::indexOf(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void Group::remove(std::size_t index) {
    // An index past the end is ignored. The child is finalized for good, not just taken out.
    if (index < children_.size()) children_[index]->removeSelf();
}

// In the group's own coordinates, before its placement. Hidden children count too, so toggling
// visibility does not shift an anchored group.
Bounds Group::childrenBounds() const {
    Bounds b;
    for (const auto& c : children_)
        b.add(c->boundsThrough(c->localTransform()));
    return b;
}

Point Group::anchorOffset() const {
    if (!anchorChildren) return {};
    const Bounds b = childrenBounds();
    if (b.empty()) return {};
    return {b.xMin + anchorX * b.width(), b.yMin + anchorY * b.height()};
}

// Each child is mapped by the full matrix instead of boxing the group first, which keeps the
// result tight. A square of side 10 turned by 45 degrees and back measures 10 this way; a box of
// its box would measure 20.
Bounds Group::boundsThrough(const Affine& toTarget) const {
    Bounds b;
    for (const auto& c : children_)
        b.add(c->boundsThrough(toTarget * c->localTransform()));
    if (b.empty()) b.add(toTarget.apply({}));  // an empty group is a point at its origin
    return b;
}

bool Group::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);
    // Two flags share one number: bit 0 for anchorChildren, bit 1 for the presence of a clip.
    f.add(static_cast<std::uint64_t>(anchorChildren) | static_cast<std::uint64_t>(clip.has_value()) << 1);
    if (clip) {
        for (double v : {clip->xMin, clip->yMin, clip->xMax, clip->yMax})
            f.add(v);
    }
    f.add(static_cast<std::uint64_t>(children_.size()));
    for (const auto& c : children_) {
        c->fingerprintPlacement(f);
        // One descendant that cannot be summed up makes the whole tree above it unsummable.
        if (!c->fingerprint(f)) return false;
    }
    return true;
}

namespace {
// A group of more children than this is not boxed (its box would cost a walk of them all every frame,
// as much as drawing them): the walk goes down into it instead, and boxes its smaller groups (a list's
// cards).
constexpr std::size_t kMostChildrenBoxed = 32;
// An infinite box marks a group whose extent is unknown; draw() then always walks into it.
constexpr double kInf = std::numeric_limits<double>::infinity();

bool unboxed(const Bounds& b) {
    return b.xMax == kInf;
}
}  // namespace

// A box around what the group may draw, in its own coordinates, worked out once per stamp. It may
// be too large, which costs a needless walk, but too small a box would make things vanish.
Bounds Group::drawnBox(std::uint64_t stamp) const {
    if (drawnStamp_ == stamp) return drawnBox_;
    Bounds b;
    if (children_.size() > kMostChildrenBoxed) b = Bounds::of(-kInf, -kInf, kInf, kInf);
    for (const auto& c : children_) {
        if (unboxed(b)) break;
        if (!c->isVisible || c->alpha <= 0) continue;
        const Affine local = c->localTransform();
        if (const Group* g = c->asGroup()) {
            const Bounds inner = g->drawnBox(stamp);
            // An infinite box is passed on as it is, since multiplying infinity by a zero matrix
            // entry gives NaN.
            b.add(unboxed(inner) ? inner : local.mapBounds(inner));
        } else {
            // Strokes reach half their width past the box; a glyph or an edge pixel a little further.
            Bounds own = c->localBox();
            // A stroke of width 4 gives a reach of 6: half the stroke would need 2, and the rest
            // is spare.
            const double reach = c->strokeWidth + 2;
            if (!own.empty())
                own = Bounds::of(own.xMin - reach, own.yMin - reach, own.xMax + reach, own.yMax + reach);
            const Bounds mapped = (local * c->boxTransform()).mapBounds(own);
            // Huge or undefined numbers say nothing of where it draws.
            if (!std::isfinite(mapped.xMin + mapped.xMax + mapped.yMin + mapped.yMax) && !mapped.empty())
                b = Bounds::of(-kInf, -kInf, kInf, kInf);
            else
                b.add(mapped);
        }
    }
    drawnBox_ = b;
    drawnStamp_ = stamp;
    return b;
}

void Group::draw(Renderer& renderer, const Affine& toPixels, float opacity) const {
    // A refused clip returns before anything is drawn and without popClip(); one that was pushed
    // is popped at the end of this method.
    if (clip && !renderer.pushClip(toPixels.mapBounds(*clip))) return;  // nothing of it shows
    auto it = children_.begin();
    // Beneath an object that paints the whole picture opaque, nothing would show.
    if (const DisplayObject* cover = renderer.coverStep(*this)) {
        auto found =
            std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == cover; });
        // If the cover is not a direct child, drawing starts from the first child as usual.
        if (found != children_.end()) {
            for (auto skipped = it; skipped != found; ++skipped)
                renderer.countSkipped();
            it = found;
        }
    }
    for (; it != children_.end(); ++it) {
        const auto& c = *it;
        if (!c->isVisible || c->alpha <= 0) continue;
        const Affine local = toPixels * c->localTransform();
        // Without saving, or with a stamp of 0, no boxes are consulted and each visible group is
        // walked.
        if (const Group* g = c->asGroup(); g && renderer.saving() && renderer.frameStamp() != 0) {
            // A group wholly outside the picture is not walked (a long list's cards beyond its view).
            const Bounds box = g->drawnBox(renderer.frameStamp());
            if (!unboxed(box) && (box.empty() || !renderer.touchesTarget(local.mapBounds(box)))) {
                renderer.countSkipped();
                continue;
            }
        }
        // Opacity multiplies down the tree, so 0.5 inside 0.5 draws at 0.25; an alpha above 1
        // counts as 1.
        const float o = opacity * static_cast<float>(std::min(1.0, c->alpha));
        // The masked path receives the matrix without the box shift that the plain path adds.
        if (c->mask) {
            drawMasked(renderer, *c, local, o);  // platform/Mask.cpp
        } else {
            c->draw(renderer, local * c->boxTransform(), o);
        }
    }
    if (clip) renderer.popClip();
}

// ------------------------------------------------------------------------------------------- Shapes

bool Rect::fingerprint(Fingerprint& f) const {
    if (paint) return false;  // a paint's numbers are its own
    fingerprintCommon(f);
    f.add(w_);
    f.add(h_);
    return true;
}

// Answers yes only when certain. With b or c non-zero the rectangle is turned or skewed, and its
// mapped bounds would claim corners it does not paint.
bool Rect::coversOpaquely(const Affine& m, const Bounds& area) const {
    if (paint || fillColor.a < 1 || m.b != 0 || m.c != 0) return false;
    const Bounds px = m.mapBounds(localBox());
    return px.xMin <= area.xMin && px.yMin <= area.yMin && px.xMax >= area.xMax && px.yMax >= area.yMax;
}

bool RoundedRect::fingerprint(Fingerprint& f) const {
    // Also passes on the refusal for a paint.
    if (!Rect::fingerprint(f)) return false;
    f.add(radius);
    return true;
}

bool Circle::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);
    f.add(radius);
    return true;
}

bool Polygon::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);  // the vertices are fixed when it is made
    return true;
}

bool Line::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);
    for (const Point& p : points_) {
        f.add(p.x);
        f.add(p.y);
    }
    return true;
}

namespace {
Color withOpacity(Color c, float opacity) {
    c.a *= opacity;
    return c;
}

// Expects a closed outline in box coordinates, and fills before stroking so that the stroke lies
// over the fill's edge.
void drawOutline(Renderer& r, const DisplayObject& o, std::span<const Point> outline, const Affine& m,
                 float opacity) {
    if (o.fillColor.a > 0) r.fillPolygon(outline, m, withOpacity(o.fillColor, opacity), o.blendMode);
    if (o.strokeWidth > 0 && o.strokeColor.a > 0) {
        r.strokePath(outline, true, o.strokeWidth, m, withOpacity(o.strokeColor, opacity), o.blendMode);
    }
}

// Counts the edges to the right of the point; an odd number means inside. For (5, 5) in a square
// from 0 to 10, just the edge at x = 10 counts.
bool insidePolygon(std::span<const Point> poly, Point p) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        // A level edge fails the first test, so the division by b.y - a.y never meets zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Points on an arc, angles in radians, y down.
void arc(std::vector<Point>& out, Point centre, double radius, double from, double to, int steps) {
    // Both ends are included, giving steps + 1 points.
    for (int i = 0; i <= steps; ++i) {
        const double t = from + (to - from) * i / steps;
        out.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
}

int arcSteps(double radius) {
    // A radius of 20 gives 10 steps; small corners keep at least 4 and large ones stop at 24.
    return std::clamp(static_cast<int>(radius / 2), 4, 24);
}
}  // namespace

void Rect::draw(Renderer& r, const Affine& m, float opacity) const {
    const Bounds box = localBox();
    // A paint replaces the plain fill, and the fill colour is then not used.
    if (paint) {
        paint->fill(r, box, m, opacity, blendMode);  // platform/Fills.cpp
    } else if (fillColor.a > 0) {
        r.fillRect(box, m, withOpacity(fillColor, opacity), blendMode);
    }
    if (strokeWidth > 0 && strokeColor.a > 0) {
        const Point outline[] = {{0, 0}, {w_, 0}, {w_, h_}, {0, h_}};
        r.strokePath(outline, true, strokeWidth, m, withOpacity(strokeColor, opacity), blendMode);
    }
}

std::vector<Point> RoundedRect::outline() const {
    // At most half the shorter side, or the corners would overlap: 100 by 40 with radius 30 is
    // drawn with 20.
    const double rad = std::clamp(radius, 0.0, std::min(w_, h_) / 2);
    std::vector<Point> out;
    if (rad <= 0) return {{0, 0}, {w_, 0}, {w_, h_}, {0, h_}};
    const int n = arcSteps(rad);
    // Goes round from the top right corner, clockwise on screen as y points down. The straight
    // sides arise from joining one arc's end to the next one's start.
    arc(out, {w_ - rad, rad}, rad, -M_PI / 2, 0, n);
    arc(out, {w_ - rad, h_ - rad}, rad, 0, M_PI / 2, n);
    arc(out, {rad, h_ - rad}, rad, M_PI / 2, M_PI, n);
    arc(out, {rad, rad}, rad, M_PI, 3 * M_PI / 2, n);
    return out;
}

bool RoundedRect::hitTest(Point p) const {
    if (!localBox().contains(p)) return false;
    const double rad = std::clamp(radius, 0.0, std::min(w_, h_) / 2);
    // Outside only in a corner square, beyond the corner's circle.
    const double cx = std::clamp(p.x, rad, w_ - rad), cy = std::clamp(p.y, rad, h_ - rad);
    // The clamped point is the nearest one of the inner rectangle. At 100 by 40 with radius 10,
    // (2, 2) is 11.3 from (10, 10) and misses, while (50, 2) is 8 from (50, 10) and hits.
    return std::hypot(p.x - cx, p.y - cy) <= rad;
}

void RoundedRect::draw(Renderer& r, const Affine& m, float opacity) const {
    const auto o = outline();
    drawOutline(r, *this, o, m, opacity);
}

std::vector<Point> Circle::outline() const {
    std::vector<Point> out;
    const int n = std::clamp(static_cast<int>(radius * 1.5), 12, 96);
    // Stops one step short of the full turn, because the closed path adds the last side. Radius 20
    // gives 30 points 12 degrees apart, ending at 348.
    arc(out, {}, radius, 0, 2 * M_PI * (n - 1) / n, n - 1);
    return out;
}

bool Circle::hitTest(Point p) const {
    // Tests the true circle around the origin, not the drawn polygon.
    return std::hypot(p.x, p.y) <= radius;
}

void Circle::draw(Renderer& r, const Affine& m, float opacity) const {
    const auto o = outline();
    drawOutline(r, *this, o, m, opacity);
}

Polygon::Polygon(std::span<const double> flat) {
    // A trailing number without a partner is dropped.
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
        vertices_.push_back({flat[i], flat[i + 1]});
    Bounds b;
    for (const auto& v : vertices_)
        b.add(v);
    // Vertices are moved so that the middle of their box is the origin: (0, 0), (10, 0), (10, 20)
    // become (-5, -10), (5, -10), (5, 10). The object's x and y are not set from them.
    const Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    for (auto& v : vertices_)
        v = {v.x - centre.x, v.y - centre.y};
    for (const auto& v : vertices_)
        box_.add(v);
}

bool Polygon::hitTest(Point p) const {
    return vertices_.size() >= 3 && insidePolygon(vertices_, p);
}

void Polygon::draw(Renderer& r, const Affine& m, float opacity) const {
    if (vertices_.size() >= 3) drawOutline(r, *this, vertices_, m, opacity);
}

// The first point becomes the object's position, and the points are stored relative to it.
Line::Line(double x1, double y1, double x2, double y2) : first_{x1, y1} {
    x = x1;
    y = y1;
    strokeWidth = 1;
    points_ = {{0, 0}, {x2 - x1, y2 - y1}};
}

void Line::append(double px, double py) {
    // Measured from the original start rather than x and y, so moving the line does not alter how
    // new points are read. After Line(10, 10, 30, 10), appending (30, 50) stores (20, 40).
    points_.push_back({px - first_.x, py - first_.y});
}

Bounds Line::localBox() const {
    Bounds b;
    for (const auto& p : points_)
        b.add(p);
    return b;
}

bool Line::hitTest(Point p) const {
    // Half the stroke on either side, but never less than half a unit, so a hairline can still be
    // hit.
    const double reach = std::max(strokeWidth, 1.0) / 2;
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        const Point a = points_[i], b = points_[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // Finds the nearest place on the segment, held between its ends. A segment of no length
        // uses its start, which avoids dividing by zero.
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        if (std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) <= reach) return true;
    }
    return false;
}

void Line::draw(Renderer& r, const Affine& m, float opacity) const {
    if (strokeWidth > 0 && strokeColor.a > 0) {
        // The path stays open, so the last point is not joined to the first, and there is no fill.
        r.strokePath(points_, false, strokeWidth, m, withOpacity(strokeColor, opacity), blendMode);
    }
}

}  // namespace platform
