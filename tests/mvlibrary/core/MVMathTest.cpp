/*
 * Checks the numeric helpers against answers worked out by hand: planar geometry, random draws,
 * bit operations, primes, body scaling and rounding to a ladder of values. Tests call the C++
 * functions directly, with plain values or script tables, and some start an engine to reach
 * helpers as globals or to measure a display object. Several helpers change their argument in
 * place while the body functions return copies, and the tests hold each to its own contract. The
 * random sources have fixed seeds, so the tolerance checks give the same result on each run.
 */
#include "mvlibrary/core/MVMath.h"

#include "mvlibrary/core/MVGeometryAndPhysics.h"
#include "mvlibrary/core/MVNormalizer.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace m = mvlibrary::math;
namespace g = mvlibrary::geometry;
namespace n = mvlibrary::normalizer;
using m::Point;
using mv::TablePtr;
using mv::Value;

TEST(MathPoints, TriangleRectAndCircle) {
    const Point a{0, 0}, b{4, 0}, c{0, 4};
    struct Case {
        Point p;
        bool inTriangle;
    };
    const Case cases[] = {
        {{0, 0}, true},   // a vertex
        {{2, 2}, true},   // on the long edge
        {{1, 1}, true},   // inside
        {{3, 3}, false},  // beyond the long edge
        {{-0.1, 1}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(m::pPointInTriangle(k.p, a, b, c), k.inTriangle) << k.p.x << "," << k.p.y;
    EXPECT_FALSE(m::pPointInTriangle({0, 0}, {0, 0}, {1, 1}, {2, 2}));  // a flat triangle holds nothing

    // Corners around the rectangle and in reading order cover the same rectangle.
    const Point tl{0, 0}, tr{4, 0}, br{4, 2}, bl{0, 2};
    for (Point p : {Point{1, 1.5}, Point{3.9, 0.1}, Point{0.1, 1.9}}) {
        EXPECT_TRUE(m::pPointInRect(p, tl, tr, br, bl));
        EXPECT_TRUE(m::pPointInRect(p, tl, tr, bl, br));
    }
    EXPECT_FALSE(m::pPointInRect({5, 1}, tl, tr, br, bl));

    // The circle excludes its border, unlike the triangle above. Point (3, 4) is exactly 5 from
    // the centre and is out, while (3, 3.9) is about 4.92 away and is in.
    EXPECT_FALSE(m::pPointInCircle({3, 4}, {0, 0}, 5));  // on the circle
    EXPECT_TRUE(m::pPointInCircle({3, 3.9}, {0, 0}, 5));
}

TEST(MathSegments, KnownAnswersAndCoincidentEnds) {
    EXPECT_DOUBLE_EQ(m::distanceBetweenTwoPoints({0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(m::closestPointOnLineU({5, 5}, {0, 0}, {10, 0}), 0.5);
    // The parameter is not clamped: x = 20 on a segment of length 10 gives 2, past the far end.
    // The closest point on the segment does clamp, so the same input yields the end (10, 0).
    EXPECT_DOUBLE_EQ(m::closestPointOnLineU({20, 1}, {0, 0}, {10, 0}), 2);
    EXPECT_EQ(m::closestPointOnLineSegment({20, 1}, {0, 0}, {10, 0}), (Point{10, 0}));
    EXPECT_DOUBLE_EQ(m::distanceToLineSegment({5, 3}, {0, 0}, {10, 0}), 3);
    // The projection falls before the start of the segment, so the distance is measured to (0, 0):
    // the sides 3 and 4 give 5.
    EXPECT_DOUBLE_EQ(m::distanceToLineSegment({-3, 4}, {0, 0}, {10, 0}), 5);
    // A segment whose ends coincide is its point.
    EXPECT_DOUBLE_EQ(m::closestPointOnLineU({7, 7}, {1, 1}, {1, 1}), 0);
    // The offset from (1, 1) is (3, 4), so the distance is 5 and no division by the zero length
    // spoils it.
    EXPECT_DOUBLE_EQ(m::distanceToLineSegment({4, 5}, {1, 1}, {1, 1}), 5);
}

TEST(MathRects, DistanceToTheFourSidesAndOverlap) {
    const m::Rect r = m::getObjectRect({10, 20}, 8, 4);  // left 6, right 14, top 18, bottom 22
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.bottom, 22);
    // The corners run around the rectangle from the top left: v2 is the top right, v3 the bottom
    // right and v4 the bottom left.
    EXPECT_EQ(r.v2, (Point{14, 18}));
    EXPECT_EQ(r.v4, (Point{6, 22}));
    struct Case {
        Point p;
        double distance;
    };
    // The distance is to the nearest side and is positive inside as well as outside. Point (17,
    // 26) lies 3 right of x = 14 and 4 below y = 22, so the corner is 5 away.
    const Case cases[] = {
        {{10, 20}, 2},  // the centre: 2 to the top and bottom (a diagonal would pass through it)
        {{7, 20}, 1},   // near the left side
        {{13.5, 20}, 0.5}, {{10, 10}, 8}, {{17, 26}, 5},  // off the bottom-right corner
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(m::distanceToRect(c.p, r), c.distance) << c.p.x << "," << c.p.y;
    // distanceToBox takes A, B, C, D as top-left, top-right, bottom-left, bottom-right.
    EXPECT_DOUBLE_EQ(m::distanceToBox({7, 20}, r.v1, r.v2, r.v4, r.v3), 1);

    // Touching counts as overlap. A width of 8 centred on 18 starts at exactly 14, while the same
    // width centred on 18.1 starts at 14.1 and misses.
    EXPECT_TRUE(m::rectIntersectsRect(r, m::getObjectRect({18, 20}, 8, 4)));  // shares the edge x = 14
    EXPECT_TRUE(m::rectIntersectsRect(r, m::getObjectRect({10, 20}, 1, 1)));  // inside
    EXPECT_FALSE(m::rectIntersectsRect(r, m::getObjectRect({18.1, 20}, 8, 4)));
    EXPECT_FALSE(m::rectIntersectsRect(r, m::getObjectRect({10, 30}, 8, 4)));
}

TEST(MathVectors, NormRotationAndZeroVector) {
    Point v{3, 4};
    EXPECT_DOUBLE_EQ(m::vectorNorm(v), 5);
    m::normalizeVector(v);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    Point zero{0, 0};
    // A vector of length 0 has no direction, so it must stay as it is instead of turning into NaN.
    m::normalizeVector(zero);
    EXPECT_EQ(zero, (Point{0, 0}));

    Point r{1, 0};
    // A positive angle turns the x axis towards the y axis, so (1, 0) becomes (0, 1) after a
    // quarter turn.
    m::rotateVector(r, std::numbers::pi / 2);
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);

    auto record = mv::record({{"x", 0}, {"y", 2}});
    // The table form changes the record in place and returns that same record. Here (0, 2) turns
    // into (-2, 0).
    EXPECT_EQ(m::rotateVector(record, std::numbers::pi / 2), record);
    EXPECT_NEAR(record->number("x"), -2, 1e-12);
    EXPECT_NEAR(record->number("y"), 0, 1e-12);
    EXPECT_DOUBLE_EQ(m::kRadiansToDegrees * m::kDegreesToRadians, 1);
}

TEST(MathRandom, WeightedDrawFollowsTheWeights) {
    platform::Random random(11);
    auto distribution =
        mv::list({mv::record({{"number", 10}, {"freq", 0}}), mv::record({{"number", 20}, {"freq", 1}}),
                  mv::record({{"number", 30}, {"freq", 3}})});
    std::map<double, int> counts;
    for (int i = 0; i < 4000; ++i)
        counts[m::drawNumberFromDistribution(distribution, random).number()]++;
    // A weight of 0 means the entry can't be drawn, even though it comes first in the list.
    EXPECT_EQ(counts.count(10), 0u);
    // Weights 1 and 3 should split 4000 draws into about 1000 and 3000, a ratio of 3. The bounds
    // leave room for the spread of a random sample.
    const double ratio = static_cast<double>(counts[30]) / counts[20];
    EXPECT_GT(ratio, 2.6);
    EXPECT_LT(ratio, 3.4);
    // When the weights add up to 0, or the list is empty, there is nothing to choose and the
    // result is nil.
    auto none = mv::list({mv::record({{"number", 1}, {"freq", 0}})});
    EXPECT_TRUE(m::drawNumberFromDistribution(none, random).isNil());
    EXPECT_TRUE(m::drawNumberFromDistribution(mv::table(), random).isNil());
}

TEST(MathRandom, NormalDrawAndEllipse) {
    platform::Random random(5);
    double sum = 0;
    for (int i = 0; i < 200; ++i) {
        // The draw stays within both bounds, and its mean must sit near the midpoint, 15.
        const double d = m::normalRandom(10, 20, random);
        EXPECT_GE(d, 10);
        EXPECT_LE(d, 20);
        sum += d;
    }
    EXPECT_NEAR(sum / 200, 15, 0.3);
    // No angle spread: the point at parameter 0 of an ellipse turned by a quarter turn.
    const Point p = m::drawPointOnElipsis(3, 1, 0, 0, std::numbers::pi / 2, random);
    // Before the turn the point is (3, 0), the end of the first radius. The quarter turn carries
    // it to (0, 3).
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 3, 1e-12);
}

TEST(MathBits, SetsAndRanges) {
    // Positions start at 1 with the lowest bit, so true, false, true gives 1 + 4 = 5.
    EXPECT_EQ(m::bitMask({true, false, true}), 5u);
    const Value values[] = {true, 1, true};  // only exactly true sets a bit
    EXPECT_EQ(m::bitMask(values), 5u);
    EXPECT_EQ(m::setBit(5, 2, true), 7u);
    EXPECT_EQ(m::setBit(7, 1, false), 6u);
    // Bit 1 of 7 is already set, and true xor true is false, so the bit is cleared and 6 remains.
    EXPECT_EQ(m::xorBit(7, 1, true), 6u);
    EXPECT_FALSE(m::getBit(6, 1));
    EXPECT_TRUE(m::getBit(6, 3));
    EXPECT_EQ(m::andBit(5, 1, true), 5u);
    EXPECT_EQ(m::andBit(5, 2, true), 5u);
    EXPECT_EQ(m::orBit(5, 2, true), 7u);
    // The result bit is set when the old bit and the argument agree. Bit 2 of 5 is 0 and matches
    // false, giving 7. Bit 1 is 1 and does not match, so it is cleared, giving 4.
    EXPECT_EQ(m::xandBit(5, 2, false), 7u);  // old 0 agrees with false
    EXPECT_EQ(m::xandBit(5, 1, false), 4u);

    using Range = std::vector<std::pair<int, bool>>;
    // With one index the range runs from bit 1 to that index. With two it covers both ends.
    EXPECT_EQ(m::bitRange(5, 3), (Range{{1, true}, {2, false}, {3, true}}));
    EXPECT_EQ(m::bitRange(5, 2, 3), (Range{{2, false}, {3, true}}));
}

TEST(MathBits, RangeArgumentErrors) {
    struct Case {
        Value first, last;
        const char* message;
    };
    // When the second index is nil, the first one is read as the last index. That is why "x" is
    // reported under the name lastIndex.
    const Case cases[] = {
        {"1", 3,
         "MVMath : bitRange : ERROR : type error in argument firstIndex : expected number, got \"1\" "
         "instead."},
        {1, true,
         "MVMath : bitRange : ERROR : type error in argument lastIndex : expected number, got true instead."},
        {"x", Value(),
         "MVMath : bitRange : ERROR : type error in argument lastIndex : expected number, got \"x\" "
         "instead."},
        {4, 2, "MVMath : bitRange : ERROR : index interval [4,2] is empty."},
    };
    for (const auto& c : cases) {
        try {
            m::bitRange(1, c.first, c.last);
            // This records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const mv::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(MathPrimes, TableAndGlobals) {
    EXPECT_EQ(m::nextPrime(0), 2);
    EXPECT_EQ(m::nextPrime(1), 2);
    // The result is strictly greater than the argument: a prime such as 7 leads to the next one,
    // 11, not to itself.
    EXPECT_EQ(m::nextPrime(7), 11);
    EXPECT_EQ(m::nextPrime(13), 17);
    EXPECT_EQ(m::nextPrime(112), 113);

    platform::Engine engine;
    engine.require("mvlibrary.MVMath");
    // Scripts see nextPrime as a table to index, not a function to call. It has an entry for 0 and
    // none for 113, so a script reads nil there.
    auto primes = engine.globals().table("nextPrime");
    ASSERT_NE(primes, nullptr);
    EXPECT_EQ(primes->number(0), 2);
    EXPECT_EQ(primes->number(109), 113);
    EXPECT_TRUE(primes->get(113).isNil());
    auto v = mv::record({{"x", 1}, {"y", 0}});
    engine.globals().get("rotateVector")(v, std::numbers::pi);
    EXPECT_NEAR(v->number("x"), -1, 1e-12);
    auto one = mv::list({mv::record({{"number", "only"}, {"freq", 2}})});
    // The drawn entry's value is returned as it is, so it may be a string. The global also works
    // without a random source being passed in.
    EXPECT_EQ(engine.globals().get("drawNumberFromDistribution")(one), Value("only"));
}

namespace {
// The shape is a flat list of x, y pairs for a rectangle of height 1, so its area equals the side.
// Area and mass in the tests below can be read straight from the arguments.
TablePtr square(double side, double density) {
    return mv::record(
        {{"shape", mv::list({0, 0, side, 0, side, 1, 0, 1})}, {"density", density}, {"friction", 0.3}});
}
std::vector<double> coords(const TablePtr& shape) {
    std::vector<double> out;
    for (const auto& v : shape->items())
        out.push_back(v.number());
    return out;
}
}  // namespace

TEST(GeometryAndPhysics, AreasAndMirroring) {
    EXPECT_DOUBLE_EQ(g::getShapeArea(mv::list({0, 0, 4, 0, 0, 3})), 6);
    EXPECT_DOUBLE_EQ(g::getShapeArea(mv::list({0, 0, 4, 0})), 0);
    EXPECT_DOUBLE_EQ(g::getPartArea(mv::record({{"radius", 2}})), 4 * std::numbers::pi);

    auto triangle = mv::list({0, 0, 4, 0, 0, 3});
    // Mirroring one axis flips the winding of the polygon. Listing the points backwards restores
    // it, with each x still next to its y.
    g::scaleShapeDimensions(triangle, -1, 1);
    EXPECT_EQ(coords(triangle), (std::vector<double>{0, 3, -4, 0, 0, 0}));  // mirrored, order reversed
    EXPECT_DOUBLE_EQ(g::getShapeArea(triangle), 6);

    auto scaled = mv::list({0, 0, 4, 0, 0, 3});
    g::scaleShapeDimensions(scaled, 2, 3);
    EXPECT_EQ(coords(scaled), (std::vector<double>{0, 0, 8, 0, 0, 9}));

    auto circle = mv::record({{"radius", 2}});
    // The radius follows only the third factor, by its absolute value: 2 times 1.5 is 3. The two
    // factors of 5 leave it alone.
    g::scalePartDimensions(circle, 5, 5, -1.5);
    EXPECT_DOUBLE_EQ(circle->number("radius"), 3);
}

TEST(GeometryAndPhysics, BodyCopiesAreScaledAndTheInputKept) {
    const TablePtr parts[] = {square(1, 1), square(3, 1)};
    EXPECT_DOUBLE_EQ(g::getBodyArea(parts), 4);
    EXPECT_DOUBLE_EQ(g::getBodyMass(parts), 4);

    // The body has areas 1 and 3 at density 1, so its mass is 4. Reaching 900 takes a factor of
    // 225, applied to the density of each part.
    auto heavy = g::setBodyMass(900, parts);
    ASSERT_EQ(heavy.size(), 2u);
    EXPECT_DOUBLE_EQ(heavy[0]->number("density"), 225);
    EXPECT_DOUBLE_EQ(heavy[1]->number("density"), 225);
    EXPECT_DOUBLE_EQ(g::getBodyMass(heavy), 900);
    EXPECT_DOUBLE_EQ(heavy[0]->number("friction"), 0.3);  // carried along
    EXPECT_DOUBLE_EQ(parts[0]->number("density"), 1);     // the parts passed in are unchanged
    // The shape table is copied too, so scaling the result in place can't reach the caller's
    // parts.
    EXPECT_NE(heavy[0]->table("shape"), parts[0]->table("shape"));

    auto wide = g::scaleBodyDimensions(2, 1, 1, parts);
    EXPECT_DOUBLE_EQ(g::getBodyArea(wide), 8);
    EXPECT_DOUBLE_EQ(g::getBodyArea(parts), 4);
    auto dense = g::scaleBodyDensity(3, parts);
    EXPECT_DOUBLE_EQ(g::getBodyMass(dense), 12);
}

TEST(GeometryAndPhysics, ABodyWithoutMassIsLeftAsItIs) {
    // Neither part has mass: the first has density 0 and the second has only two points, hence no
    // area. No factor can lead from 0 to 900, so the densities stay, but the parts still come back
    // as copies.
    const TablePtr parts[] = {square(1, 0), mv::record({{"shape", mv::list({0, 0, 1, 1})}, {"density", 2}})};
    auto out = g::setBodyMass(900, parts);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0]->number("density"), 0);
    EXPECT_DOUBLE_EQ(out[1]->number("density"), 2);
    EXPECT_NE(out[0], parts[0]);
}

TEST(Normalizer, LadderRungs) {
    EXPECT_EQ(n::defaultLadder().size(), 44u);
    struct Case {
        double value, scale;
        double ceil, floor;
    };
    // Rungs are multiplied by the scale: 23 at scale 10 lies between 2 and 3, giving 20 and 30. A
    // value above the top rung gets the top rung from both functions, and one below the lowest
    // rung has a floor of 0. A value and scale of 0 give 0, not NaN.
    const Case cases[] = {
        {23, 1, 25, 20},  {5000, 1, 1000, 1000}, {0.5, 1, 1, 0},     {1000, 1, 1000, 1000},
        {23, 10, 30, 20}, {20, 1, 20, 20},       {250, 1, 300, 200}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(n::normalizeCeil(c.value, c.scale), c.ceil) << c.value << "/" << c.scale;
        EXPECT_EQ(n::normalizeFloor(c.value, c.scale), c.floor) << c.value << "/" << c.scale;
    }
    const double ladder[] = {2, 4, 8};
    EXPECT_EQ(n::normalizeCeil(3, 1, ladder), 4);
    EXPECT_EQ(n::normalizeFloor(7.9, 1, ladder), 4);
    EXPECT_EQ(n::normalizeFloor(1, 1, ladder), 0);
}

TEST(MathRect, TheRectangleOfADisplayObjectIsInContentCoordinates) {
    platform::Engine engine;
    auto group = engine.display().newGroup();
    group->x = 10;
    group->y = 10;
    auto rect = engine.display().newRect(100, 50, 40, 20);  // centred on its position
    group->insert(rect);
    // The group offset moves the centre to (110, 60). Half of 40 by 20 on either side gives 90 to
    // 130 and 50 to 70.
    const m::Rect r = m::getObjectRect(*rect);
    EXPECT_DOUBLE_EQ(r.left, 90);
    EXPECT_DOUBLE_EQ(r.right, 130);
    EXPECT_DOUBLE_EQ(r.top, 50);
    EXPECT_DOUBLE_EQ(r.bottom, 70);
    EXPECT_EQ(r.v3, (m::Point{130, 70}));
}
