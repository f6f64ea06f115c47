#pragma once
// Ending a run from outside the program: SIGTERM and SIGINT ask the frame loop to stop, as closing the
// window does, so the exit event runs and what is kept in documents is saved on the way out.

namespace platform {

// While one lives, SIGTERM and SIGINT only raise a flag, which the frame loop reads (a handler may do
// nothing that is not async-signal-safe: no locks, no allocation, no engine calls). A second of either
// after the first ends the process at once by the signal's default action, for a program stuck on its
// way out or a user who will not wait. A signal ignored by whoever started the process stays ignored.
// The handlers that were there before come back at its end.
// One at a time per process: a second made while one lives shares its flag and installs nothing.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a signal asked the program to stop.
    bool requested() const { return received() != 0; }
    // The number of the first signal received, 0 before any.
    int received() const;

private:
    bool owner_ = false;
};

}  // namespace platform
