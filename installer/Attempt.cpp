#include "installer/Attempt.h"

Attempt::Attempt(const Settings& settings, StatusDisplay& display, const QString& destination)
    : worker(settings, runner, display)
    , thread([this, destination] { worker.installLatest(destination); })
{
}

Attempt::~Attempt() { thread.join(); }

void Attempt::cancel() { runner.requestCancellation(); }
