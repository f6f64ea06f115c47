/*
 * Raises real signals in the test process and checks that StopSignals, while it lives, records the
 * first one as a request to stop, lets a second end the process, and afterwards puts back the
 * handlers it found. Signal handlers belong to the whole process, so a test that stays in it first
 * creates a KeepHandler, which is destroyed after the StopSignals and restores the old state. The
 * test in which the process dies runs in a child process.
 */
#include "platform/app/Signals.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using platform::StopSignals;

namespace {

// With no new action given, sigaction only reports the current one, so asking changes nothing.
void (*handlerOf(int number))(int) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

int seenByTheTest = 0;
extern "C" void testHandler(int number) {
    seenByTheTest = number;
}

// Puts a signal's handler back as it was when the test began.
class KeepHandler {
public:
    explicit KeepHandler(int number) : number_(number) { sigaction(number, nullptr, &saved_); }
    ~KeepHandler() { sigaction(number_, &saved_, nullptr); }

private:
    int number_;
    struct sigaction saved_ {};
};

class StopSignalsTest : public testing::TestWithParam<int> {};

TEST_P(StopSignalsTest, TheFirstOnlyAsksToStop) {
    const int number = GetParam();
    const KeepHandler keep(number);
    const StopSignals signals;
    EXPECT_FALSE(signals.requested());
    // raise returns only after the handler has run, so the request can be checked without waiting.
    ASSERT_EQ(raise(number), 0);
    // Still here, with the request recorded.
    EXPECT_TRUE(signals.requested());
    EXPECT_EQ(signals.received(), number);
}

TEST_P(StopSignalsTest, ASecondEndsTheProcessByTheSignal) {
    const int number = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the child both signals first get their default action, because an ignored one would not
    // end it. For SIGTERM the order is SIGINT, then SIGTERM, and the other way round for SIGINT.
    // Reaching the exit call would give code 3 or 4 and fail the check.
    EXPECT_EXIT(
        {
            signal(SIGTERM, SIG_DFL);
            signal(SIGINT, SIG_DFL);
            const StopSignals signals;
            raise(number == SIGTERM ? SIGINT : SIGTERM);  // either one counts as the first
            raise(number);
            std::_Exit(signals.requested() ? 3 : 4);  // not reached
        },
        testing::KilledBySignal(number), "");
}

TEST_P(StopSignalsTest, TheHandlerBeforeComesBackAfterwards) {
    const int number = GetParam();
    const KeepHandler keep(number);
    signal(number, testHandler);
    {
        const StopSignals signals;
        EXPECT_NE(handlerOf(number), testHandler);
        raise(number);
        EXPECT_TRUE(signals.requested());
    }
    EXPECT_EQ(handlerOf(number), testHandler);
    // Cleared so that the value checked below can only come from the signal raised after the
    // handler was put back.
    seenByTheTest = 0;
    raise(number);
    EXPECT_EQ(seenByTheTest, number);
}

TEST_P(StopSignalsTest, AnIgnoredSignalStaysIgnored) {
    const int number = GetParam();
    const KeepHandler keep(number);
    signal(number, SIG_IGN);
    const StopSignals signals;
    EXPECT_EQ(handlerOf(number), SIG_IGN);
    raise(number);
    EXPECT_FALSE(signals.requested());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Interrupt");
                         });

TEST(StopSignals, ANewRunStartsWithoutTheLastRunsRequest) {
    const KeepHandler keep(SIGTERM);
    {
        const StopSignals first;
        raise(SIGTERM);
        ASSERT_TRUE(first.requested());
    }
    // The first object has recorded a signal and is gone; its request must not show up in the
    // second.
    const StopSignals second;
    EXPECT_FALSE(second.requested());
}

}  // namespace
