/*
 * Reads the standard clocks as milliseconds since start and as seconds since the epoch, converts
 * epoch seconds to local calendar fields and back, and draws random numbers from a seeded engine.
 * WallClock::now() takes the first source that applies: the pinned value, the followed clock, then
 * system time plus the offset.
 */
#include "platform/time/Clock.h"

#include <chrono>

namespace platform {

namespace {
std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

SystemClock::SystemClock() : start_(steadyNs()) {}

double SystemClock::nowMs() const {
    return static_cast<double>(steadyNs() - start_) / 1e6;
}

double WallClock::now() const {
    if (pinned_) return fixed_;
    // The followed clock counts milliseconds: start_ 1000 and a reading of 2500 give 1002.5.
    // offset_ plays no part here.
    if (follow_) return start_ + follow_->nowMs() / 1000.0;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
           offset_;
}

DateFields WallClock::toLocal(double epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateFields f;
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.min = tm.tm_min;
    f.sec = tm.tm_sec;
    // tm counts weekdays from Sunday as 0, so Sunday becomes 1.
    f.wday = tm.tm_wday + 1;
    f.yday = tm.tm_yday + 1;
    f.isdst = tm.tm_isdst > 0;
    return f;
}

double WallClock::fromLocal(const DateFields& fields) {
    std::tm tm{};
    tm.tm_year = fields.year - 1900;
    tm.tm_mon = fields.month - 1;
    tm.tm_mday = fields.day;
    tm.tm_hour = fields.hour;
    tm.tm_min = fields.min;
    tm.tm_sec = fields.sec;
    tm.tm_isdst = -1;  // let the zone rules decide, as the platform's date conversion does
    return static_cast<double>(std::mktime(&tm));
}

double Random::next() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

std::int64_t Random::range(std::int64_t lo, std::int64_t hi) {
    // Returns without drawing, so the engine's sequence does not advance.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
}

}  // namespace platform
