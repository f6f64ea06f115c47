#pragma once
// Points, axis-aligned bounds and 2D affine transforms in content units (x right, y down,
// angles in degrees clockwise).

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

struct Point {
    double x = 0, y = 0;
};

struct Bounds {
    double xMin = std::numeric_limits<double>::infinity(), yMin = xMin;
    double xMax = -std::numeric_limits<double>::infinity(), yMax = xMax;

    static Bounds of(double x0, double y0, double x1, double y1) {
        Bounds b;
        b.add(Point{x0, y0});
        b.add(Point{x1, y1});
        return b;
    }
    bool empty() const { return xMin > xMax || yMin > yMax; }
    double width() const { return empty() ? 0 : xMax - xMin; }
    double height() const { return empty() ? 0 : yMax - yMin; }
    void add(Point p) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    void add(const Bounds& b) {
        if (b.empty()) return;
        add(Point{b.xMin, b.yMin});
        add(Point{b.xMax, b.yMax});
    }
    bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

// | a c tx |
// | b d ty |   maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotate(double degrees) {
        if (degrees == 0) return {};
        const double r = degrees * (M_PI / 180.0);
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // Position, rotation, scale, then a shift of the object's own origin: the display object's transform.
    static Affine compose(double x, double y, double degrees, double sx, double sy, double ox, double oy) {
        const Affine r = rotate(degrees);
        Affine m{r.a * sx, r.b * sx, r.c * sy, r.d * sy, x, y};
        m.tx += m.a * -ox + m.c * -oy;
        m.ty += m.b * -ox + m.d * -oy;
        return m;
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ o: apply o first.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    double determinant() const { return a * d - b * c; }
    // False when the transform squashes everything onto a line or a point.
    bool invertible() const { return std::abs(determinant()) > 1e-12; }
    Affine inverse() const {
        const double det = determinant();
        if (std::abs(det) <= 1e-12) return {0, 0, 0, 0, 0, 0};
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // The bounds of a rectangle after the transform.
    Bounds mapBounds(const Bounds& r) const {
        Bounds out;
        if (r.empty()) return out;
        out.add(apply(Point{r.xMin, r.yMin}));
        out.add(apply(Point{r.xMax, r.yMin}));
        out.add(apply(Point{r.xMin, r.yMax}));
        out.add(apply(Point{r.xMax, r.yMax}));
        return out;
    }
};

}  // namespace platform
