#pragma once
// Easing functions for the engine's tweens and combinators that build new easings out of given ones,
// all in the engine's argument order: easing(t, tMax, from, delta) is the value at elapsed time t (ms)
// of a run of tMax ms from `from` to `from + delta`. Every easing a combinator answers calls the given
// easing with a changed time (the chop combinators also with a changed start value and change) and
// the tMax of its own call.

#include "platform/time/Easing.h"

namespace mvlibrary::MVEasing {

using platform::Easing;

// A straight line from `from` up to `from + delta` at half time and back to `from` at the end.
double continuousLoop(double t, double tMax, double from, double delta);

// `e` forward at double speed, then backward at double speed: a run ends where it began.
Easing loopEasing(Easing e);
// `e` shifted by `phase` ms, wrapping around within the run (a negative phase too).
Easing phaseEasing(Easing e, double phase);
// The same with the shift given as a share of the run.
Easing phaseFracEasing(Easing e, double phaseFrac);
// `e` backward.
Easing reverseEasing(Easing e);
// Only the part of `e` between the shares startFrac and endFrac of the run, stretched over the whole
// run and scaled so that it still goes from `from` to `from + delta`. A part that ends where it
// starts (equal shares, or a part of `e` that comes back to its value) cannot be scaled: it is
// played unscaled, moved to begin at `from`.
Easing chopEasing(Easing e, double startFrac, double endFrac);
// The same with the scaling worked out once, from tMax0, from0 and delta0; the answer ignores the
// start value and change it is called with.
Easing chopEasing1D(Easing e, double startFrac, double endFrac, double tMax0, double from0, double delta0);
// e1 forward at double speed in the first half (its middle included), e2 backward at double speed
// in the second.
Easing zigZagEasings(Easing e1, Easing e2);

}  // namespace mvlibrary::MVEasing
