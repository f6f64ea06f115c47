/*
 * Computes easing values by reducing elapsed time to a share of the run, shaping that share with a
 * curve, and returning b + c times the result. Many in-out variants are built from their in-curve
 * by one mirroring helper. A constant table pairs each name with its function and serves both the
 * lookup by name and the record of function values; fromValue() goes the other way and wraps a
 * function value as an easing.
 */
#include "platform/time/Easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace platform::easing {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;

// The share of the run, clamped to [0, 1]; a run of no length is finished.
double share(double t, double tMax) {
    // Tested before the division, so t = 0 with tMax = 0 gives 1 and not NaN.
    if (tMax <= 0) return 1;
    // 150 of 200 gives 0.75; 250 of 200 is held at 1.
    return std::clamp(t / tMax, 0.0, 1.0);
}

// 7.5625 is 2.75 squared, so the first parabola reaches 1 at p = 1 / 2.75. Each later arc is the
// same parabola moved to its own centre and lifted until its ends touch 1: the second dips to
// 0.75, the third to 0.9375, the last to 0.984375. Changing one constant alone breaks the joins.
double bounceOut(double p) {
    if (p < 1 / 2.75) return 7.5625 * p * p;
    if (p < 2 / 2.75) {
        p -= 1.5 / 2.75;
        return 7.5625 * p * p + 0.75;
    }
    if (p < 2.5 / 2.75) {
        p -= 2.25 / 2.75;
        return 7.5625 * p * p + 0.9375;
    }
    p -= 2.625 / 2.75;
    return 7.5625 * p * p + 0.984375;
}

// Elastic with amplitude 1 and the given period as a share of the run.
double elasticIn(double p, double period) {
    // The ends are returned exactly, because at p = 0 the power is still 2^-10 and the formula
    // misses 0 slightly.
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    // The quarter-period shift makes the sine -1 at p = 1, so the leading minus brings the curve
    // to 1.
    const double s = period / 4;
    const double q = p - 1;
    return -(std::pow(2, 10 * q) * std::sin((q - s) * 2 * kPi / period));
}
double elasticOut(double p, double period) {
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    const double s = period / 4;
    return std::pow(2, -10 * p) * std::sin((p - s) * 2 * kPi / period) + 1;
}

// In-out from an in-curve: the in-curve at double speed, then its mirror.
template <class In>
double inOut(double p, In in) {
    // With a square curve, p = 0.75 gives 1 - 0.25 / 2 = 0.875. The halves meet at 0.5 as long as
    // in(1) is 1.
    return p < 0.5 ? in(2 * p) / 2 : 1 - in(2 - 2 * p) / 2;
}
double powIn(double p, int n) {
    return std::pow(p, n);
}
double powOut(double p, int n) {
    return 1 - std::pow(1 - p, n);
}

}  // namespace

double linear(double t, double tMax, double b, double c) {
    return b + c * share(t, tMax);
}

double inQuad(double t, double tMax, double b, double c) {
    return b + c * powIn(share(t, tMax), 2);
}
double outQuad(double t, double tMax, double b, double c) {
    return b + c * powOut(share(t, tMax), 2);
}
double inOutQuad(double t, double tMax, double b, double c) {
    return b + c * inOut(share(t, tMax), [](double p) { return powIn(p, 2); });
}
double inCubic(double t, double tMax, double b, double c) {
    return b + c * powIn(share(t, tMax), 3);
}
double outCubic(double t, double tMax, double b, double c) {
    return b + c * powOut(share(t, tMax), 3);
}
double inOutCubic(double t, double tMax, double b, double c) {
    return b + c * inOut(share(t, tMax), [](double p) { return powIn(p, 3); });
}
double inQuart(double t, double tMax, double b, double c) {
    return b + c * powIn(share(t, tMax), 4);
}
double outQuart(double t, double tMax, double b, double c) {
    return b + c * powOut(share(t, tMax), 4);
}
double inOutQuart(double t, double tMax, double b, double c) {
    return b + c * inOut(share(t, tMax), [](double p) { return powIn(p, 4); });
}
double inQuint(double t, double tMax, double b, double c) {
    return b + c * powIn(share(t, tMax), 5);
}
double outQuint(double t, double tMax, double b, double c) {
    return b + c * powOut(share(t, tMax), 5);
}
double inOutQuint(double t, double tMax, double b, double c) {
    return b + c * inOut(share(t, tMax), [](double p) { return powIn(p, 5); });
}

double inSine(double t, double tMax, double b, double c) {
    return b + c * (1 - std::cos(share(t, tMax) * kPi / 2));
}
double outSine(double t, double tMax, double b, double c) {
    return b + c * std::sin(share(t, tMax) * kPi / 2);
}
double inOutSine(double t, double tMax, double b, double c) {
    // Half a cosine wave is slow at both ends by itself, so no mirroring is needed.
    return b + c * (1 - std::cos(share(t, tMax) * kPi)) / 2;
}

