/*
 * Checks helpers that build a new easing out of one or two others: loops, phase shifts, reversal,
 * chopped parts and zigzags. An easing takes time, duration, start value and change, and so does
 * what a helper returns. Many expected values come from calling the source easing at the time the
 * helper should map to, so these tests pin the time mapping rather than the curve.
 */
#include "mvlibrary/objects/MVEasing.h"

#include <cmath>
#include <gtest/gtest.h>

namespace E = mvlibrary::MVEasing;
namespace pe = platform::easing;
using platform::Easing;

namespace {

// A run lasts 400 and its value goes from 10 by 20 to 30, so quarter times are whole numbers.
constexpr double kMax = 400, kFrom = 10, kDelta = 20;

struct Named {
    const char* name;
    Easing e;
};
// outBack overshoots its end value and outBounce turns back on its way, so the curves here do not
// all rise steadily.
const Named kEasings[] = {{"linear", pe::linear},     {"inQuad", pe::inQuad},
                          {"outCubic", pe::outCubic}, {"inOutSine", pe::inOutSine},
                          {"outBack", pe::outBack},   {"outBounce", pe::outBounce}};

TEST(MVEasing, ContinuousLoopIsALineUpAndBack) {
    const struct { double t, expected; } cases[] = {{0, 10}, {100, 20}, {200, 30}, {300, 20}, {400, 10}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(E::continuousLoop(c.t, kMax, kFrom, kDelta), c.expected) << c.t;
    // A zero duration gives the start value instead of dividing by zero.
    EXPECT_DOUBLE_EQ(E::continuousLoop(0, 0, kFrom, kDelta), kFrom);
}

TEST(MVEasing, LoopEasingEndsWhereItBeganAndPeaksAtHalfTime) {
    for (const auto& [name, e] : kEasings) {
        SCOPED_TRACE(name);
        const Easing loop = E::loopEasing(e);
        EXPECT_DOUBLE_EQ(loop(0, kMax, kFrom, kDelta), kFrom);
        EXPECT_DOUBLE_EQ(loop(kMax, kMax, kFrom, kDelta), kFrom);
        EXPECT_DOUBLE_EQ(loop(kMax / 2, kMax, kFrom, kDelta), kFrom + kDelta);
        // The way up plays the easing at double speed and the way back mirrors it: 100 maps to 2 *
        // 100 and 300 to 2 * (400 - 300), both 200.
        EXPECT_DOUBLE_EQ(loop(100, kMax, kFrom, kDelta), e(200, kMax, kFrom, kDelta));
        EXPECT_DOUBLE_EQ(loop(300, kMax, kFrom, kDelta), e(200, kMax, kFrom, kDelta));
    }
}

TEST(MVEasing, PhasesWrapAroundTheRunAlsoWhenNegative) {
    const Easing linear = pe::linear;
    const struct {
        // The expected time is phase + t brought into the run: 100 + 350 = 450 gives 50, and -900
        // + 50 = -850 gives 350 after adding three runs.
        double phase, t, expectedT;
    } cases[] = {{100, 50, 150}, {100, 350, 50}, {-100, 50, 350}, {-900, 50, 350}, {400, 120, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        EXPECT_DOUBLE_EQ(E::phaseEasing(linear, c.phase)(c.t, kMax, kFrom, kDelta),
                         pe::linear(c.expectedT, kMax, kFrom, kDelta));
        EXPECT_DOUBLE_EQ(E::phaseFracEasing(linear, c.phase / kMax)(c.t, kMax, kFrom, kDelta),
                         pe::linear(c.expectedT, kMax, kFrom, kDelta));
    }
}

TEST(MVEasing, AQuarterPhaseOfALoopStartsInTheMiddleOfTheMotion) {
    const Easing hover = E::phaseFracEasing(E::loopEasing(pe::inOutSine), 0.25);
    // A quarter of 400 moves time 0 to 100, which the loop doubles to 200, the middle of the sine.
    EXPECT_DOUBLE_EQ(hover(0, kMax, kFrom, kDelta), pe::inOutSine(kMax / 2, kMax, kFrom, kDelta));
    EXPECT_NEAR(hover(0, kMax, kFrom, kDelta), kFrom + kDelta / 2, 1e-12);
}

TEST(MVEasing, ReverseEasingRunsBackward) {
    for (const auto& [name, e] : kEasings) {
        SCOPED_TRACE(name);
        const Easing back = E::reverseEasing(e);
        EXPECT_DOUBLE_EQ(back(0, kMax, kFrom, kDelta), kFrom + kDelta);
        EXPECT_DOUBLE_EQ(back(100, kMax, kFrom, kDelta), e(300, kMax, kFrom, kDelta));
    }
}

TEST(MVEasing, ChopOverTheWholeRunIsTheEasingItself) {
    for (const auto& [name, e] : kEasings) {
        SCOPED_TRACE(name);
        const Easing chopped = E::chopEasing(e, 0, 1);
        for (double t : {0.0, 70.0, 200.0, 333.0, 400.0}) {
            // Close rather than equal, because shifting and rescaling the part may round even when
            // it is the whole run.
            EXPECT_NEAR(chopped(t, kMax, kFrom, kDelta), e(t, kMax, kFrom, kDelta), 1e-12) << t;
        }
    }
}

TEST(MVEasing, ChopStretchesAPartOverTheRunFromStartToEnd) {
    // The second half of in-quad: p² on [0.5, 1], scaled to go from 10 to 30.
    const Easing chopped = E::chopEasing(pe::inQuad, 0.5, 1);
    EXPECT_DOUBLE_EQ(chopped(0, kMax, kFrom, kDelta), kFrom);
    EXPECT_DOUBLE_EQ(chopped(kMax, kMax, kFrom, kDelta), kFrom + kDelta);
    // Half of the run is p = 0.75, squared 0.5625; less the 0.25 at the part's start and divided
    // by its rise of 0.75, that is about 18.33.
    EXPECT_NEAR(chopped(200, kMax, kFrom, kDelta), kFrom + kDelta * (0.5625 - 0.25) / 0.75, 1e-12);
}

TEST(MVEasing, ChopOfAPartWithoutChangeStaysFinite) {
    // Three ways for a part to end at the value it began with, where scaling to the full change
    // would divide by zero.
    const struct {
        const char* name;
        Easing e;
        double startFrac, endFrac, delta;
    } cases[] = {
        {"equal bounds", pe::outQuad, 0.5, 0.5, kDelta},
        {"no change", pe::outQuad, 0.2, 0.8, 0},
        {"part that comes back", E::loopEasing(pe::linear), 0, 1, kDelta},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Easing chopped = E::chopEasing(c.e, c.startFrac, c.endFrac);
        const Easing once = E::chopEasing1D(c.e, c.startFrac, c.endFrac, kMax, kFrom, c.delta);
        for (double t : {0.0, 100.0, 200.0, 400.0}) {
            const double v = chopped(t, kMax, kFrom, c.delta);
            ASSERT_TRUE(std::isfinite(v)) << t;
            EXPECT_DOUBLE_EQ(once(t, kMax, kFrom, c.delta), v) << t;
            // Unscaled, moved to begin at the start value.
            const double s = c.startFrac * kMax;
            EXPECT_NEAR(v,
                        kFrom + c.e((c.endFrac - c.startFrac) * t + s, kMax, kFrom, c.delta) -
                            c.e(s, kMax, kFrom, c.delta),
                        1e-12)
                << t;
        }
    }
    EXPECT_DOUBLE_EQ(E::chopEasing(pe::outQuad, 0.5, 0.5)(300, kMax, kFrom, kDelta), kFrom);
    EXPECT_DOUBLE_EQ(E::chopEasing(E::loopEasing(pe::linear), 0, 1)(200, kMax, kFrom, kDelta),
                     kFrom + kDelta);
}

TEST(MVEasing, ChopOnceUsesTheScalingWorkedOutWhenMade) {
    // linear from 0 by 100 over 400: the part 25 .. 75 becomes -50 + 200 p.
    const Easing once = E::chopEasing1D(pe::linear, 0.25, 0.75, 400, 0, 100);
    // Time 200 is p = 0.25 + 0.5 * 0.5 = 0.5 of the uncut run, hence 50. The start and change
    // passed here are ignored: they were fixed when the easing was made.
    EXPECT_DOUBLE_EQ(once(200, 400, 999, 999), 50);
    EXPECT_DOUBLE_EQ(once(0, 400, 999, 999), 0);
    EXPECT_DOUBLE_EQ(once(400, 400, -5, 3), 100);
}

TEST(MVEasing, ZigZagOfOneEasingIsItsLoopAndUsesTheSecondOnTheWayBack) {
    for (const auto& [name, e] : kEasings) {
        SCOPED_TRACE(name);
        const Easing zigzag = E::zigZagEasings(e, e), loop = E::loopEasing(e);
        for (double t : {0.0, 90.0, 200.0, 250.0, 400.0}) {
            EXPECT_DOUBLE_EQ(zigzag(t, kMax, kFrom, kDelta), loop(t, kMax, kFrom, kDelta)) << t;
        }
    }
    const Easing upThenQuad = E::zigZagEasings(pe::linear, pe::inQuad);
    EXPECT_DOUBLE_EQ(upThenQuad(100, kMax, kFrom, kDelta), pe::linear(200, kMax, kFrom, kDelta));
    // The way back reads the second easing at 2 * (400 - 300) = 200, which gives 15 where linear
    // would give 20.
    EXPECT_DOUBLE_EQ(upThenQuad(300, kMax, kFrom, kDelta), pe::inQuad(200, kMax, kFrom, kDelta));
}

}  // namespace
