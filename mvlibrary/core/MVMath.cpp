/*
 * Computes plane geometry, weighted and averaged random draws, vector rotation, bit sets and a
 * prime table. The distance functions build on each other: a rectangle is measured as a box, a box
 * as four segments, and a segment by projecting the point on its line and clamping the result. The
 * bit functions share one range check in `bitValue`, and the two-operand ones go through
 * `modifyBit`. Random draws take their generator from the caller, and the only stored data is the
 * prime table built at compile time. Loading the module publishes a few of these to scripts.
 */
#include "mvlibrary/core/MVMath.h"

#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary::math {

namespace {

Point minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}

constexpr bool isPrime(int n) {
    if (n < 2) return false;
    // A composite number has a divisor no greater than its square root, so the search may end
    // there: 9 is caught at d = 3, and 7 passes after d = 2.
    for (int d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

constexpr std::array<int, kNextPrimeCount> makeNextPrimes() {
    std::array<int, kNextPrimeCount> out{};
    for (int i = 0; i < kNextPrimeCount; ++i) {
        // Starting at i + 1 makes the result strictly greater than the index: index 0 gives 2,
        // index 2 gives 3, index 7 gives 11.
        int p = i + 1;
        while (!isPrime(p))
            ++p;
        out[static_cast<std::size_t>(i)] = p;
    }
    return out;
}
constexpr auto kNextPrimes = makeNextPrimes();

Bits bitValue(int i) {
    mv::check(i >= 1 && i <= 64, "MVMath : bit index out of range");
    // The check above has to come first, since shifting a 64-bit value by a negative count or by
    // 64 or more is undefined. Bit 1 gives 1, bit 4 gives 8.
    return Bits{1} << (i - 1);
}

}  // namespace

double distanceBetweenTwoPoints(Point p1, Point p2) {
    return std::hypot(p2.x - p1.x, p2.y - p1.y);
}

// Writes p - t1 as u * (t3 - t1) + v * (t2 - t1); p is inside when neither weight is negative and
// their sum is at most 1. With corners (0,0), (4,0), (0,4) and p = (1,1), the denominator is 256
// and u = v = 64 / 256 = 0.25, so p is inside.
bool pPointInTriangle(Point p, Point t1, Point t2, Point t3) {
    const Point e0 = minus(t3, t1), e1 = minus(t2, t1), e2 = minus(p, t1);
    const double d00 = dot(e0, e0), d01 = dot(e0, e1), d02 = dot(e0, e2), d11 = dot(e1, e1),
                 d12 = dot(e1, e2);
    const double denominator = d00 * d11 - d01 * d01;
    // Zero means that the corners lie on one line or coincide; leaving here avoids a division by
    // zero.
    if (denominator == 0) return false;
    const double u = (d11 * d02 - d01 * d12) / denominator;
    const double v = (d00 * d12 - d01 * d02) / denominator;
    return u >= 0 && v >= 0 && u + v <= 1;
}

bool pPointInRect(Point p, Point r1, Point r2, Point r3, Point r4) {
    // With corners given around the rectangle the first two triangles cover it; in reading order
    // the first and third do. The remaining triangle lies within the rectangle in both cases, so
    // it adds no outside point.
    return pPointInTriangle(p, r1, r2, r3) || pPointInTriangle(p, r1, r3, r4) ||
           pPointInTriangle(p, r2, r3, r4);
}

bool pPointInCircle(Point p, Point c, double r) {
    const Point d = minus(p, c);
    // Comparing squares spares the square root.
    return dot(d, d) < r * r;
}

// The result is not limited to 0..1: for p1 = (0,0), p2 = (10,0) and p = (15,3) it is 150 / 100 =
// 1.5, beyond p2. `closestPointOnLineSegment` clamps that to 1 and so answers (10,0).
double closestPointOnLineU(Point p, Point p1, Point p2) {
    const Point d = minus(p2, p1);
    const double lengthSquared = dot(d, d);
    if (lengthSquared == 0) return 0;
    return dot(minus(p, p1), d) / lengthSquared;
}

Point closestPointOnLineSegment(Point p, Point p1, Point p2) {
    const double u = std::clamp(closestPointOnLineU(p, p1, p2), 0.0, 1.0);
    return {p1.x + u * (p2.x - p1.x), p1.y + u * (p2.y - p1.y)};
}

double distanceToLineSegment(Point p, Point p1, Point p2) {
    return distanceBetweenTwoPoints(p, closestPointOnLineSegment(p, p1, p2));
}

// The pairs A-D and B-C are diagonals and are left out. A point inside the box gets its distance
// to the nearest side, not 0.
double distanceToBox(Point p, Point a, Point b, Point c, Point d) {
    return std::min({distanceToLineSegment(p, a, b), distanceToLineSegment(p, c, d),
                     distanceToLineSegment(p, a, c), distanceToLineSegment(p, b, d)});
}

double distanceToRect(Point p, const Rect& r) {
    // v1..v4 run clockwise, so the box's bottom-left corner is v4 and its bottom-right v3.
    return distanceToBox(p, r.v1, r.v2, r.v4, r.v3);
}

bool rectIntersectsRect(const Rect& r1, const Rect& r2) {
    // Two rectangles miss each other only if one ends before the other starts on some axis. This
    // relies on left <= right and top <= bottom in both.
    return !(r1.right < r2.left || r2.right < r1.left || r1.bottom < r2.top || r2.bottom < r1.top);
}

Rect getObjectRect(const platform::DisplayObject& object) {
    const platform::Point origin = object.localToContent(0, 0);
    return getObjectRect({origin.x, origin.y}, object.contentWidth(), object.contentHeight());
}

// An origin of (100,50) with size 40 by 20 gives left 80, right 120, top 40, bottom 60.
// `distanceToRect` depends on the clockwise order of the corners set here.
Rect getObjectRect(Point contentOrigin, double contentWidth, double contentHeight) {
    Rect r;
    r.left = contentOrigin.x - contentWidth / 2;
    r.right = contentOrigin.x + contentWidth / 2;
    r.top = contentOrigin.y - contentHeight / 2;
    r.bottom = contentOrigin.y + contentHeight / 2;
    r.v1 = {r.left, r.top};
    r.v2 = {r.right, r.top};
    r.v3 = {r.right, r.bottom};
    r.v4 = {r.left, r.bottom};
    return r;
}

double normalRandom(double initial, double final, platform::Random& random, int count) {
    // Keeps the division below from dividing by zero. The larger the count, the closer the mean
    // gathers around the midpoint of the interval.
    if (count < 1) count = 1;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += initial + random.next() * (final - initial);
    return sum / count;
}

// Adds up the positive weights, then walks the list, using up a random share of that total. With
// weights 1 and 3 and a draw of 0.5, r starts at 2, the first entry leaves 1, and the second is
// chosen as 3 >= 1.
Value drawNumberFromDistribution(const TablePtr& distribution, platform::Random& random) {
    if (!distribution) return {};
    double total = 0;
    for (const auto& entry : distribution->items()) {
        if (entry.isTable()) total += std::max(0.0, entry.table()->number("freq"));
    }
    if (!(total > 0)) return {};
    double r = random.next() * total;
    Value lastChosen;
    for (const auto& entry : distribution->items()) {
        if (!entry.isTable()) continue;
        const double freq = entry.table()->number("freq");
        // Without this test an entry of weight 0 would be chosen when r is exactly 0.
        if (freq > 0) {
            if (freq >= r) return entry.table()->get("number");
            lastChosen = entry.table()->get("number");
        }
        // Negative weights count as 0 here just as in the total, so both passes agree.
        r -= std::max(0.0, freq);
    }
    // Rounding can leave r a hair above the last weight: that draw belongs to the last entry.
    return lastChosen;
}

Point drawPointOnElipsis(double a, double b, double angleStart, double angleVar, double fi,
                         platform::Random& random) {
    // t is the ellipse's parameter, not the polar angle of the point, so even draws of t are not
    // evenly spaced along the curve unless a equals b.
    const double t = angleStart + random.next() * angleVar;
    return {a * std::cos(t) * std::cos(fi) - b * std::sin(t) * std::sin(fi),
            a * std::cos(t) * std::sin(fi) + b * std::sin(t) * std::cos(fi)};
}

double vectorNorm(Point v) {
    return std::hypot(v.x, v.y);
}

Point& normalizeVector(Point& v) {
    const double n = vectorNorm(v);
    if (n > 0) {
        v.x /= n;
        v.y /= n;
    }
    return v;
}

Point& rotateVector(Point& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Both coordinates are computed from the old vector before it is overwritten. Turning (1,0) by
    // a quarter turn gives (0,1), which is clockwise on a screen whose y grows downwards.
    v = {c * v.x - s * v.y, s * v.x + c * v.y};
    return v;
}

// The record must not be null; the script binding below checks for a table before calling.
TablePtr rotateVector(const TablePtr& v, double angle) {
    Point p{v->number("x"), v->number("y")};
    rotateVector(p, angle);
    v->set("x", p.x);
    v->set("y", p.y);
    return v;
}

// The first flag is bit 1: {true, false, true} gives 1 + 4 = 5. Only a true flag reaches the range
// check, so false ones past position 64 are ignored.
Bits bitMask(std::initializer_list<bool> bits) {
    Bits out = 0;
    int i = 1;
    for (bool b : bits) {
        if (b) out |= bitValue(i);
        ++i;
    }
    return out;
}

Bits bitMask(std::span<const Value> values) {
    Bits out = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == Value(true)) out |= bitValue(static_cast<int>(i + 1));
    }
    return out;
}

