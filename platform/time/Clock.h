#pragma once
// Clocks and randomness, injectable so that headless runs and tests are exact and repeatable.

#include <cstdint>
#include <ctime>
#include <random>

namespace platform {

// Milliseconds since the program started, never going back.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock();
    double nowMs() const override;

private:
    std::int64_t start_;
};

// Time that moves only when told: the headless clock and the tests' clock.
class ManualClock final : public Clock {
public:
    double nowMs() const override { return now_; }
    void advance(double ms) { now_ += ms; }
    void set(double ms) { now_ = ms; }

private:
    double now_ = 0;
};

// Local calendar fields, as the platform's date functions give them.
struct DateFields {
    int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
    int hour = 0, min = 0, sec = 0;
    int wday = 5;  // 1 = Sunday
    int yday = 1;  // 1-366
    bool isdst = false;
};

// Seconds since the epoch, with fractions. A fixed clock for tests can be set and moved.
class WallClock {
public:
    double now() const;
    // Pins the clock to `epochSeconds` (it then moves only through advance()); unpin() goes back to real
    // time.
    void pin(double epochSeconds) {
        pinned_ = true;
        fixed_ = epochSeconds;
    }
    void advance(double seconds) { fixed_ += seconds; }
    void unpin() { pinned_ = false; }
    bool pinned() const { return pinned_; }
    // From now on the clock reads `epochSeconds` at `clock`'s zero and moves with it (a headless
    // run's wall clock moves with its virtual clock). `clock` must outlive this one.
    void follow(const Clock& clock, double epochSeconds) {
        follow_ = &clock;
        start_ = epochSeconds;
    }
    // Real time moved by `seconds` (a windowed run started at a chosen moment).
    void shift(double seconds) { offset_ += seconds; }

    // Local calendar fields of a moment.
    static DateFields toLocal(double epochSeconds);
    // The moment of local calendar fields; out-of-range fields are normalised (hour 25 is the next day).
    static double fromLocal(const DateFields& fields);

private:
    bool pinned_ = false;
    double fixed_ = 0;
    const Clock* follow_ = nullptr;
    double start_ = 0;
    double offset_ = 0;
};

// The program's one random generator, seedable for repeatable runs.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    // Uniform in [0, 1).
    double next();
    // Uniform integer in [lo, hi]; lo when hi < lo.
    std::int64_t range(std::int64_t lo, std::int64_t hi);

private:
    std::mt19937_64 engine_;
};

}  // namespace platform
