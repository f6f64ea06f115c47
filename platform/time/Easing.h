#pragma once
// The engine's easing functions, in the engine's argument order:
//   easing(t, tMax, start, delta) -> the value at elapsed time t of a run of tMax ms that goes from
//   start to start + delta.
// Every function gives start at t = 0 and start + delta at t = tMax (Back and Elastic overshoot
// in between). A tMax of 0 or less counts as a finished run.

#include "platform/core/Value.h"

#include <functional>
#include <span>
#include <string_view>

namespace platform {

using EasingFunction = double (*)(double t, double tMax, double start, double delta);
// What a tween takes: one of the functions below, or any callable of the same signature.
using Easing = std::function<double(double t, double tMax, double start, double delta)>;

namespace easing {

double linear(double t, double tMax, double b, double c);
double inQuad(double t, double tMax, double b, double c);
double outQuad(double t, double tMax, double b, double c);
double inOutQuad(double t, double tMax, double b, double c);
double inCubic(double t, double tMax, double b, double c);
double outCubic(double t, double tMax, double b, double c);
double inOutCubic(double t, double tMax, double b, double c);
double inQuart(double t, double tMax, double b, double c);
double outQuart(double t, double tMax, double b, double c);
double inOutQuart(double t, double tMax, double b, double c);
double inQuint(double t, double tMax, double b, double c);
double outQuint(double t, double tMax, double b, double c);
double inOutQuint(double t, double tMax, double b, double c);
double inSine(double t, double tMax, double b, double c);
double outSine(double t, double tMax, double b, double c);
double inOutSine(double t, double tMax, double b, double c);
double inExpo(double t, double tMax, double b, double c);
double outExpo(double t, double tMax, double b, double c);
double inOutExpo(double t, double tMax, double b, double c);
double inCirc(double t, double tMax, double b, double c);
double outCirc(double t, double tMax, double b, double c);
double inOutCirc(double t, double tMax, double b, double c);
double inBack(double t, double tMax, double b, double c);
double outBack(double t, double tMax, double b, double c);
double inOutBack(double t, double tMax, double b, double c);
double inElastic(double t, double tMax, double b, double c);
double outElastic(double t, double tMax, double b, double c);
double inOutElastic(double t, double tMax, double b, double c);
double inBounce(double t, double tMax, double b, double c);
double outBounce(double t, double tMax, double b, double c);
double inOutBounce(double t, double tMax, double b, double c);

struct Named {
    std::string_view name;
    EasingFunction function;
};
// Every function above under its name ("linear", "inQuad", ..., "inOutBounce").
std::span<const Named> all();
// The function of a name; null for an unknown name.
EasingFunction byName(std::string_view name);

// The table as a record of function values {linear = f, inQuad = f, ...}, for code that passes
// easings around as values.
mv::TablePtr makeTable();
// An easing held in a value: one of the record's functions or any function value of the same
// signature (a number answer is expected; anything else reads as 0). Nil gives an empty Easing.
Easing fromValue(const mv::Value& function);

}  // namespace easing
}  // namespace platform
