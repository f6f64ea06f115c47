/*
 * Divides a value by a scale, snaps it to a rung of an ascending ladder and multiplies the rung
 * back into the caller's unit. Both directions share the check for an empty ladder and the answer
 * for a zero scale.
 */
#include "mvlibrary/core/MVNormalizer.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>

namespace mvlibrary::normalizer {

namespace {

constexpr std::array<double, 44> makeLadder() {
    std::array<double, 44> out{};
    std::size_t n = 0;
    for (int v = 1; v <= 20; ++v)
        out[n++] = v;
    for (int v = 25; v <= 50; v += 5)
        out[n++] = v;
    for (int v = 60; v <= 100; v += 10)
        out[n++] = v;
    for (int v = 120; v <= 200; v += 20)
        out[n++] = v;
    for (int v = 300; v <= 1000; v += 100)
        out[n++] = v;
    return out;
}
constexpr auto kLadder = makeLadder();
// Too few rungs would leave zeros at the end and break the ascending order the searches count on.
static_assert(kLadder.back() == 1000 && kLadder[43] == 1000);

void checkLadder(std::span<const double> levels) {
    mv::check(!levels.empty(), "MVNormalizer : empty ladder");
}

}  // namespace

std::span<const double> defaultLadder() {
    return kLadder;
}

double normalizeCeil(double value, double scale, std::span<const double> levels) {
    checkLadder(levels);
    if (scale == 0) return 0;  // every rung times 0
    const double v = value / scale;
    // Value 230 with scale 10 gives v = 23, rung 25 and answer 250.
    auto it = std::find_if(levels.begin(), levels.end(), [&](double l) { return v <= l; });
    return (it == levels.end() ? levels.back() : *it) * scale;
}

double normalizeFloor(double value, double scale, std::span<const double> levels) {
    checkLadder(levels);
    if (scale == 0) return 0;
    const double v = value / scale;
    // Written negated so that NaN also answers 0. Past this test upper_bound cannot return begin,
    // so it - 1 stays inside the ladder.
    if (!(v >= levels.front())) return 0;
    // The last rung not above v.
    auto it = std::upper_bound(levels.begin(), levels.end(), v);
    return *(it - 1) * scale;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVNormalizer",
                                            [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary::normalizer
