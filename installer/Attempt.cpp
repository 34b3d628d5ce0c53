/*
 * Runs a worker on its own thread and stands between it and the real display. Progress calls pass
 * straight through, while those that need an answer or must be finished first go through handOff,
 * where a called-off wait becomes a Cancelled exception that unwinds the worker.
 */
#include "installer/Attempt.h"

#include "base/Cancelled.h"

// The thread is the last member, so the hand-offs, runner and worker it uses exist before it
// starts.
Attempt::Attempt(const Settings& settings, StatusDisplay& display, const QString& destination)
    : display(display)
    , worker(settings, runner, *this)
    , thread([this, destination] { worker.installLatest(destination); })
{
}

Attempt::~Attempt() { thread.join(); }

void Attempt::cancel()
{
    // Both are needed: the worker may be waiting for the main thread or for a tool.
    handOffs.callOff();
    runner.requestCancellation();
}

void Attempt::abandon()
{
    handOffs.callOff();
    runner.abandon();
}

void Attempt::stopWaitingForMainThread() { handOffs.callOff(); }

void Attempt::handOff(const std::function<void()>& call)
{
    if (!handOffs.run(call))
        throw Cancelled();
}

void Attempt::phase(Phase n) { display.phase(n); }

void Attempt::show(const QString& title, const QString& detail) { display.show(title, detail); }

void Attempt::downloadStarted(const QString& partialPath, qint64 totalBytes)
{
    display.downloadStarted(partialPath, totalBytes);
}

void Attempt::downloadFinished()
{
    handOff([this] { display.downloadFinished(); });
}

bool Attempt::checkRunningCopy()
{
    bool noCopyRuns = true;
    handOff([this, &noCopyRuns] { noCopyRuns = display.checkRunningCopy(); });
    return noCopyRuns;
}

void Attempt::beginInstalling()
{
    handOff([this] { display.beginInstalling(); });
}

void Attempt::complete(const QString& app)
{
    handOff([this, &app] { display.complete(app); });
}

void Attempt::finish() { display.finish(); }
