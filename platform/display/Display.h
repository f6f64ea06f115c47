#pragma once
// The display tree. A parent group owns its children (shared_ptr); a child knows its parent by a
// plain pointer that is cleared when it leaves. Objects are created by the engine's display factory
// and always live inside a group (the stage at the root) until removeSelf destroys them.
//
// Coordinates: content units, x right, y down, rotation in degrees clockwise. An object's local
// coordinates have its anchor point at the origin; its transform to its parent is: scale, rotate,
// move to (x, y). Its own box (a rect: 0,0 .. w,h) is shifted so that the anchor point (anchorX,
// anchorY as fractions of the box) lies on the origin. A group's local coordinates are its
// children's; it ignores its anchor unless anchorChildren is set, when the anchor applies to the
// joint bounds of its children (they all shift together).

#include "platform/core/Events.h"
#include "platform/core/Geometry.h"
#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

class Group;
class Renderer;
class Mask;
class Paint;

// Colour components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};
// 1 to 4 components: grey; grey and alpha; red, green, blue; red, green, blue, alpha.
// Other counts leave `fallback`.
Color colorFrom(std::span<const double> components, Color fallback = {});

enum class BlendMode { Normal, Additive };

// A 64-bit digest of what an object and its children would draw, for pictures kept while they
// stay the same (masked objects, shadowed texts): any change of a number, colour, text or texture
// that shows changes it.
class Fingerprint {
public:
    void add(std::uint64_t v) {
        // splitmix64 over the running value: well mixed, and cheap next to any drawing.
        std::uint64_t z = (value_ ^ v) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        value_ = z ^ (z >> 31);
    }
    void add(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(std::string_view s);
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0x84222325cbf29ce4ull;
};

class DisplayObject : public mv::Object, public EventDispatcher, public PropertyTarget {
public:
    DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;
    ~DisplayObject() override;
    std::string_view typeName() const override { return "DisplayObject"; }

    double x = 0, y = 0;
    double xScale = 1, yScale = 1;  // negative mirrors
    double rotation = 0;            // degrees, clockwise
    double alpha = 1;
    double anchorX = 0.5, anchorY = 0.5;
    bool isVisible = true;
    // Takes touches even while invisible or transparent.
    bool isHitTestable = false;
    BlendMode blendMode = BlendMode::Normal;

    // A bitmap mask (platform/Mask.h): centred on (maskX, maskY) of the object's local coordinates,
    // scaled and rotated (degrees) about that point. Null: no mask.
    std::shared_ptr<Mask> mask;
    double maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1, maskRotation = 0;

    // Fill colour (a tint on images and texts), stroke colour and width.
    Color fillColor;
    Color strokeColor;
    double strokeWidth = 0;
    void setFillColor(std::initializer_list<double> components);
    void setFillColor(double r, double g, double b, double a = 1) {
        fillColor = Color{float(r), float(g), float(b), float(a)};
    }
    void setStrokeColor(std::initializer_list<double> components);
    void setStrokeColor(double r, double g, double b, double a = 1) {
        strokeColor = Color{float(r), float(g), float(b), float(a)};
    }

    // The group this object is in; null before insertion and once removed.
    Group* parent() const { return parent_; }
    // True once removeSelf ran (on it or an ancestor): the object is dead and draws nothing.
    bool removed() const { return removed_; }
    bool alive() const override { return !removed_; }
    // True while the object hangs under a stage.
    bool onStage() const;

    // Size of the object's own box, scale not applied. Rects, rounded rects and images resize
    // when written; other kinds scale themselves so that their box fits the new size.
    virtual double width() const { return localBox().width(); }
    virtual double height() const { return localBox().height(); }
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    // Bounds in content coordinates (axis-aligned, after every transform up to the stage).
    Bounds contentBounds() const;
    double contentWidth() const { return contentBounds().width(); }
    double contentHeight() const { return contentBounds().height(); }
    Point localToContent(double lx, double ly) const { return contentTransform().apply({lx, ly}); }
    // Answers {0, 0} when the object is scaled to nothing.
    Point contentToLocal(double cx, double cy) const { return contentTransform().inverse().apply({cx, cy}); }

