/*
 * Signal handlers here do no more than set a flag; ordinary code polls it and throws, so that
 * unwinding runs the destructors. The flag is not cleared, so later checks throw again.
 */
#include "tools/install-bundle/StopRequest.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// An empty handler, because an ignored signal would not interrupt a blocking call.
void interruptOnly(int) { }

void handle(int signalNumber, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

void installStopHandlers()
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        handle(signalNumber, requestStop);
    handle(SIGALRM, interruptOnly);
}

void restoreDefaultSignalActions()
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP, SIGALRM })
        handle(signalNumber, SIG_DFL);
}

void throwIfStopRequested()
{
    if (stopRequested)
        throw StopRequested {};
}
