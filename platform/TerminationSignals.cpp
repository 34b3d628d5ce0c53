#include "platform/TerminationSignals.h"

#include "platform/PlatformError.h"
#include "platform/PlatformTexts.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

// The write end of the pipe that the signal handler wakes the main thread through.
int wakeDescriptor = -1;

// Async-signal-safe: one byte into a non-blocking pipe; a full pipe already holds a wake-up.
void wake(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeDescriptor, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest)
    : onRequest(std::move(onRequest))
{
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotReceiveSignals);
    wakeDescriptor = pipe[1];
    notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action { };
    action.sa_handler = wake;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // A signal ignored from the start stays ignored: whoever started the installer so (nohup, a
    // shell's background job) meant it to outlive that hangup or interrupt.
    for (std::size_t index = 0; index < std::size(requests); ++index) {
        sigaction(requests[index], nullptr, &previous[index]);
        if (previous[index].sa_handler != SIG_IGN)
            sigaction(requests[index], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t index = 0; index < std::size(requests); ++index)
        sigaction(requests[index], &previous[index], nullptr);
    wakeDescriptor = -1;
    close(pipe[0]);
    close(pipe[1]);
}

void TerminationSignals::drain()
{
    char bytes[64];
    while (read(pipe[0], bytes, sizeof bytes) > 0) { }
    onRequest();
}