    // Local coordinates to the parent's, and to content coordinates.
    Affine localTransform() const;
    Affine contentTransform() const;
    // Box coordinates to local ones: the anchor shift (identity for groups).
    virtual Affine boxTransform() const;

    // Moves the object above / below its siblings.
    void toFront();
    void toBack();

    // Detaches the object and destroys it with its children: each gets a "finalize" event
    // (children before their group), then loses its listeners and children. The stage stays.
    void removeSelf();

    // PropertyTarget: x, y, xScale, yScale, rotation, alpha, anchorX, anchorY, width, height, maskX,
    // maskY, maskScaleX, maskScaleY, maskRotation; any other name goes to `bodyProperties` when the
    // object has a physics body (its velocity "vx", "vy").
    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;
    // Set by the physics world while the object has a body.
    PropertyTarget* bodyProperties = nullptr;

    // Whether this object takes touches: visible and not transparent, or hit-testable.
    bool takesTouches() const { return (isVisible && alpha > 0) || isHitTestable; }

    // The object's own box before the anchor shift (a rect: 0,0 .. w,h).
    virtual Bounds localBox() const { return Bounds::of(0, 0, 0, 0); }
    // Where the anchor puts the origin, in box coordinates.
    virtual Point anchorOffset() const;
    // Whether a point in box coordinates lies on the object. Groups answer false: they are hit
    // through their children.
    virtual bool hitTest(Point box) const { return localBox().contains(box); }
    // Whether a content point lies on the object (its own shape, not its children).
    bool hitsContentPoint(Point content) const;

    // Draws the object; `toPixels` maps its box coordinates to pixels, `opacity` includes its own
    // alpha and its parents'. Every kind of object, including those that later code adds, draws here.
    virtual void draw(Renderer& renderer, const Affine& toPixels, float opacity) const {}

    // Bounds of the object when its local coordinates are mapped by `toTarget`.
    virtual Bounds boundsThrough(const Affine& toTarget) const;

    // Adds what the object (and its children) would draw to `f`, wherever it is put; false when it
    // cannot say (a kind that changes on its own, or one that does not know), so that nothing of it
    // is kept as a picture. Its own place (below) is its parent's to add.
    virtual bool fingerprint(Fingerprint& f) const { return false; }
    // Adds the object's place in its parent: position, scale, turn, alpha and visibility.
    void fingerprintPlacement(Fingerprint& f) const;
    // Whether drawing the object through `toPixels` at full opacity paints every pixel of `area`
    // (pixels) opaque, so that nothing drawn before it there can show.
    virtual bool coversOpaquely(const Affine& toPixels, const Bounds& area) const { return false; }
    // This object as a group, or null (cheaper than a cast on every frame).
    virtual const Group* asGroup() const { return nullptr; }

    std::shared_ptr<DisplayObject> self() {
        return std::static_pointer_cast<DisplayObject>(shared_from_this());
    }

protected:
    // The fields every object draws by apart from its place, for the kinds' own fingerprints.
    void fingerprintCommon(Fingerprint& f) const;

private:
    friend class Group;
    void destroy();

    Group* parent_ = nullptr;
    bool removed_ = false;
};

class Group : public DisplayObject {
public:
    std::string_view typeName() const override { return "Group"; }
    ~Group() override;

    // The group's anchor applies to the joint bounds of its children.
    bool anchorChildren = false;
    // A clip rectangle in the group's own coordinates: its children draw, and take touches, only inside
    // it (a turned group clips to the rectangle's box on the picture). One rectangle of the renderer,
    // so it costs nothing like a mask of the same size. Bounds are not clipped.
    std::optional<Bounds> clip;