double inExpo(double t, double tMax, double b, double c) {
    const double p = share(t, tMax);
    // The power is about 0.001 at p = 0, so the start needs its own case.
    return p <= 0 ? b : b + c * std::pow(2, 10 * (p - 1));
}
double outExpo(double t, double tMax, double b, double c) {
    const double p = share(t, tMax);
    return p >= 1 ? b + c : b + c * (1 - std::pow(2, -10 * p));
}
double inOutExpo(double t, double tMax, double b, double c) {
    const double p = share(t, tMax);
    if (p <= 0) return b;
    if (p >= 1) return b + c;
    // Both exponents are 0 at p = 0.5, where the halves meet at 0.5.
    return b + c * (p < 0.5 ? std::pow(2, 20 * p - 10) / 2 : 1 - std::pow(2, 10 - 20 * p) / 2);
}

double inCirc(double t, double tMax, double b, double c) {
    const double p = share(t, tMax);
    // The clamp in share() keeps the root's argument from going below 0.
    return b + c * (1 - std::sqrt(1 - p * p));
}
double outCirc(double t, double tMax, double b, double c) {
    const double p = share(t, tMax) - 1;
    return b + c * std::sqrt(1 - p * p);
}
double inOutCirc(double t, double tMax, double b, double c) {
    return b + c * inOut(share(t, tMax), [](double p) { return 1 - std::sqrt(1 - p * p); });
}

double inBack(double t, double tMax, double b, double c) {
    const double p = share(t, tMax);
    // Negative while p is below about 0.63, so the value first backs away: p = 0.5 gives about
    // -0.088.
    return b + c * p * p * ((kBack + 1) * p - kBack);
}
double outBack(double t, double tMax, double b, double c) {
    const double p = share(t, tMax) - 1;
    return b + c * (p * p * ((kBack + 1) * p + kBack) + 1);
}
double inOutBack(double t, double tMax, double b, double c) {
    // The helper halves the curve's height; the larger constant makes up for it and keeps the
    // overshoot near a tenth of the change, as in inBack().
    constexpr double s = kBack * 1.525;
    return b + c * inOut(share(t, tMax), [](double p) { return p * p * ((s + 1) * p - s); });
}

double inElastic(double t, double tMax, double b, double c) {
    return b + c * elasticIn(share(t, tMax), 0.3);
}
double outElastic(double t, double tMax, double b, double c) {
    return b + c * elasticOut(share(t, tMax), 0.3);
}
double inOutElastic(double t, double tMax, double b, double c) {
    // The in-out curve uses a period half as long again; each half runs at double speed.
    return b + c * inOut(share(t, tMax), [](double p) { return elasticIn(p, 0.45); });
}

double inBounce(double t, double tMax, double b, double c) {
    // The out-bounce run backwards and turned upside down.
    return b + c * (1 - bounceOut(1 - share(t, tMax)));
}
double outBounce(double t, double tMax, double b, double c) {
    return b + c * bounceOut(share(t, tMax));
}
double inOutBounce(double t, double tMax, double b, double c) {
    return b + c * inOut(share(t, tMax), [](double p) { return 1 - bounceOut(1 - p); });
}

namespace {
// A new easing needs the count raised: too many entries do not compile, while too few leave
// records with an empty name and a null function.
constexpr std::array<Named, 31> kAll{{
    {"linear", linear},           {"inQuad", inQuad},
    {"outQuad", outQuad},         {"inOutQuad", inOutQuad},
    {"inCubic", inCubic},         {"outCubic", outCubic},
    {"inOutCubic", inOutCubic},   {"inQuart", inQuart},
    {"outQuart", outQuart},       {"inOutQuart", inOutQuart},
    {"inQuint", inQuint},         {"outQuint", outQuint},
    {"inOutQuint", inOutQuint},   {"inSine", inSine},
    {"outSine", outSine},         {"inOutSine", inOutSine},
    {"inExpo", inExpo},           {"outExpo", outExpo},
    {"inOutExpo", inOutExpo},     {"inCirc", inCirc},
    {"outCirc", outCirc},         {"inOutCirc", inOutCirc},
    {"inBack", inBack},           {"outBack", outBack},
    {"inOutBack", inOutBack},     {"inElastic", inElastic},
    {"outElastic", outElastic},   {"inOutElastic", inOutElastic},
    {"inBounce", inBounce},       {"outBounce", outBounce},
    {"inOutBounce", inOutBounce},
}};
}  // namespace

std::span<const Named> all() {
    // The array has static storage, so the span stays valid after the call.
    return kAll;
}

EasingFunction byName(std::string_view name) {
    for (const auto& n : kAll) {
        if (n.name == name) return n.function;
    }
    return nullptr;
}

mv::TablePtr makeTable() {
    auto t = mv::table();
    for (const auto& n : kAll) {
        const EasingFunction f = n.function;
        // An argument that is not a number reads as 0; a tMax read that way gives start + delta.
        t->rawset(n.name, [f](mv::Args a) {
            return f(mv::arg(a, 0).numberOr(0), mv::arg(a, 1).numberOr(0), mv::arg(a, 2).numberOr(0),
                     mv::arg(a, 3).numberOr(0));
        });
    }
    return t;
}

Easing fromValue(const mv::Value& function) {
    // Anything but a function gives an empty Easing. Calling one throws, so test it first, as
    // TweenService::add() does by putting linear in its place.
    if (!function.isFunction()) return {};
    return
        [function](double t, double tMax, double b, double c) { return function(t, tMax, b, c).numberOr(0); };
}

}  // namespace platform::easing
