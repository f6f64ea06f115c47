/*
 * Maps numbers onto fixed steps through the shared normalizer functions: scores go up to a step,
 * play counts go down to one of a ladder built at compile time. The scale is read once, when the
 * module is created.
 */
#include "mvlibrary/services/MVScoreNormalizer.h"

#include "mvlibrary/core/MVNormalizer.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <array>
#include <cmath>

namespace mvlibrary {

namespace {

// Fills 20 + 6 + 1 = 27 places; a larger array would end in zeros, which the static_assert on the
// last step catches.
constexpr std::array<double, 27> makePlayLadder() {
    std::array<double, 27> out{};
    std::size_t n = 0;
    for (int v = 1; v <= 20; ++v)
        out[n++] = v;
    for (int v = 25; v <= 50; v += 5)
        out[n++] = v;
    out[n++] = 100;
    return out;
}
constexpr auto kPlayLadder = makePlayLadder();
static_assert(kPlayLadder.back() == 100);

}  // namespace

std::shared_ptr<MVScoreNormalizer> MVScoreNormalizer::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVScoreNormalizer").as<MVScoreNormalizer>();
}

double MVScoreNormalizer::normalize(double score) const {
    return normalizer::normalizeCeil(score, scale_);
}

mv::Value MVScoreNormalizer::normalizePlayCount(double playCount) const {
    const double step = normalizer::normalizeFloor(playCount, 1, kPlayLadder);
    // 19 stays the number 19, 37 becomes "35+" and 250 becomes "100+". llround gives a whole
    // number, as std::to_string of a double would print decimals.
    if (playCount < 20) return mv::Value(step);
    return mv::Value(std::to_string(static_cast<long long>(std::llround(step))) + "+");
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVScoreNormalizer", [](platform::Engine& engine) {
    const mv::TablePtr config = engine.globals().get("configMVScore").tableOr(nullptr);
    const double scale = config ? config->number("scale", 1) : 1;
    return mv::Value(std::make_shared<MVScoreNormalizer>(scale));
});
}  // namespace

}  // namespace mvlibrary
