/*
 * Turns the three ending signals into a flag that ordinary code polls and, after the unwinding,
 * into a real death by the same signal.
 */
#include "tools/mirva-release/Interruption.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr int endingSignals[] = { SIGINT, SIGTERM, SIGHUP };

volatile std::sig_atomic_t noted = 0;

extern "C" void noteSignal(int signal) { noted = signal; }

} // namespace

Interrupted::Interrupted(int signal)
    : ToolError(std::string("ended by SIG") + sigabbrev_np(signal))
    , signal(signal)
{
}

void noteEndingSignals()
{
    struct sigaction action { };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking wait returns so that the publish can end
    for (const int signal : endingSignals)
        sigaction(signal, &action, nullptr);
}

bool interrupted() { return noted != 0; }

void throwIfInterrupted()
{
    if (noted != 0)
        throw Interrupted(noted);
}

void endBySignal(int signal)
{
    // The default action must be back first, or raise would only run noteSignal again. If raise
    // returns all the same, the exit status follows the shell's convention, such as 130 for SIGINT
    // (128 + 2).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal);
}
