#include "platform/app/Signals.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {
constexpr int kStopSignals[] = {SIGTERM, SIGINT};
constexpr int kCount = static_cast<int>(sizeof kStopSignals / sizeof kStopSignals[0]);

// Lock-free, so a handler running on any thread may write it and the loop read it.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<bool> installed{false};
struct sigaction previous[kCount];

extern "C" void onStopSignal(int number) {
    int expected = 0;
    if (receivedSignal.compare_exchange_strong(expected, number)) return;
    // Asked again: take the default action now. The signal is blocked while this handler runs, so
    // the raised one is delivered, and ends the process, as soon as the handler returns.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    raise(number);
}
}  // namespace

StopSignals::StopSignals() {
    if (installed.exchange(true)) return;
    owner_ = true;
    receivedSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // Both blocked while either is handled: the first and the second are told apart without a race.
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;  // a read or write the signal interrupts carries on
    for (int i = 0; i < kCount; ++i) {
        sigaction(kStopSignals[i], nullptr, &previous[i]);
        // Ignored by whoever started us (a background job of a script): it stays ignored.
        if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN) continue;
        sigaction(kStopSignals[i], &action, nullptr);
    }
}

StopSignals::~StopSignals() {
    if (!owner_) return;
    for (int i = 0; i < kCount; ++i)
        sigaction(kStopSignals[i], &previous[i], nullptr);
    installed.store(false);
}

int StopSignals::received() const {
    return receivedSignal.load();
}

}  // namespace platform
