#pragma once
// Rounds a value up or down to the rungs of a ladder of tidy numbers (for analytics labels).

#include <array>
#include <span>

namespace mvlibrary::normalizer {

// 1..20 by 1, 25..50 by 5, 60..100 by 10, 120..200 by 20, 300..1000 by 100.
std::span<const double> defaultLadder();

// The first rung L with value / scale <= L, times scale; above the top rung, the top rung times scale.
double normalizeCeil(double value, double scale = 1, std::span<const double> levels = defaultLadder());
// 0 below the first rung; else the rung L with L <= value / scale < the next rung, times scale; at or
// above the top rung, the top rung times scale.
double normalizeFloor(double value, double scale = 1, std::span<const double> levels = defaultLadder());

}  // namespace mvlibrary::normalizer
