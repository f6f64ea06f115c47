#include "mvlibrary/objects/MVEasing.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cmath>
#include <utility>

namespace mvlibrary::MVEasing {

namespace {

// x modulo m in [0, m) for a positive m, also for a negative x; no run, no shift.
double wrap(double x, double m) {
    if (!(m > 0)) return 0;
    double r = std::fmod(x, m);
    if (r < 0) r += m;
    return r >= m ? 0 : r;
}

// The factor that maps the change A -> B of the chosen part onto `delta`; 1 when the part has no
// change to scale.
double scaleOf(double delta, double a, double b) {
    return b == a ? 1 : delta / (b - a);
}

}  // namespace

double continuousLoop(double t, double tMax, double from, double delta) {
    const double half = tMax / 2;
    if (!(half > 0)) return from;  // a run of no length has ended where it began
    return from + delta * (1 - std::abs(t - half) / half);
}

Easing loopEasing(Easing e) {
    return [e = std::move(e)](double t, double tMax, double from, double delta) {
        return e(tMax - std::abs(2 * (t - tMax / 2)), tMax, from, delta);
    };
}

Easing phaseEasing(Easing e, double phase) {
    return [e = std::move(e), phase](double t, double tMax, double from, double delta) {
        return e(wrap(t + phase, tMax), tMax, from, delta);
    };
}

Easing phaseFracEasing(Easing e, double phaseFrac) {
    return [e = std::move(e), phaseFrac](double t, double tMax, double from, double delta) {
        return e(wrap(t + phaseFrac * tMax, tMax), tMax, from, delta);
    };
}

Easing reverseEasing(Easing e) {
    return [e = std::move(e)](double t, double tMax, double from, double delta) {
        return e(tMax - t, tMax, from, delta);
    };
}

Easing chopEasing(Easing e, double startFrac, double endFrac) {
    return [e = std::move(e), startFrac, endFrac](double t, double tMax, double from, double delta) {
        const double s = startFrac * tMax;
        const double a = e(s, tMax, from, delta);
        const double b = e(endFrac * tMax, tMax, from, delta);
        const double k = scaleOf(delta, a, b);
        return e((endFrac - startFrac) * t + s, tMax, from + k * (from - a), k * delta);
    };
}

Easing chopEasing1D(Easing e, double startFrac, double endFrac, double tMax0, double from0, double delta0) {
    const double s0 = startFrac * tMax0;
    const double a = e(s0, tMax0, from0, delta0);
    const double b = e(endFrac * tMax0, tMax0, from0, delta0);
    const double k = scaleOf(delta0, a, b);
    const double from1 = from0 + k * (from0 - a), delta1 = k * delta0;
    return [e = std::move(e), startFrac, endFrac, s0, from1, delta1](double t, double tMax, double, double) {
        return e((endFrac - startFrac) * t + s0, tMax, from1, delta1);
    };
}

Easing zigZagEasings(Easing e1, Easing e2) {
    return [e1 = std::move(e1), e2 = std::move(e2)](double t, double tMax, double from, double delta) {
        const double d = 2 * (t - tMax / 2);
        return d <= 0 ? e1(tMax + d, tMax, from, delta) : e2(tMax - d, tMax, from, delta);
    };
}

namespace {
// Loaded where it is needed; C++ callers use the functions above.
const platform::RegisterModule kModule("mvlibrary.MVEasing", [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary::MVEasing