bool getBit(Bits bits, int i) {
    return (bits & bitValue(i)) != 0;
}

Bits modifyBit(const std::function<int(int, bool)>& f, Bits bits, int i, bool val) {
    const int old = getBit(bits, i) ? 1 : 0;
    // Any nonzero answer sets the bit. For bits = 5, setting bit 2 gives 7 and clearing bit 1
    // gives 4.
    return f(old, val) != 0 ? (bits | bitValue(i)) : (bits & ~bitValue(i));
}

Bits setBit(Bits bits, int i, bool val) {
    return modifyBit([](int, bool v) { return v ? 1 : 0; }, bits, i, val);
}
Bits andBit(Bits bits, int i, bool val) {
    return modifyBit([](int old, bool v) { return old == 1 && v ? 1 : 0; }, bits, i, val);
}
Bits orBit(Bits bits, int i, bool val) {
    return modifyBit([](int old, bool v) { return old == 1 || v ? 1 : 0; }, bits, i, val);
}
Bits xandBit(Bits bits, int i, bool val) {
    // Set when the old bit and `val` are equal; `xorBit` is the exact opposite.
    return modifyBit([](int old, bool v) { return (old == 1) == v ? 1 : 0; }, bits, i, val);
}
Bits xorBit(Bits bits, int i, bool val) {
    return modifyBit([](int old, bool v) { return (old == 1) != v ? 1 : 0; }, bits, i, val);
}

