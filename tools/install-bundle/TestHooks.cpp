/*
 * Gives the run its stop check and its settings. Environment variables can change them only when
 * the test macro is defined; without it none is read here.
 */
#include "tools/install-bundle/TestHooks.h"

#include "tools/install-bundle/StopRequest.h"

#ifdef MIRVA_INSTALL_BUNDLE_TEST_HOOKS
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#endif

namespace {

constexpr std::chrono::seconds standardLockWait { 30 };

#ifdef MIRVA_INSTALL_BUNDLE_TEST_HOOKS
// MIRVA_TEST_STOP_AT_STEPS: the numbers of the steps, counted from 1 and separated by commas,
// after which the run stops itself.
bool stopsAfterStep(int step)
{
    const char* steps = std::getenv("MIRVA_TEST_STOP_AT_STEPS");
    std::istringstream list(steps ? steps : "");
    // Whole numbers are compared as text: "3,12" names steps 3 and 12 but not 1, and a space after
    // the comma would prevent a match.
    for (std::string number; std::getline(list, number, ',');)
        if (number == std::to_string(step))
            return true;
    return false;
}
#endif

} // namespace

void stepDone()
{
    throwIfStopRequested();
#ifdef MIRVA_INSTALL_BUNDLE_TEST_HOOKS
    static int step = 0;
    if (stopsAfterStep(++step))
        std::raise(SIGSTOP);
    // A stop request sent while the process stood still is noticed here, before the next step
    // begins.
    throwIfStopRequested();
#endif
}

void readerStarted()
{
#ifdef MIRVA_INSTALL_BUNDLE_TEST_HOOKS
    if (std::getenv("MIRVA_TEST_STOP_READER"))
        std::raise(SIGSTOP);
#endif
}

bool exchangeRenamesOffered()
{
#ifdef MIRVA_INSTALL_BUNDLE_TEST_HOOKS
    return !std::getenv("MIRVA_TEST_NO_EXCHANGE");
#else
    return true;
#endif
}

std::chrono::seconds lockWaitBound()
{
#ifdef MIRVA_INSTALL_BUNDLE_TEST_HOOKS
    // atoi yields 0 for text that is no number, which means no waiting time.
    if (const char* seconds = std::getenv("MIRVA_TEST_LOCK_WAIT_SECONDS"))
        return std::chrono::seconds(std::atoi(seconds));
#endif
    return standardLockWait;
}
