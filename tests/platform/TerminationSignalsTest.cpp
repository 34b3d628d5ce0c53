#include "platform/TerminationSignals.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

const int requests[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

void (*handlerOf(int signal))(int)
{
    struct sigaction current { };
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// Each signal that asks a program to end reaches the main thread as a request, one per signal,
// and the actions from before come back when the receiver goes.
TEST(TerminationSignals, EachSignalBecomesARequestOnTheMainThread)
{
    {
        int received = 0;
        const TerminationSignals receiver([&received] { ++received; });
        for (const int signal : requests) {
            SCOPED_TRACE(strsignal(signal));
            const int before = received;
            ASSERT_EQ(raise(signal), 0);
            EXPECT_TRUE(processEventsUntil([&] { return received == before + 1; }, 5000));
        }
    }
    for (const int signal : requests)
        EXPECT_EQ(handlerOf(signal), SIG_DFL) << strsignal(signal);
}

// A signal ignored when the installer starts (nohup, a shell's background job) stays ignored.
TEST(TerminationSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    for (const int ignored : requests) {
        SCOPED_TRACE(strsignal(ignored));
        signal(ignored, SIG_IGN);
        {
            const TerminationSignals receiver([] {});
            for (const int signal : requests)
                EXPECT_EQ(handlerOf(signal) == SIG_IGN, signal == ignored) << strsignal(signal);
        }
        EXPECT_EQ(handlerOf(ignored), SIG_IGN);
        signal(ignored, SIG_DFL);
    }
}

} // namespace