    // On top, or at `index` (0 = bottom; clamped). An object that is in a group already moves.
    void insert(const std::shared_ptr<DisplayObject>& child);
    void insert(std::size_t index, const std::shared_ptr<DisplayObject>& child);
    std::size_t numChildren() const { return children_.size(); }
    // The child at `index` (0 = bottom), or null.
    std::shared_ptr<DisplayObject> child(std::size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    // Position of `child`, or -1.
    std::ptrdiff_t indexOf(const DisplayObject* child) const;
    // Removes and destroys, as child->removeSelf().
    void remove(std::size_t index);

    // Joint bounds of the children in the group's own coordinates (invisible children included).
    Bounds childrenBounds() const;
    Bounds localBox() const override { return childrenBounds(); }
    Point anchorOffset() const override;
    Affine boxTransform() const override { return {}; }
    bool hitTest(Point) const override { return false; }
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    Bounds boundsThrough(const Affine& toTarget) const override;
    bool fingerprint(Fingerprint& f) const override;
    const Group* asGroup() const override { return this; }
    // Where the visible children draw, in the group's own coordinates, worked out once per drawn
    // frame (`stamp`); a little larger than their boxes, for strokes and glyphs past them.
    Bounds drawnBox(std::uint64_t stamp) const;

    // A copy of the child list, for walking while listeners may change the group.
    std::vector<std::shared_ptr<DisplayObject>> children() const { return children_; }
    // The child list itself, bottom first, for walks that change nothing (drawing).
    const std::vector<std::shared_ptr<DisplayObject>>& drawOrder() const { return children_; }

    // The stage: the root group of an engine.
    bool isStage() const { return isStage_; }

private:
    friend class DisplayObject;
    friend class Engine;
    std::shared_ptr<DisplayObject> detach(DisplayObject* child);
    // Drops the whole tree without finalize events (the engine shutting down).
    void discardTree();

    std::vector<std::shared_ptr<DisplayObject>> children_;
    bool isStage_ = false;
    mutable Bounds drawnBox_;
    mutable std::uint64_t drawnStamp_ = 0;
};

class Rect : public DisplayObject {
public:
    Rect(double w, double h) : w_(w), h_(h) {}
    std::string_view typeName() const override { return "Rect"; }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setWidth(double w) override { w_ = w; }
    void setHeight(double h) override { h_ = h; }
    Bounds localBox() const override { return Bounds::of(0, 0, w_, h_); }
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    bool coversOpaquely(const Affine& toPixels, const Bounds& area) const override;

    // A gradient or image fill (platform/Fills.h) drawn instead of the fill colour; null: the colour.
    std::shared_ptr<Paint> paint;
    // Adds the paint's numeric properties with the prefix "fill": fillX, fillY, fillScaleX, fillScaleY.
    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;

protected:
    double w_, h_;
};

class RoundedRect : public Rect {
public:
    RoundedRect(double w, double h, double radius) : Rect(w, h), radius(radius) {}
    std::string_view typeName() const override { return "RoundedRect"; }
    double radius;
    bool hitTest(Point local) const override;
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    bool coversOpaquely(const Affine&, const Bounds&) const override { return false; }
    // The outline in box coordinates.
    std::vector<Point> outline() const;
};

class Circle : public DisplayObject {
public:
    explicit Circle(double radius) : radius(radius) {}
    std::string_view typeName() const override { return "Circle"; }
    double radius;
    Bounds localBox() const override { return Bounds::of(-radius, -radius, radius, radius); }
    bool hitTest(Point local) const override;
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    std::vector<Point> outline() const;
};

// A closed polygon from a flat vertex list {x1, y1, x2, y2, ...}; the vertices are moved so that the
// centre of their bounds is the polygon's origin.
class Polygon : public DisplayObject {
public:
    explicit Polygon(std::span<const double> flatVertices);
    std::string_view typeName() const override { return "Polygon"; }
    Bounds localBox() const override { return box_; }
    bool hitTest(Point local) const override;
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    const std::vector<Point>& vertices() const { return vertices_; }

private:
    std::vector<Point> vertices_;
    Bounds box_;
};

// An open polyline starting at its origin (the first point); anchors do not apply. Drawn with the
// stroke colour and width (default white, 1).
class Line : public DisplayObject {
public:
    Line(double x1, double y1, double x2, double y2);
    std::string_view typeName() const override { return "Line"; }
    // A further point, in the same coordinates as the first two.
    void append(double px, double py);
    Bounds localBox() const override;
    Point anchorOffset() const override { return {}; }
    bool hitTest(Point local) const override;
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    const std::vector<Point>& points() const { return points_; }

private:
    Point first_;
    std::vector<Point> points_;  // relative to the first point
};

}  // namespace platform