std::vector<std::pair<int, bool>> bitRange(Bits bits, const Value& firstIndex, const Value& lastIndex) {
    // A lone bound is the upper one: `bitRange(5, 3)` lists 1 true, 2 false, 3 true. That is why a
    // lone bound of the wrong type is reported as lastIndex.
    const bool single = lastIndex.isNil() && !firstIndex.isNil();
    const Value& last = single ? firstIndex : lastIndex;
    if (!single && !firstIndex.isNumber()) {
        throw mv::Error(
            "MVMath : bitRange : ERROR : type error in argument firstIndex : expected number, got " +
            util::injectiveToString(firstIndex) + " instead.");
    }
    if (!last.isNumber()) {
        throw mv::Error(
            "MVMath : bitRange : ERROR : type error in argument lastIndex : expected number, got " +
            util::injectiveToString(last) + " instead.");
    }
    // Bounds far outside the 64 bits are clamped before they become integers.
    auto index = [](double d) {
        // NaN passes through a clamp unchanged and, like a huge double, has no defined conversion
        // to int, so it is handled first.
        return std::isnan(d) ? 0 : static_cast<int>(std::clamp(std::floor(d), -1e6, 1e6));
    };
    const int to = index(last.number());
    const int from = single ? 1 : index(firstIndex.number());
    if (!single && from > to) {
        throw mv::Error("MVMath : bitRange : ERROR : index interval [" + std::to_string(from) + "," +
                        std::to_string(to) + "] is empty.");
    }
    std::vector<std::pair<int, bool>> out;
    // Clipping to 1..64 comes after the empty-interval test, so 70 to 80 is accepted and gives an
    // empty list.
    for (int i = std::max(from, 1); i <= std::min(to, 64); ++i)
        out.emplace_back(i, getBit(bits, i));
    return out;
}

int nextPrime(int index) {
    mv::check(index >= 0 && index < kNextPrimeCount, "MVMath : nextPrime - index out of range");
    return kNextPrimes[static_cast<std::size_t>(index)];
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVMath", [](platform::Engine& engine) {
    mv::Table& g = engine.globals();
    g.set("kRadiansToDegrees", kRadiansToDegrees);
    g.set("kDegreesToRadians", kDegreesToRadians);
    // Scripts get `nextPrime` as a table indexed from 0, not as a function.
    auto primes = mv::table();
    for (int i = 0; i < kNextPrimeCount; ++i)
        primes->set(i, kNextPrimes[static_cast<std::size_t>(i)]);
    g.set("nextPrime", primes);
    g.set("rotateVector", Value([](mv::Args a) -> Value {
              const Value& v = mv::arg(a, 0);
              mv::check(v.isTable(), "rotateVector - vector expected");
              return rotateVector(v.table(), mv::arg(a, 1).numberOr(0));
          }));
    // The closure keeps a plain pointer, so it must not be called once the engine's generator is
    // gone.
    platform::Random* random = &engine.random();
    g.set("drawNumberFromDistribution", Value([random](mv::Args a) -> Value {
              return drawNumberFromDistribution(mv::arg(a, 0).tableOr(nullptr), *random);
          }));
    return Value();
});
}  // namespace

}  // namespace mvlibrary::math
