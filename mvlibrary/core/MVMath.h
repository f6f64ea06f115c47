#pragma once
// Plane geometry, random draws, vectors, a prime table and bit sets. Loading the module puts the
// constants, `nextPrime`, `rotateVector` and `drawNumberFromDistribution` among the engine's globals;
// C++ callers use the functions below.

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/time/Clock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace mvlibrary::math {

using mv::TablePtr;
using mv::Value;

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Corners clockwise from the top-left, on a screen whose y grows downwards.
struct Rect {
    double left = 0, right = 0, top = 0, bottom = 0;
    Point v1, v2, v3, v4;  // (left, top), (right, top), (right, bottom), (left, bottom)
};

inline constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;
inline constexpr double kDegreesToRadians = std::numbers::pi / 180.0;

double distanceBetweenTwoPoints(Point p1, Point p2);
// Edges and corners included; a degenerate (flat) triangle holds no point.
bool pPointInTriangle(Point p, Point t1, Point t2, Point t3);
// Inside one of the triangles (r1, r2, r3), (r1, r3, r4), (r2, r3, r4): a rectangle whether its
// corners are given around it or in reading order.
bool pPointInRect(Point p, Point r1, Point r2, Point r3, Point r4);
// Strictly inside.
bool pPointInCircle(Point p, Point c, double r);
// The parameter of the point of the line p1-p2 nearest to p; 0 (the point p1) when p1 and p2 coincide.
double closestPointOnLineU(Point p, Point p1, Point p2);
Point closestPointOnLineSegment(Point p, Point p1, Point p2);
double distanceToLineSegment(Point p, Point p1, Point p2);
// The least distance to the sides AB, CD, AC and BD of a box with corners A top-left, B top-right,
// C bottom-left, D bottom-right.
double distanceToBox(Point p, Point a, Point b, Point c, Point d);
// The least distance to the rectangle's four sides.
double distanceToRect(Point p, const Rect& r);
// Touching edges count as overlap.
bool rectIntersectsRect(const Rect& r1, const Rect& r2);
// The rectangle of a display object: centred on the content position of its local origin.
Rect getObjectRect(Point contentOrigin, double contentWidth, double contentHeight);
Rect getObjectRect(const platform::DisplayObject& object);

// The mean of `count` uniform draws between `initial` and `final`.
double normalRandom(double initial, double final, platform::Random& random, int count = 25);
// The `number` of one entry of a list of {number, freq} drawn by weight; nil when every weight is 0.
Value drawNumberFromDistribution(const TablePtr& distribution, platform::Random& random);
// A random point of the ellipse of semi-axes a and b turned by `fi`, at a parameter drawn between
// `angleStart` and `angleStart + angleVar` (radians).
Point drawPointOnElipsis(double a, double b, double angleStart, double angleVar, double fi,
                         platform::Random& random);

double vectorNorm(Point v);
// Divides by the length, in place; a zero vector stays as it is.
Point& normalizeVector(Point& v);
// Rotates in place by `angle` radians.
Point& rotateVector(Point& v, double angle);
// The same on a record {x, y}, in place; answers the record.
TablePtr rotateVector(const TablePtr& v, double angle);

// Bit sets: bit i (from 1) has the value 2^(i-1).
using Bits = std::uint64_t;
Bits bitMask(std::initializer_list<bool> bits);
// Bit i is set when the i-th value is exactly true.
Bits bitMask(std::span<const Value> values);
bool getBit(Bits bits, int i);
// Bit i replaced by f(old bit as 0 or 1, val), every other bit unchanged.
Bits modifyBit(const std::function<int(int oldBit, bool val)>& f, Bits bits, int i, bool val);
Bits setBit(Bits bits, int i, bool val);
Bits andBit(Bits bits, int i, bool val);
Bits orBit(Bits bits, int i, bool val);
Bits xandBit(Bits bits, int i, bool val);
Bits xorBit(Bits bits, int i, bool val);
// The positions firstIndex..lastIndex with whether each bit is set; with a single bound (lastIndex
// nil), 1..firstIndex. Bounds that are no numbers, or an empty interval of two bounds, stop with the
// module's messages.
std::vector<std::pair<int, bool>> bitRange(Bits bits, const Value& firstIndex,
                                           const Value& lastIndex = Value());

// The smallest prime greater than `index`, for the indexes 0 to 112.
int nextPrime(int index);
inline constexpr int kNextPrimeCount = 113;

}  // namespace mvlibrary::math
