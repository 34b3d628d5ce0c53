#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM (logout, shutdown, kill) and SIGINT (Ctrl+C) into a call on the main thread, so
// that the installer can end the way its own quit does instead of dying mid-step. Exists once.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Main thread, after the application object exists. `onRequest` runs on the main thread once
    // for each burst of signals.
    explicit TerminationSignals(std::function<void()> onRequest);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void drain();

    std::function<void()> onRequest;
    int pipe[2] = { -1, -1 };
    QSocketNotifier* notifier = nullptr;
};
